#include "device/process.h"
#include "device/process_internal.h"

#include "device/log.h"
#include "sim_root.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class WatchdogTest : public ::testing::Test {
 protected:
  SimRoot sim;

  void SetUp() override { watchdogDevice = 32000; }
  void TearDown() override {
    if (watchdogDevice >= 0 && watchdogDevice != 32000) close(watchdogDevice);
    watchdogDevice = 32000;
  }
  void startedAgo(int32_t milliseconds) {
    watchdogTime = static_cast<int32_t>(static_cast<uint32_t>(clockMs()) - static_cast<uint32_t>(milliseconds));
  }
};

TEST_F(WatchdogTest, OpensOnFirstDueCallAndWritesKeepAliveEachDueCall) {
  sim.writeFile("/dev/watchdog", "");
  startedAgo(10000);
  const int32_t start = watchdogTime;
  feedWatchdog();
  EXPECT_EQ(watchdogDevice, 32000);
  EXPECT_EQ(watchdogTime, start);

  startedAgo(20001);
  feedWatchdog();
  EXPECT_GE(watchdogDevice, 0);
  EXPECT_FALSE(watchdogDue(clockMs(), watchdogTime));
  EXPECT_EQ(sim.readFile("/dev/watchdog"), std::string(1, '\0'));

  const int device = watchdogDevice;
  feedWatchdog();  // not due again yet
  EXPECT_EQ(sim.readFile("/dev/watchdog").size(), 1u);
  startedAgo(25000);
  feedWatchdog();
  EXPECT_EQ(watchdogDevice, device);
  EXPECT_EQ(sim.readFile("/dev/watchdog"), std::string(2, '\0'));
  EXPECT_EQ(sim.log(), "");
}

TEST_F(WatchdogTest, MissingDeviceIsReportedOnceAndOnlyMovesTheTime) {
  startedAgo(20001);
  const int32_t start = watchdogTime;
  feedWatchdog();
  EXPECT_LT(watchdogDevice, 0);
  EXPECT_EQ(watchdogTime, start);
  EXPECT_EQ(sim.log(), "### Couldn't open watchdog!\n");

  sim.writeFile("/dev/watchdog", "");  // appears too late: the open is attempted once
  feedWatchdog();
  EXPECT_LT(watchdogDevice, 0);
  EXPECT_FALSE(watchdogDue(clockMs(), watchdogTime));
  EXPECT_EQ(sim.log(), "### Couldn't open watchdog!\n");
  EXPECT_EQ(sim.readFile("/dev/watchdog"), "");
}

TEST_F(WatchdogTest, RefusedKeepAliveIsLogged) {
  ASSERT_EQ(symlink("/dev/full", sim.path("/dev/watchdog").c_str()), 0);
  startedAgo(30000);
  feedWatchdog();
  EXPECT_GE(watchdogDevice, 0);
  EXPECT_EQ(sim.log(), "### Couldn't feed watchdog!\n");
}

struct DueCase {
  int64_t now;
  int64_t reference;
  bool due;
};

TEST(WatchdogDue, MoreThanTwentySecondsAlsoAcrossTheWrap) {
  const DueCase cases[] = {
      {10000, 0, false},
      {20000, 0, false},
      {20001, 0, true},
      {-5, -20006, true},
      // The clock wraps from INT32_MAX to INT32_MIN between reference and now.
      {INT32_MIN + 5000, INT32_MAX - 10000, false},
      {INT32_MIN + 10000, INT32_MAX - 10000, true},
      {INT32_MIN + 9999, INT32_MAX - 10000, false},
      // The unsigned 32-bit count wraps through zero.
      {15, -19985, false},
      {15, -19986, true},
  };
  for (const DueCase& c : cases)
    EXPECT_EQ(watchdogDue(static_cast<int32_t>(c.now), static_cast<int32_t>(c.reference)), c.due)
        << "now " << c.now << ", reference " << c.reference;
}

bool isClosed(int fd) { return fcntl(fd, F_GETFD) == -1; }

TEST(PwmRequest, WithoutDeviceReturns100) {
  SimRoot sim;
  int value = 0;
  EXPECT_EQ(pwmRequest(&value), 100);
}

// The simulated driver hands over the first 4 bytes of its file for its one request.
TEST(PwmRequest, ReturnsDriverResultAndClosesDevice) {
  SimRoot sim;
  sim.writeFile("/dev/pwm", std::string("\x2a\x01\x00\x00", 4));
  const int nextFree = dup(0);
  close(nextFree);
  int32_t value = 0;
  EXPECT_EQ(pwmRequest(&value), 0);
  EXPECT_EQ(value, 0x12a);
  EXPECT_TRUE(isClosed(nextFree));

  sim.writeFile("/dev/pwm", "");  // a driver with nothing to hand over fails the request
  value = 0;
  EXPECT_EQ(pwmRequest(&value), -1);
  EXPECT_TRUE(isClosed(nextFree));
}

