// The input-event driver's records turned into touch samples a whole report at a time. A driver
// ends each report with SYN_REPORT, and the records within one come in no fixed order: the
// position may come before the button, each axis may come in a report of its own, and an axis
// whose reading did not change is left out. So the reader takes a report whole before it changes
// the sample, follows the driver's readings (asked for when the device opens), gives a pen-down
// its position from the report that brings it, or from those readings once the driver has
// nothing more, and gives nothing while the pen is up but the lift. A driver that has sent no
// SYN_REPORT is read one record at a time, each record applied as it comes (applyInputEvent).
#pragma once

#include "input/touch.h"

// The driver's readings: what it answers at open, then every axis record it sends.
struct DriverReadings {
  int32_t rawX = 0;
  int32_t rawY = 0;
  bool haveX = false;
  bool haveY = false;
};

// A report of a real touch screen holds a few pen records; one longer than this is taken as it
// stands when the buffer fills.
constexpr int eventReportCapacity = 32;

// What the reader keeps between reads; a new device starts from EventReader{} and its readings.
struct EventReader {
  DriverReadings readings;
  InputEventRecord report[eventReportCapacity];  // the pen records of the report not ended yet
  int reportLength = 0;
  int replayed = 0;                // of those, the records already applied one at a time; above 0 while that goes on
  bool driverEndsReports = false;  // a SYN_REPORT has come from this device
  bool liftHeld = false;           // heldLift follows the press just given
  TouchSample heldLift = {};
};

// Hands out the driver's next record; false when it has nothing more now.
using EventSource = bool (*)(InputEventRecord& record);

// Reads from next until a sample is complete; true when sample holds a new one. sample is the
// current sample, kept between calls.
bool readEventSample(EventReader& reader, EventSource next, const TouchCalibration& calibration, Sides spans,
                     TouchSample& sample);
