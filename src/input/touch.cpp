#include "input/touch.h"
#include "input/touch_internal.h"

#include "device/data_file.h"
#include "input/event_reader.h"
#include "device/log.h"
#include "display/canvas.h"
#include "platform/platform.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

int touchDevice = -1;
TouchDriver touchDriver = TouchDriver::Character;
TouchCalibration touchCalibration;
TouchSample touchSample;
int touchVirtualX = 0;
int touchVirtualY = 0;

namespace {

// A driver hands out whole records. A piece of one (a writer that died mid-record) is dropped
// rather than completed by the next read: completing it would pair it with the start of the
// next record and shift every later record for good.
bool readRecord(uint8_t* record, size_t recordSize) {
  return read(touchDevice, record, recordSize) == static_cast<ssize_t>(recordSize);
}

// The event driver's records are read a whole report at a time (event_reader.h).
EventReader eventReader;

bool nextDeviceRecord(InputEventRecord& event) {
  uint8_t record[sizeof(InputEventRecord)];
  if (!readRecord(record, sizeof record)) return false;
  event = decodeInputEvent(record);
  return true;
}

// The driver tells an axis only when its reading changes, so a reader that opens it asks for the
// readings it holds: a first tap on the point of the last one brings no position of its own.
DriverReadings askDriverReadings(int descriptor) {
  DriverReadings readings;
  input_absinfo axis;
  if (platformIoctl(descriptor, EVIOCGABS(ABS_X), &axis) == 0) {
    readings.rawX = axis.value;
    readings.haveX = true;
  }
  if (platformIoctl(descriptor, EVIOCGABS(ABS_Y), &axis) == 0) {
    readings.rawY = axis.value;
    readings.haveY = true;
  }
  return readings;
}

// Only the first 16 bytes count; the file is opened like the data files, so that nothing put in
// its place can hang the start-up.
bool readCalibrationFile() {
  OpenedFile file;
  if (openFileToRead(calibrationPath, INT64_MAX, file) != FileFault::None) return false;
  uint8_t bytes[sizeof(TouchCalibration)];
  const bool whole = read(file.fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
  platformClose(file.fd);
  return whole && decodeCalibration(bytes, touchCalibration);
}

// What a driver's reader needs from the device before its first read.
void startReader(TouchDriver driver, int descriptor) {
  switch (driver) {
    case TouchDriver::Character: return;
    case TouchDriver::Event:
      eventReader = EventReader{};
      eventReader.readings = askDriverReadings(descriptor);
      return;
  }
}

void useDevice(int descriptor, TouchDriver driver) {
  touchDevice = descriptor;
  touchDriver = driver;
  startReader(driver, descriptor);
}

bool readCharacterDevice() {
  uint8_t record[sizeof(TouchSample)];
  if (!readRecord(record, sizeof record)) return false;
  touchSample = decodeTouchRecord(record);
  return true;
}

bool readEventDevice() {
  const Sides spans = turnedSides(canvas.page.width, canvas.page.height, canvas.rotate90);
  return readEventSample(eventReader, nextDeviceRecord, touchCalibration, spans, touchSample);
}

}  // namespace

TouchSample decodeTouchRecord(const uint8_t bytes[sizeof(TouchSample)]) {
  TouchSample sample;
  std::memcpy(&sample, bytes, sizeof sample);
  return sample;
}

InputEventRecord decodeInputEvent(const uint8_t bytes[sizeof(InputEventRecord)]) {
  InputEventRecord event;
  std::memcpy(&event, bytes, sizeof event);
  return event;
}

bool decodeCalibration(const uint8_t bytes[sizeof(TouchCalibration)], TouchCalibration& calibration) {
  TouchCalibration decoded;
  std::memcpy(&decoded, bytes, sizeof decoded);
  if (decoded.rawX0 == decoded.rawX1 || decoded.rawY0 == decoded.rawY1) return false;
  calibration = decoded;
  return true;
}

bool applyInputEvent(const InputEventRecord& event, const TouchCalibration& calibration, Sides spans,
                     TouchSample& sample) {
  if (event.type == eventKey && event.code == buttonTouch) {
    if (event.value == 0) {
      sample.pressure = 0;
      return true;
    }
    sample.pressure = 255;
    sample.x = -1;
    sample.y = -1;
    return false;
  }
  if (event.type != eventAbsolute) return false;
  if (event.code == absoluteX) {
    sample.x = calibrateAxis(event.value, calibration.rawX0, calibration.rawX1, spans.across);
    return sample.y != -1;
  }
  if (event.code == absoluteY) {
    sample.y = calibrateAxis(event.value, calibration.rawY0, calibration.rawY1, spans.down);
    return sample.x != -1;
  }
  return false;
}

// The first driver whose device opens is the one; a calibration it cannot read leaves the touch
// screen closed, without trying the drivers after it.
bool openTouch() {
  if (touchDevice != -1) return true;
  for (const TouchDriver driver : touchDrivers) {
    const TouchDriverEntry entry = touchDriverEntry(driver);
    const int descriptor = platformOpen(entry.path, O_RDONLY | O_NONBLOCK);
    if (descriptor == -1) continue;
    if (entry.calibrated && !readCalibrationFile()) {
      logMessage("Error reading calibration file!");
      platformClose(descriptor);
      return false;
    }
    useDevice(descriptor, driver);
    return true;
  }
  logMessage("Error opening ts!");
  return false;
}

bool readTouch() {
  if (touchDevice == -1) return false;
  switch (touchDriver) {
    case TouchDriver::Character: return readCharacterDevice();
    case TouchDriver::Event: return readEventDevice();
  }
  return false;
}

int drainTouch() {
  int samples = 0;
  while (readTouch()) samples += 1;
  return samples;
}

void closeTouch() {
  if (touchDevice == -1) return;
  drainTouch();
  platformClose(touchDevice);
  touchDevice = -1;
}

void mapTouchToVirtual() {
  const Point point = mapToVirtual(touchSample.x, touchSample.y, canvas.page.width, canvas.page.height,
                                   canvas.virtualWidth, canvas.virtualHeight, canvas.rotate90, canvas.rotate180);
  touchVirtualX = point.x;
  touchVirtualY = point.y;
}
