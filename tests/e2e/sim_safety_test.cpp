// What the simulator must never do to the machine it runs on: write outside its root (through a
// link, over a device node, beside a second simulator), leave a process or a temporary root
// behind however it ends, or report a failed run as a success.
#include "sim_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

#if defined(__x86_64__)
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#endif

namespace {

constexpr const char* exitTap = "tap 387 243\nexit\n";  // the exit picture of the default layout

void pauseMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Every entry below folder, links as links, with the bytes of each file: compared before and
// after a run, it shows any change.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  DIR* listing = opendir(folder.c_str());
  if (!listing) return entries;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) continue;
    if (S_ISDIR(status.st_mode)) {
      entries[name + "/"] = "folder";
      for (const auto& [below, bytes] : snapshot(path)) entries[name + "/" + below] = bytes;
    } else if (S_ISLNK(status.st_mode)) {
      char target[4096];
      const ssize_t length = readlink(path.c_str(), target, sizeof target);
      entries[name] = "link to " + std::string(target, length > 0 ? static_cast<size_t>(length) : 0);
    } else {
      entries[name] = "mode " + std::to_string(status.st_mode) + ": " +
                      (S_ISREG(status.st_mode) ? readFileBytes(path) : std::string("(not read)"));
    }
  }
  closedir(listing);
  return entries;
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void makeFolderPath(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0755);
    if (slash == std::string::npos) return;
  }
}

// A kept root made by a first, ordinary run.
void makeKeptRoot(const std::string& root) {
  const SimOutcome first = runSim({"--headless", "--quiet", "--root", root});
  ASSERT_EQ(first.status, 0) << first.err;
}

struct HostileRoot {
  const char* name;
  // Plants the hostile entry in root, pointing into outside; the path it names in the message.
  std::function<std::string(const std::string& root, const std::string& outside)> plant;
  std::vector<std::string> options;
};

void PrintTo(const HostileRoot& c, std::ostream* out) { *out << c.name; }

std::string linkAt(const std::string& root, const std::string& below, const std::string& target) {
  const std::string path = root + "/" + below;
  unlink(path.c_str());
  EXPECT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
  return path;
}

std::string deviceAt(const std::string& root, const std::string& below) {
  const std::string path = root + "/" + below;
  unlink(path.c_str());
  EXPECT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << path;  // a null device
  return path;
}

class SimHostileRoot : public ::testing::TestWithParam<HostileRoot> {};

// The run is refused with a message naming the entry; outside the root nothing changes, and the
// device node stays where it was.
TEST_P(SimHostileRoot, IsRefusedAndNothingOutsideChanges) {
  TempFolder folder;
  const std::string root = folder.file("root");
  const std::string outside = folder.file("outside");
  makeFolderPath(outside + "/nested");
  writeText(outside + "/victim", "victim's bytes\n");
  writeText(outside + "/nested/other", "other bytes\n");
  makeKeptRoot(root);
  const std::string planted = GetParam().plant(root, outside);
  const auto before = snapshot(outside);
  struct stat plantedBefore;
  ASSERT_EQ(lstat(planted.c_str(), &plantedBefore), 0);

  SimSetup setup;
  setup.arguments = {"--headless", "--root", root, "--script", "-"};
  setup.arguments.insert(setup.arguments.end(), GetParam().options.begin(), GetParam().options.end());
  setup.input = "tap 61 42\nframe\n";
  const SimOutcome outcome = runSim(setup);
  EXPECT_EQ(outcome.status, 2) << outcome.err;
  EXPECT_NE(outcome.err.find(planted), std::string::npos) << outcome.err;
  EXPECT_EQ(snapshot(outside), before);
  struct stat plantedAfter;
  ASSERT_EQ(lstat(planted.c_str(), &plantedAfter), 0) << "the planted entry was removed";
  EXPECT_EQ(plantedAfter.st_ino, plantedBefore.st_ino) << "the planted entry was replaced";
}

// A link at below to the outside's victim file.
HostileRoot victimLink(const char* name, const std::string& below, std::vector<std::string> options = {}) {
  return {name, [below](const std::string& r, const std::string& o) { return linkAt(r, below, o + "/victim"); },
          std::move(options)};
}

