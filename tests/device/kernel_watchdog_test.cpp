// The watchdog code against a real kernel watchdog driver, reached from a simulation root through
// a link to the kernel's "/dev/watchdog". Run only where INAROW_KERNEL_WATCHDOG says a watchdog may
// be armed and left running (the full-system test's guest loads softdog so that it never reboots).
#include "device/process.h"
#include "device/process_internal.h"

#include "device/log.h"
#include "sim_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string watchdogState() {
  std::ifstream in("/sys/class/watchdog/watchdog0/state");
  std::string state;
  in >> state;
  return state;
}

void dueNow() { watchdogTime = static_cast<int32_t>(static_cast<uint32_t>(clockMs()) - 20001u); }

TEST(KernelWatchdog, IsOpenedAndFedWithoutArmingTheMagicClose) {
  if (!std::getenv("INAROW_KERNEL_WATCHDOG")) GTEST_SKIP() << "set INAROW_KERNEL_WATCHDOG where a watchdog may run";
  SimRoot sim;
  ASSERT_EQ(symlink("/dev/watchdog", sim.path("/dev/watchdog").c_str()), 0);
  watchdogDevice = 32000;
  dueNow();
  feedWatchdog();
  ASSERT_GE(watchdogDevice, 0) << sim.log();
  struct stat device;
  ASSERT_EQ(fstat(watchdogDevice, &device), 0);
  EXPECT_TRUE(S_ISCHR(device.st_mode));
  EXPECT_EQ(watchdogState(), "active");

  for (int feed = 0; feed < 3; ++feed) {
    dueNow();
    feedWatchdog();
  }
  EXPECT_EQ(sim.log(), "");  // the driver took every keep-alive

  // Closing without the magic 'V' leaves the driver watching, as a crashed program would.
  close(watchdogDevice);
  watchdogDevice = 32000;
  EXPECT_EQ(watchdogState(), "active");
}

}  // namespace
