// The state of the touch screen that no other module reads: declared for its own file, its tests
// and their helpers only.
#pragma once

#include "input/touch.h"

extern int touchDevice;                    // descriptor of the open touch device; -1 while closed
extern TouchDriver touchDriver;            // the driver of the open device
extern TouchCalibration touchCalibration;  // read from the calibration file with the event device
extern int touchVirtualX;                  // result of the last mapTouchToVirtual
extern int touchVirtualY;                  // nothing in the game reads either