// A device node at below.
HostileRoot deviceNode(const char* name, const std::string& below) {
  return {name, [below](const std::string& r, const std::string&) { return deviceAt(r, below); }, {}};
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SimHostileRoot,
    ::testing::Values(victimLink("SettingsLink", "mnt/sdcard/Tarnok/environment.txt", {"--reset"}),
                      victimLink("PropertiesLink", "mnt/sdcard/Tarnok/properties.txt", {"--rot90", "1"}),
                      victimLink("CalibrationLink", "mnt/flash/sysfile/cal", {"--driver", "event"}),
                      victimLink("ScreenInfoLink", "dev/fb.info.new"), victimLink("FramebufferLink", "dev/fb"),
                      victimLink("ScreenInfoFileLink", "dev/fb.info"), victimLink("TouchLink", "dev/ts"),
                      victimLink("EventLink", "dev/input/event0", {"--driver", "event"}),
                      HostileRoot{"DanglingPictureLink",
                                  [](const std::string& r, const std::string& o) {
                                    return linkAt(r, "mnt/sdcard/Tarnok/x.bmp", o + "/new.bmp");
                                  },
                                  {}},
                      victimLink("LogLink", "mnt/sdcard/Tarnok/Debug.log"),
                      HostileRoot{"FolderLinkOnTheWay",
                                  [](const std::string& r, const std::string& o) {
                                    const std::string flash = r + "/mnt/flash";
                                    std::system(("rm -rf '" + flash + "'").c_str());
                                    return linkAt(r, "mnt/flash", o + "/nested");
                                  },
                                  {"--driver", "event"}},
                      HostileRoot{"HardLinkedLog",
                                  [](const std::string& r, const std::string& o) {
                                    const std::string path = r + "/mnt/sdcard/Tarnok/Debug.log";
                                    unlink(path.c_str());
                                    EXPECT_EQ(link((o + "/victim").c_str(), path.c_str()), 0);
                                    return path;
                                  },
                                  {}},
                      deviceNode("FramebufferDevice", "dev/fb"), deviceNode("TouchDevice", "dev/input/event0"),
                      deviceNode("DeviceAnywhere", "mnt/sdcard/Tarnok/zero")),
    [](const ::testing::TestParamInfo<HostileRoot>& info) { return std::string(info.param.name); });

// The event driver's readings beside its device are only read, by the game: a link there is
// left alone, and nothing outside changes.
TEST(SimHostileRootReadOnly, ReadingsLinkIsNotWritten) {
  TempFolder folder;
  const std::string root = folder.file("root");
  const std::string outside = folder.file("outside");
  makeFolderPath(outside);
  writeText(outside + "/readings", "ABS_X 2000\nABS_Y 2000\n");
  makeKeptRoot(root);
  linkAt(root, "dev/input/event0.abs", outside + "/readings");
  const auto before = snapshot(outside);
  const SimOutcome outcome =
      runSim({"--headless", "--quiet", "--driver", "event", "--root", root, "--script", "-"}, exitTap);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(snapshot(outside), before);
}

// A second simulator on a root in use is refused and changes nothing; the first plays on.
TEST(SimRootLock, SecondSimulatorIsRefused) {
  TempFolder folder;
  const std::string root = folder.file("root");
  makeKeptRoot(root);
  SimSetup first;
  first.arguments = {"--headless", "--quiet", "--root", root, "--frames", folder.file("frames"), "--script", "-"};
  first.input = "wait 3000\ntap 61 42\nframe\n";
  SimProcess running(first);
  for (int waited = 0; waited < 10000 && !fileExists(folder.file("frames/frame-0001.png")); waited += 20) pauseMs(20);
  ASSERT_TRUE(fileExists(folder.file("frames/frame-0001.png"))) << running.err();
  const auto before = snapshot(root);

  const SimOutcome second = runSim({"--headless", "--quiet", "--reset", "--root", root, "--rot90", "1"});
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("is in use by another inarow-sim"), std::string::npos) << second.err;
  EXPECT_EQ(snapshot(root), before);
  EXPECT_EQ(running.wait(), 0) << running.err();
}

