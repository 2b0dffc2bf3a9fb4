// The state of the process and device control that no other module reads: declared for its own
// file, its tests and their helpers only.
#pragma once

extern int watchdogDevice;  // descriptor of "/dev/watchdog"; 32000 until the first open attempt
