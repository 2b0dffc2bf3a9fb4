#include "device/process.h"
#include "device/process_internal.h"

#include "device/log.h"
#include "platform/platform.h"

#include <fcntl.h>
#include <unistd.h>

int watchdogDevice = 32000;
int32_t watchdogTime = 0;

namespace {

const int watchdogNotOpened = 32000;
const int32_t watchdogPeriodMs = 20000;
const unsigned long pwmReadRequest = 0x8004540B;  // _IOR('T', 11, 4)
const int pwmMissing = 100;

// The driver resets the system unless something is written to it within its timeout. Any byte
// but 'V' will do: 'V' arms the magic close, which would let a crashed process stop the watchdog.
void sendKeepAlive() {
  const char keepAlive = '\0';
  if (write(watchdogDevice, &keepAlive, 1) != 1) logMessage("Couldn't feed watchdog!");
}

}  // namespace

// The difference of the wrapping clock is taken in unsigned arithmetic and read back signed, so
// the schedule keeps working when the 32-bit millisecond count wraps around.
bool watchdogDue(int32_t now, int32_t reference) {
  return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(reference)) > watchdogPeriodMs;
}

int daemonize() {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid > 0) _exit(0);
  const pid_t session = setsid();
  if (session < 0) return session;
  pid = fork();
  if (pid < 0) return -1;
  if (pid > 0) _exit(0);
  // Nothing is checked from here on: there is no terminal left to report to.
  const int changed = chdir("/");
  for (int fd = 0; fd < 255; ++fd) close(fd);
  // Not a device of the system: the same null device in every build.
  const int input = open("/dev/null", O_RDWR);
  const int output = dup(0);
  (void)changed, (void)input, (void)output;
  return dup(0);
}

void feedWatchdog() {
  if (!watchdogDue(clockMs(), watchdogTime)) return;
  if (watchdogDevice == watchdogNotOpened) {
    watchdogDevice = platformOpen("/dev/watchdog", O_RDWR | O_NOCTTY);
    if (watchdogDevice < 0) {
      logMessage("Couldn't open watchdog!");
      return;
    }
  }
  if (watchdogDevice >= 0) sendKeepAlive();
  watchdogTime = clockMs();
}

int pwmRequest(void* argument) {
  const int device = platformOpen("/dev/pwm", O_RDONLY | O_NONBLOCK);
  if (device < 0) return pwmMissing;
  const int result = platformIoctl(device, pwmReadRequest, argument);
  platformClose(device);
  return result;
}