// Whether a process runs: a zombie whose parent is gone counts as ended.
bool processRuns(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

std::vector<pid_t> pidsIn(const std::string& path) {
  std::vector<pid_t> pids;
  std::istringstream lines(readFileBytes(path));
  for (long pid; lines >> pid;) pids.push_back(static_cast<pid_t>(pid));
  return pids;
}

std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : snapshot(folder))
    if (name.find('/') == std::string::npos || name.back() == '/') names.push_back(name);
  return names;
}

// How the simulator ends, and the status it ends with.
struct Ending {
  const char* name;
  int status;
  int signal;  // sent to the simulator once the game runs; 0 for none
  bool brokenPipe;
};

void PrintTo(const Ending& c, std::ostream* out) { *out << c.name; }

class SimEnding : public ::testing::TestWithParam<Ending> {};

// The game runs under a wrapper that does not exec it and starts more: a background sleep and a
// loop that writes log lines. Whatever ends the simulator, all of them end, and the temporary
// root goes.
TEST_P(SimEnding, LeavesNoProcessAndNoTemporaryRoot) {
  TempFolder folder;
  const std::string tmp = folder.file("tmp");
  mkdir(tmp.c_str(), 0755);
  const std::string pids = folder.file("pids");
  const std::string wrapper = folder.file("game.sh");
  writeText(wrapper,
            "#!/bin/sh\n"
            "sleep 300 & echo $! >> '" +
                pids +
                "'\n"
                "while :; do echo '### tick' >> \"$INAROW_ROOT/mnt/sdcard/Tarnok/Debug.log\"; sleep 0.1; done &\n"
                "echo $! >> '" +
                pids +
                "'\n"
                "'" INAROW_GAME_EXECUTABLE "' \"$@\" & echo $! >> '" +
                pids +
                "'\n"
                "echo $$ >> '" +
                pids +
                "'\n"
                "wait $!\n");
  chmod(wrapper.c_str(), 0755);
  // The broken pipe: the simulator's errors go to a FIFO whose reader goes away.
  const std::string errors = folder.file(GetParam().brokenPipe ? "errors.fifo" : "errors.txt");
  if (GetParam().brokenPipe) mkfifo(errors.c_str(), 0644);
  const int reader = GetParam().brokenPipe ? open(errors.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  ASSERT_TRUE(reader >= 0 || !GetParam().brokenPipe);

  ChildSpec spec;
  spec.program = INAROW_SIM_EXECUTABLE;
  spec.arguments = {"--headless", "--game", wrapper, "--script", "-"};
  spec.environment = {"TMPDIR=" + tmp};
  folder.write("script",
               std::string("wait 1500\n") + (GetParam().signal || GetParam().brokenPipe ? "wait 20000\n" : exitTap));
  spec.input = folder.file("script");
  spec.errors = errors;
  ChildProcess sim;
  std::string error;
  ASSERT_TRUE(sim.start(spec, error)) << error;
  for (int waited = 0; waited < 10000 && pidsIn(pids).size() < 4; waited += 20) pauseMs(20);
  ASSERT_EQ(pidsIn(pids).size(), 4u);
  pauseMs(500);
  if (GetParam().signal) kill(sim.pid(), GetParam().signal);
  if (GetParam().brokenPipe) {
    char buffer[4096];
    while (read(reader, buffer, sizeof buffer) > 0) {
    }
  }
  if (reader >= 0) close(reader);
  EXPECT_TRUE(sim.awaitEnd(15000));
  EXPECT_EQ(sim.status(), GetParam().status);
  bool anyRuns = true;
  for (int waited = 0; waited < 5000 && anyRuns; waited += 20) {
    anyRuns = false;
    for (pid_t pid : pidsIn(pids)) anyRuns = anyRuns || processRuns(pid);
    if (anyRuns || !entriesOf(tmp).empty()) pauseMs(20);
  }
  for (pid_t pid : pidsIn(pids)) EXPECT_FALSE(processRuns(pid)) << "process " << pid << " outlived the simulator";
  for (int waited = 0; waited < 5000 && !entriesOf(tmp).empty(); waited += 20) pauseMs(20);
  EXPECT_EQ(entriesOf(tmp), std::vector<std::string>());
  for (pid_t pid : pidsIn(pids)) kill(pid, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Ways, SimEnding,
                         ::testing::Values(Ending{"NormalEnd", 0, 0, false}, Ending{"Interrupt", 130, SIGINT, false},
                                           Ending{"Terminate", 143, SIGTERM, false},
                                           Ending{"Killed", 128 + SIGKILL, SIGKILL, false},
                                           Ending{"BrokenPipe", 128 + SIGPIPE, 0, true}),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

#if defined(__x86_64__)
// Whether the system call that returns makes something: a file, a folder, a link, a process.
bool makesSomething(const user_regs_struct& registers) {
  switch (registers.orig_rax) {
    case SYS_open: return (registers.rsi & O_CREAT) != 0;
    case SYS_openat: return (registers.rdx & O_CREAT) != 0;
    case SYS_creat:
    case SYS_mkdir:
    case SYS_mkdirat:
    case SYS_mknod:
    case SYS_mknodat:
    case SYS_symlink:
    case SYS_symlinkat:
    case SYS_link:
    case SYS_linkat:
    case SYS_rename:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_clone:
    case SYS_clone3:
    case SYS_fork:
    case SYS_vfork: return true;
    default: return false;
  }
}

constexpr int cannotTrace = 97;  // the status of the traced child when tracing is not allowed

// Runs the simulator traced, system call by system call, and kills it with SIGKILL right after
// the killAt-th call that makes something. The number of such calls it made, or -1 when it cannot
// be traced; status receives how it ended.
int runKilledAt(int killAt, const std::vector<std::string>& arguments, const std::string& tmp, const std::string& input,
                int& status) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(input.c_str(), O_RDONLY);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(in, 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    setenv("TMPDIR", tmp.c_str(), 1);
    // The leak check of a sanitizer build stops the process's threads by tracing them, which a
    // traced process cannot have done.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    std::vector<char*> argv = {const_cast<char*>(INAROW_SIM_EXECUTABLE)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(cannotTrace);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int made = 0;
  bool leaving = false;  // the next system-call stop is the call's return
  int signal = 0;
  for (;;) {
    if (waitpid(pid, &status, 0) != pid) return -1;
    if (WIFEXITED(status) || WIFSIGNALED(status))
      return WIFEXITED(status) && WEXITSTATUS(status) == cannotTrace ? -1 : made;
    const int stop = WSTOPSIG(status);
    if (stop == (SIGTRAP | 0x80)) {
      user_regs_struct registers;
      if (leaving && ptrace(PTRACE_GETREGS, pid, nullptr, &registers) == 0 && makesSomething(registers) &&
          ++made == killAt) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return made;
      }
      leaving = !leaving;
      signal = 0;
    } else if (stop == SIGTRAP && made == 0 && !leaving) {
      ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);  // the exec
      signal = 0;
    } else {
      signal = stop;
    }
    ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
  }
}

// Reaps every child and orphan of this process; false when some still run after timeoutMs.
bool allDescendantsEnded(int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    int status = 0;
    const pid_t ended = waitpid(-1, &status, WNOHANG);
    if (ended < 0 && errno == ECHILD) return true;
    if (ended <= 0) pauseMs(10);
  }
  return false;
}

