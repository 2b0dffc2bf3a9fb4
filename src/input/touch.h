// The touch screen: either the touch-screen character device, which delivers finished samples,
// or the Linux input-event device, whose raw readings are calibrated here from the calibration
// file on the device's flash. Polled without ever blocking; one current sample.
#pragma once

#include "display/mapping.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The character device's record, taken over as it is.
struct TouchSample {
  int16_t pressure;  // above 127 means touching
  int16_t x;         // display pixels; -1 while this axis is unknown after a pen-down
  int16_t y;
  int16_t unused;  // filled by the character device, never read
};
static_assert(sizeof(TouchSample) == 8, "the character device's record is 8 bytes");

// Raw readings at the calibration points, as the calibration file holds them.
struct TouchCalibration {
  int32_t rawX0;  // maps to x = width - 15
  int32_t rawX1;  // maps to x = 15
  int32_t rawY0;  // maps to y = height - 15
  int32_t rawY1;  // maps to y = 15
};
static_assert(sizeof(TouchCalibration) == 16, "the calibration file holds four 32-bit integers");

// struct input_event as a 32-bit kernel writes it; the host's own is 24 bytes on 64-bit machines.
struct InputEventRecord {
  uint32_t seconds;
  uint32_t microseconds;
  uint16_t type;
  uint16_t code;
  int32_t value;
};
static_assert(sizeof(InputEventRecord) == 16, "the 32-bit input_event record is 16 bytes");

constexpr uint16_t eventSync = 0;      // EV_SYN
constexpr uint16_t syncReport = 0;     // SYN_REPORT: the end of one report
constexpr uint16_t eventKey = 1;       // EV_KEY
constexpr uint16_t eventAbsolute = 3;  // EV_ABS
constexpr uint16_t absoluteX = 0;      // ABS_X
constexpr uint16_t absoluteY = 1;      // ABS_Y
constexpr uint16_t buttonTouch = 330;  // BTN_TOUCH

// The touch drivers, in the order openTouch tries them. Every switch over them names each one and
// has no default, so a driver added here is a compile error wherever it is not handled yet: here,
// in the reader of touch.cpp and in the simulated touch screens.
enum class TouchDriver {
  Character,  // the touch-screen character device: finished samples in display pixels
  Event,      // the Linux input-event device: raw readings, calibrated here
};
constexpr TouchDriver touchDrivers[] = {TouchDriver::Character, TouchDriver::Event};

// A driver as the game meets it: the device's path and whether its readings are calibrated from
// the calibration file. readTouch chooses each driver's record decoder.
struct TouchDriverEntry {
  const char* path;
  bool calibrated;
};

inline TouchDriverEntry touchDriverEntry(TouchDriver driver) {
  switch (driver) {
    case TouchDriver::Character: return {"/dev/ts", false};
    case TouchDriver::Event: return {"/dev/input/event0", true};
  }
  std::abort();  // not a driver: memory has been overwritten
}

constexpr const char* calibrationPath = "/mnt/flash/sysfile/cal";

extern TouchSample touchSample;  // the current sample, read directly after readTouch

bool openTouch();  // true when a device is open afterwards
bool readTouch();  // true when touchSample holds a new sample; never blocks
int drainTouch();  // reads until nothing is pending; the number of samples
void closeTouch();
void mapTouchToVirtual();  // touchSample through mapToVirtual into touchVirtualX/Y

// The pure parts, over bytes in the machine's byte order.
TouchSample decodeTouchRecord(const uint8_t bytes[sizeof(TouchSample)]);
InputEventRecord decodeInputEvent(const uint8_t bytes[sizeof(InputEventRecord)]);
// False for a calibration that would divide by zero.
bool decodeCalibration(const uint8_t bytes[sizeof(TouchCalibration)], TouchCalibration& calibration);

// The event driver calibrates x and y against the panel's sides turned with the virtual screen
// (turnedSides of display/mapping.h), the ones the main loop's tap mapping divides them by, so
// both axes reach the whole board when turned.

// One axis: the raw reading (low 16 bits of the event value) to 0 .. span, mirrored, with
// c0 at span - 15 and c1 at 15. c0 must differ from c1. Worked in 64 bits: calibration points
// far outside the 16-bit readings would overflow 32.
inline int16_t calibrateAxis(int32_t value, int32_t c0, int32_t c1, int span) {
  const int64_t raw = static_cast<int16_t>(static_cast<uint32_t>(value) & 0xffffu);
  int64_t v = (static_cast<int64_t>(span) - 30) * (raw - c0) / (static_cast<int64_t>(c1) - c0) + 15;
  if (v < 0)
    v = 0;
  else if (v > span)
    v = span;
  return static_cast<int16_t>(span - v);
}

// Applies one event record to sample; true when the record completes a sample.
bool applyInputEvent(const InputEventRecord& event, const TouchCalibration& calibration, Sides spans,
                     TouchSample& sample);
