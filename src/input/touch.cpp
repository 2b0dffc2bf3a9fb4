#include "input/touch.h"
#include "input/touch_internal.h"

#include "device/data_file.h"
#include "device/log.h"
#include "display/canvas.h"
#include "platform/platform.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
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

// The event driver reports an axis only when its reading changed: a tap in the same column as the
// last one brings no ABS_X, a tap on the same point no position at all. Its readings are kept, so
// that at the end of a report an axis the pen-down left unknown takes the reading the driver
// still holds.
struct DriverReadings {
  int32_t rawX, rawY;
  bool haveX, haveY;
} driverReadings;

void keepDriverReading(const InputEventRecord& event) {
  if (event.type != eventAbsolute) return;
  if (event.code == absoluteX) {
    driverReadings.rawX = event.value;
    driverReadings.haveX = true;
  } else if (event.code == absoluteY) {
    driverReadings.rawY = event.value;
    driverReadings.haveY = true;
  }
}

bool completeFromDriverReadings(const InputEventRecord& event, Sides spans) {
  if (event.type != eventSync || event.code != syncReport || touchSample.pressure != 255) return false;
  if (touchSample.x != -1 && touchSample.y != -1) return false;
  if (touchSample.x == -1 && driverReadings.haveX)
    touchSample.x = calibrateAxis(driverReadings.rawX, touchCalibration.rawX0, touchCalibration.rawX1, spans.across);
  if (touchSample.y == -1 && driverReadings.haveY)
    touchSample.y = calibrateAxis(driverReadings.rawY, touchCalibration.rawY0, touchCalibration.rawY1, spans.down);
  return touchSample.x != -1 && touchSample.y != -1;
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

void useDevice(int descriptor, TouchDriver driver) {
  touchDevice = descriptor;
  touchDriver = driver;
  driverReadings = {};
}

bool readCharacterDevice() {
  uint8_t record[sizeof(TouchSample)];
  if (!readRecord(record, sizeof record)) return false;
  touchSample = decodeTouchRecord(record);
  return true;
}

bool readEventDevice() {
  uint8_t record[sizeof(InputEventRecord)];
  while (readRecord(record, sizeof record)) {
    const Sides spans = turnedSides(canvas.page.width, canvas.page.height, canvas.rotate90);
    const InputEventRecord event = decodeInputEvent(record);
    keepDriverReading(event);
    if (applyInputEvent(event, touchCalibration, spans, touchSample)) return true;
    if (completeFromDriverReadings(event, spans)) return true;
  }
  return false;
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