TEST(PwmRequest, OpensWithoutWaitingForTheDevice) {
  SimRoot sim;
  sim.makeFifo("/dev/pwm");  // with no writer, a blocking open would wait for ever
  alarm(20);
  int32_t value = 0;
  EXPECT_NE(pwmRequest(&value), 100);
  alarm(0);
}

// The driver's node is opened for reading only. A folder in its place can be opened so, and never
// for writing, even by root: the request then reaches it (and fails) instead of the open failing.
TEST(PwmRequest, OpensTheDeviceForReadingOnly) {
  SimRoot sim;
  ASSERT_EQ(mkdir(sim.path("/dev/pwm").c_str(), 0755), 0);
  int32_t value = 0;
  EXPECT_EQ(pwmRequest(&value), -1);
}

bool isNullDevice(int fd) {
  struct stat null;
  struct stat info;
  return stat("/dev/null", &null) == 0 && fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) &&
         info.st_rdev == null.st_rdev && (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR;
}

// Runs in the detached process: everything it can see goes into a report file, as no descriptor
// of the test survives.
void reportDetachedProcess(const std::string& reportPath, int result) {
  bool othersClosed = true;
  for (int fd = 3; fd < 255; ++fd) othersClosed = othersClosed && isClosed(fd);
  char cwd[256] = "";
  const bool haveCwd = getcwd(cwd, sizeof cwd) != nullptr;
  char report[512];
  const int length = std::snprintf(report, sizeof report, "%d %d %d %d %d %d %s %d %d\n", result, isNullDevice(0),
                                   isNullDevice(1), isNullDevice(2), othersClosed, !isClosed(255), haveCwd ? cwd : "?",
                                   static_cast<int>(getpid()), static_cast<int>(getsid(0)));
  const int out = open(reportPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const bool written = out >= 0 && write(out, report, length) == length;
  _exit(written ? 0 : 3);
}

int exitStatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

TEST(Daemonize, DetachesIntoNewSessionWithNullDescriptors) {
  SimRoot sim;
  const std::string reportPath = sim.root() + "/report";
  // The processes that daemonize leaves behind come back to this one, so their ends can be seen.
  // User-mode emulators (qemu-arm for the cross-built tests) refuse the request.
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) GTEST_SKIP() << "no child subreaper in this environment";
  alarm(20);
  const pid_t caller = fork();
  ASSERT_GE(caller, 0);
  if (caller == 0) {
    for (int fd : {100, 254}) dup2(2, fd);  // descriptors that must not survive
    dup2(2, 255);                           // the first one that daemonize leaves alone
    const int result = daemonize();
    reportDetachedProcess(reportPath, result);
  }
  std::map<pid_t, int> exitStatus;
  for (int i = 0; i < 3; ++i) {
    int status = 0;
    const pid_t ended = waitpid(-1, &status, 0);
    ASSERT_GT(ended, 0);
    exitStatus[ended] = exitStatusOf(status);
  }
  alarm(0);
  prctl(PR_SET_CHILD_SUBREAPER, 0);

  int result = 0, null0 = 0, null1 = 0, null2 = 0, othersClosed = 0, kept255 = 0, pid = 0, session = 0;
  char cwd[256] = "";
  FILE* report = std::fopen(reportPath.c_str(), "r");
  ASSERT_NE(report, nullptr);
  ASSERT_EQ(std::fscanf(report, "%d %d %d %d %d %d %255s %d %d", &result, &null0, &null1, &null2, &othersClosed,
                        &kept255, cwd, &pid, &session),
            9);
  std::fclose(report);

  EXPECT_EQ(result, 2);
  EXPECT_TRUE(null0 && null1 && null2);
  EXPECT_TRUE(othersClosed);
  EXPECT_TRUE(kept255);
  EXPECT_STREQ(cwd, "/");
  EXPECT_NE(session, getsid(0));
  EXPECT_NE(session, pid);  // in a new session, but not its leader
  // The caller, the session's leader (the first child) and the detached process all ended, the
  // two parents with status 0.
  EXPECT_EQ(exitStatus.size(), 3u);
  EXPECT_EQ(exitStatus[caller], 0);
  EXPECT_EQ(exitStatus[session], 0);
  EXPECT_EQ(exitStatus[pid], 0);
}

}  // namespace