// Killed right after each thing it makes, from the start to the end of a run, the simulator
// leaves nothing behind: no temporary root, no staging folder, no game.
TEST(SimKilled, AtEachPointLeavesNothing) {
  // What the simulator leaves running (the watch, the game) comes to this process when it is
  // killed, so that the test can wait for all of it to end before it looks.
  struct Subreaper {
    Subreaper() { EXPECT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
    ~Subreaper() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
  } subreaper;
  TempFolder folder;
  const std::string tmp = folder.file("tmp");
  mkdir(tmp.c_str(), 0755);
  const std::string pids = folder.file("pids");
  const std::string wrapper = folder.file("game.sh");
  writeText(wrapper, "#!/bin/sh\necho $$ >> '" + pids + "'\nexec '" INAROW_GAME_EXECUTABLE "' \"$@\"\n");
  chmod(wrapper.c_str(), 0755);
  folder.write("script", exitTap);
  const std::vector<std::string> arguments = {"--headless", "--game", wrapper, "--script", "-"};
  int status = 0;
  const int points = runKilledAt(0, arguments, tmp, folder.file("script"), status);
  if (points < 0) GTEST_SKIP() << "the simulator cannot be traced here";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  ASSERT_GT(points, 5);
  for (int point = 1; point <= points; ++point) {
    runKilledAt(point, arguments, tmp, folder.file("script"), status);
    EXPECT_TRUE(allDescendantsEnded(10000)) << "killed after thing " << point;
    EXPECT_EQ(entriesOf(tmp), std::vector<std::string>()) << "killed after thing " << point << " of " << points;
    for (pid_t pid : pidsIn(pids))
      EXPECT_FALSE(processRuns(pid)) << "the game outlived the simulator, killed at " << point;
    for (pid_t pid : pidsIn(pids)) kill(pid, SIGKILL);
    std::system(("rm -rf '" + tmp + "'/*").c_str());
  }
}
#endif

// A run whose script did not play to its end, or whose game showed nothing, is a failure.
TEST(SimFailure, GameThatEndsBeforeItsScriptIsAFailure) {
  const SimOutcome none = runSim({"--headless", "--game", "/bin/true", "--script", "-"}, "tap 61 42\nframe\n");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("before its script was played"), std::string::npos) << none.err;

  const SimOutcome early =
      runSim({"--headless", "--quiet", "--script", "-"}, std::string(exitTap) + "tap 61 42\nframe\n");
  EXPECT_EQ(early.status, 1);
  EXPECT_NE(early.err.find("of the script, before its end"), std::string::npos) << early.err;
}

