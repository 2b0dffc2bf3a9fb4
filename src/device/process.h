// Process and device control of the device-support layer: detaching into the background, the
// system watchdog looked after at most every 20 seconds, and one request to the PWM driver.
#pragma once

#include <cstdint>

extern int32_t watchdogTime;  // clockMs of the last due feedWatchdog; set at start-up

// Detaches from the terminal and session. Returns only in the detached process (normally 2), or
// in the caller when the first fork fails (-1); the calling process ends inside on success.
int daemonize();

// Opens the watchdog on the first due call and keeps it alive; does nothing within 20 s.
void feedWatchdog();
// More than 20000 ms lie between reference and now, also across the wrap of the 32-bit clock.
bool watchdogDue(int32_t now, int32_t reference);

// Request 0x8004540B of the PWM driver with argument handed through; 100 without the device.
int pwmRequest(void* argument);
