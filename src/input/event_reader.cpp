#include "input/event_reader.h"

namespace {

bool endsReport(const InputEventRecord& event) { return event.type == eventSync && event.code == syncReport; }

bool isPenRecord(const InputEventRecord& event) {
  return (event.type == eventKey && event.code == buttonTouch) ||
         (event.type == eventAbsolute && (event.code == absoluteX || event.code == absoluteY));
}

bool positionKnown(const TouchSample& sample) { return sample.x != -1 && sample.y != -1; }

void followReading(DriverReadings& readings, const InputEventRecord& event) {
  if (event.type != eventAbsolute) return;
  if (event.code == absoluteX) {
    readings.rawX = event.value;
    readings.haveX = true;
  } else if (event.code == absoluteY) {
    readings.rawY = event.value;
    readings.haveY = true;
  }
}

// The pen's position as the driver holds it now; -1 for an axis it has never told.
struct Position {
  int16_t x, y;
};

Position readingsPosition(const DriverReadings& readings, const TouchCalibration& c, Sides spans) {
  return {readings.haveX ? calibrateAxis(readings.rawX, c.rawX0, c.rawX1, spans.across) : static_cast<int16_t>(-1),
          readings.haveY ? calibrateAxis(readings.rawY, c.rawY0, c.rawY1, spans.down) : static_cast<int16_t>(-1)};
}

// What one report says about the pen.
struct Report {
  bool hasX = false;
  bool hasY = false;
  bool pressed = false;  // a BTN_TOUCH 1 within it
  int button = -1;       // the last BTN_TOUCH value, -1 without one
};

Report summarise(const InputEventRecord* records, int length) {
  Report report;
  for (int i = 0; i < length; ++i) {
    const InputEventRecord& event = records[i];
    if (event.type == eventKey) {
      report.button = event.value != 0 ? 1 : 0;
      report.pressed = report.pressed || event.value != 0;
    } else {
      report.hasX = report.hasX || event.code == absoluteX;
      report.hasY = report.hasY || event.code == absoluteY;
    }
  }
  return report;
}

// A pen-down gives a sample once both axes are known; an axis the report left out waits for the
// next report, since a driver may send it there.
bool press(const Report& report, Position now, TouchSample& sample) {
  sample.pressure = 255;
  sample.x = report.hasX ? now.x : static_cast<int16_t>(-1);
  sample.y = report.hasY ? now.y : static_cast<int16_t>(-1);
  return positionKnown(sample);
}

// The lift, at the position the driver holds. A press that never got its position, or one made
// and lifted within this report, is given first, at the same point, and the lift held for the
// next read; with no position at all, only the lift is given, at the position it has.
bool lift(EventReader& reader, bool penWasDown, Position now, TouchSample& sample) {
  TouchSample lifted = {0, now.x, now.y, sample.unused};
  if (penWasDown && lifted.x == -1) lifted.x = sample.x;
  if (penWasDown && lifted.y == -1) lifted.y = sample.y;
  const bool pressGiven = penWasDown && positionKnown(sample);
  if (!pressGiven && positionKnown(lifted)) {
    sample = lifted;
    sample.pressure = 255;
    reader.heldLift = lifted;
    reader.liftHeld = true;
    return true;
  }
  sample = lifted;
  return true;
}

bool move(const Report& report, Position now, TouchSample& sample) {
  if (!report.hasX && !report.hasY) return false;
  if (report.hasX) sample.x = now.x;
  if (report.hasY) sample.y = now.y;
  return positionKnown(sample);
}

bool applyReport(EventReader& reader, const TouchCalibration& calibration, Sides spans, TouchSample& sample) {
  const Report report = summarise(reader.report, reader.reportLength);
  for (int i = 0; i < reader.reportLength; ++i) followReading(reader.readings, reader.report[i]);
  reader.reportLength = 0;
  const Position now = readingsPosition(reader.readings, calibration, spans);
  const bool penDown = sample.pressure != 0;
  if (report.button == 1 && !penDown) return press(report, now, sample);
  if (report.button == 0 && (penDown || report.pressed)) return lift(reader, penDown, now, sample);
  return penDown && move(report, now, sample);
}

// A press still without a position when the driver has nothing more: the driver left out the
// axes that did not change, so the pen is at its readings.
bool settlePress(const EventReader& reader, const TouchCalibration& calibration, Sides spans, TouchSample& sample) {
  if (sample.pressure == 0 || positionKnown(sample)) return false;
  const Position now = readingsPosition(reader.readings, calibration, spans);
  if (sample.x == -1) sample.x = now.x;
  if (sample.y == -1) sample.y = now.y;
  return positionKnown(sample);
}

// The records of a driver without report ends, one at a time, as they came.
bool replay(EventReader& reader, const TouchCalibration& calibration, Sides spans, TouchSample& sample) {
  while (reader.replayed < reader.reportLength) {
    const InputEventRecord& event = reader.report[reader.replayed++];
    followReading(reader.readings, event);
    if (applyInputEvent(event, calibration, spans, sample)) return true;
  }
  reader.reportLength = 0;
  reader.replayed = 0;
  return false;
}

}  // namespace

bool readEventSample(EventReader& reader, EventSource next, const TouchCalibration& calibration, Sides spans,
                     TouchSample& sample) {
  if (reader.liftHeld) {
    reader.liftHeld = false;
    sample = reader.heldLift;
    return true;
  }
  if (reader.replayed > 0 && replay(reader, calibration, spans, sample)) return true;
  InputEventRecord event;
  while (next(event)) {
    if (endsReport(event)) {
      reader.driverEndsReports = true;
      if (applyReport(reader, calibration, spans, sample)) return true;
      continue;
    }
    if (!isPenRecord(event)) continue;
    reader.report[reader.reportLength++] = event;
    if (reader.reportLength < eventReportCapacity) continue;
    const bool given = reader.driverEndsReports ? applyReport(reader, calibration, spans, sample)
                                                : replay(reader, calibration, spans, sample);
    if (given) return true;
  }
  if (!reader.driverEndsReports) return reader.reportLength > 0 && replay(reader, calibration, spans, sample);
  return reader.reportLength == 0 && settlePress(reader, calibration, spans, sample);
}