TEST(SimFailure, ScriptMustBeABoundedFileOrFifo) {
  EXPECT_EQ(runSim({"--headless", "--script", "/"}).status, 2);
  const SimOutcome device = runSim({"--headless", "--script", "/dev/zero"});
  EXPECT_EQ(device.status, 2);
  EXPECT_NE(device.err.find("the script /dev/zero is not a file"), std::string::npos) << device.err;
  const SimOutcome large = runSim({"--headless", "--script", "-"}, std::string(16 * 1024 * 1024 + 1, '#'));
  EXPECT_EQ(large.status, 2);
  EXPECT_NE(large.err.find("larger than 16 MiB"), std::string::npos) << large.err;

  TempFolder folder;
  const std::string fifo = folder.file("script.fifo");
  mkfifo(fifo.c_str(), 0644);
  std::thread writer([&] { writeText(fifo, exitTap); });
  const SimOutcome fromFifo = runSim({"--headless", "--quiet", "--script", fifo});
  writer.join();
  EXPECT_EQ(fromFifo.status, 0) << fromFifo.err;
}

// The game leaves out an environment.txt over 1 MiB; the simulator sees the same settings, so a
// tap on the default 400 x 256 virtual screen is in range, not on the file's 200 x 128 one.
TEST(SimSettings, ReadByTheGamesOwnRules) {
  TempFolder folder;
  mkdir(folder.file("theme").c_str(), 0755);
  std::string large = "E_VIRTUALSCREEN.width: 200\nE_VIRTUALSCREEN.height: 128\n";
  large += std::string(1024 * 1024, '#') + "\n";
  folder.write("theme/environment.txt", large);
  const SimOutcome outcome =
      runSim({"--headless", "--theme", folder.file("theme"), "--script", "-"}, "tap 300 200\nframe\n");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.err.find("environment.txt: File too large"), std::string::npos) << outcome.err;
}

// The calibration file of a kept root keeps its edits, as the data folder does, until --reset.
TEST(SimCalibration, SeededOnlyWhenMissingOrReset) {
  TempFolder folder;
  const std::string root = folder.file("root");
  const std::string cal = root + "/mnt/flash/sysfile/cal";
  ASSERT_EQ(runSim({"--headless", "--quiet", "--driver", "event", "--root", root}).status, 0);
  const std::string seeded = readFileBytes(cal);
  ASSERT_EQ(seeded.size(), 16u);
  const std::string edited("\x10\x0f\0\0\xc8\0\0\0\xd8\x0e\0\0\xfa\0\0\0", 16);
  writeText(cal, edited);
  ASSERT_EQ(runSim({"--headless", "--quiet", "--driver", "event", "--root", root}).status, 0);
  EXPECT_EQ(readFileBytes(cal), edited);
  ASSERT_EQ(runSim({"--headless", "--quiet", "--driver", "event", "--reset", "--root", root}).status, 0);
  EXPECT_EQ(readFileBytes(cal), seeded);
}

}  // namespace
