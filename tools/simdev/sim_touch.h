// Simulated touch screens below a simulation root: the device as a FIFO or a prepared file, the
// calibration file, and the records of either driver for a pen at given display pixels. The
// event driver's raw readings are found by inverting the game's own calibration, so callers
// speak display positions only.
#pragma once

#include "input/touch.h"

#include <cstdint>
#include <string>

// The game's touch drivers (input/touch.h), each with its records made here.
using SimTouchDriver = TouchDriver;

// Readings of a 12-bit resistive panel, raw 0 .. 4095 across each axis.
constexpr TouchCalibration simDefaultCalibration = {3900, 200, 3800, 250};

// What the game will calibrate against: the driver, the calibration file's readings and the
// spans of the panel that the game reads from its framebuffer.
struct SimTouchScreen {
  SimTouchDriver driver;
  TouchCalibration calibration;
  Sides spans;
};

SimTouchScreen simTouchScreen(SimTouchDriver driver, uint32_t xres, uint32_t yres, bool rotate90,
                              const TouchCalibration& calibration = simDefaultCalibration);

const char* simTouchDevice(SimTouchDriver driver);      // the driver's device: "/dev/ts", ...
const char* simTouchDriverName(SimTouchDriver driver);  // as the simulator's --driver names it: "ts", ...
std::string simTouchDevicePath(const std::string& root, SimTouchDriver driver);

// Each makes the folders on the way; false when the file cannot be made.
bool makeSimTouchFifo(const std::string& root, SimTouchDriver driver);  // an existing FIFO is kept
bool writeSimTouchFile(const std::string& root, SimTouchDriver driver, const std::string& records);
bool writeSimCalibration(const std::string& root, const TouchCalibration& calibration);
// The FIFO of the screen's driver, and its calibration file when the driver is calibrated. The
// devices of the other drivers are removed: a kept root may hold one from an earlier run, and the
// game would open it.
bool prepareSimTouchDevice(const std::string& root, const SimTouchScreen& screen);

std::string touchRecord(int pressure, int x, int y);                        // the character device's 8 bytes
std::string inputEventRecord(uint16_t type, uint16_t code, int32_t value);  // the event device's 16 bytes

// The first touch position (display pixels, as the driver reports them) that the game's tap
// mapping takes to virtual point (vx, vy), under the two rotation switches.
struct SimTouchPoint {
  int x;
  int y;
};
SimTouchPoint simTouchAtVirtual(int vx, int vy, int virtualWidth, int virtualHeight, int panelWidth, int panelHeight,
                                bool rotate90, bool rotate180);

// The raw reading that calibrateAxis turns into position, or the nearest one it can reach.
int16_t simRawReading(int position, int32_t c0, int32_t c1, int span);

// Records of one pen action at display pixel (x, y). The event driver reports the pen-up at the
// last position it had, so simPenUp's position counts for the character device only.
std::string simPenDown(const SimTouchScreen& screen, int x, int y);
std::string simPenMove(const SimTouchScreen& screen, int x, int y);
std::string simPenUp(const SimTouchScreen& screen, int x, int y);

// Keeps the device FIFO open for writing, so that a game reading it non-blocking sees an empty
// device between taps, never its end.
class SimTouchWriter {
 public:
  SimTouchWriter(const std::string& root, const SimTouchScreen& screen);  // makes the FIFO if missing
  ~SimTouchWriter();
  SimTouchWriter(const SimTouchWriter&) = delete;
  SimTouchWriter& operator=(const SimTouchWriter&) = delete;
  SimTouchWriter(SimTouchWriter&& other) noexcept;

  bool isOpen() const { return descriptor_ != -1; }
  bool write(const std::string& bytes);  // all of them, waiting while the FIFO is full
  bool penDown(int x, int y);
  bool penMove(int x, int y);
  bool penUp();  // where the pen last was
  bool tap(int x, int y);
  void close();

 private:
  SimTouchScreen screen_;
  int descriptor_ = -1;
  int lastX_ = 0;
  int lastY_ = 0;
};
