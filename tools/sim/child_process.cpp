#include "child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// This process's environment with the changes applied.
std::vector<std::string> childEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    bool changed = false;
    for (const std::string& change : changes) changed = changed || nameOf(change) == nameOf(*entry);
    if (!changed) entries.push_back(*entry);
  }
  for (const std::string& change : changes)
    if (change.find('=') != std::string::npos) entries.push_back(change);
  return entries;
}

// Pointers to the texts followed by a null pointer, as exec takes them; valid while texts lives.
std::vector<char*> execPointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs in the child between fork and exec: only async-signal-safe calls. A failure is reported
// to the parent through report (closed by a successful exec) as the errno value.
[[noreturn]] void becomeChild(const ChildSpec& spec, pid_t parent, char** argv, char** envp, int report) {
  int failure = 0;
  if (spec.ownGroup && setpgid(0, 0) != 0) failure = errno;
  if (!failure && spec.endsWithParent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the parent died before the request took hold
  }
  const struct {
    int descriptor;
    const std::string& path;
    int flags;
  } streams[] = {{0, spec.input, O_RDONLY},
                 {1, spec.output, O_WRONLY | O_CREAT | O_TRUNC},
                 {2, spec.errors, O_WRONLY | O_CREAT | O_TRUNC}};
  for (const auto& stream : streams) {
    if (failure || stream.path.empty()) continue;
    const int opened = open(stream.path.c_str(), stream.flags | O_CLOEXEC, 0644);
    if (opened < 0 || dup2(opened, stream.descriptor) < 0) failure = errno;
  }
  if (!failure && !spec.folder.empty() && chdir(spec.folder.c_str()) != 0) failure = errno;
  // The parent's handlers do not survive exec, but what it ignores would.
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!failure) {
    execve(argv[0], argv, envp);
    failure = errno;
  }
  if (write(report, &failure, sizeof failure) < 0) _exit(127);
  _exit(127);
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

bool isExecutableFile(const std::string& path) {
  struct stat entry;
  return stat(path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) && access(path.c_str(), X_OK) == 0;
}

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::start(const ChildSpec& spec, std::string& error) {
  std::vector<std::string> argvTexts = {spec.program};
  argvTexts.insert(argvTexts.end(), spec.arguments.begin(), spec.arguments.end());
  std::vector<std::string> environmentTexts = childEnvironment(spec.environment);
  std::vector<char*> argv = execPointers(argvTexts);
  std::vector<char*> envp = execPointers(environmentTexts);

  ended_ = false;
  status_ = 0;
  bySignal_ = false;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    error = std::string("cannot start ") + spec.program + ": " + std::strerror(errno);
    return false;
  }
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) becomeChild(spec, parent, argv.data(), envp.data(), report[1]);
  close(report[1]);
  int failure = pid_ < 0 ? errno : 0;
  if (pid_ > 0) {
    ssize_t got = 0;
    while ((got = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    if (got != static_cast<ssize_t>(sizeof failure)) failure = 0;  // exec closed the pipe
    // Both sides set the group, so that it exists before the parent ever signals it.
    if (spec.ownGroup) setpgid(pid_, pid_);
  }
  close(report[0]);
  ownGroup_ = spec.ownGroup;
  if (failure != 0) {
    if (pid_ > 0) {
      int waitStatus = 0;
      waitpid(pid_, &waitStatus, 0);
    }
    pid_ = -1;
    error = "cannot start " + spec.program + ": " + std::strerror(failure);
    return false;
  }
  return true;
}

void ChildProcess::noteEnd(int waitStatus) {
  ended_ = true;
  bySignal_ = WIFSIGNALED(waitStatus);
  status_ = bySignal_ ? 128 + WTERMSIG(waitStatus) : WEXITSTATUS(waitStatus);
}

bool ChildProcess::running() {
  if (pid_ <= 0 || ended_) return false;
  int waitStatus = 0;
  const pid_t done = waitpid(pid_, &waitStatus, WNOHANG);
  if (done == pid_) noteEnd(waitStatus);
  if (done < 0 && errno != EINTR) ended_ = true;
  return !ended_;
}

bool ChildProcess::awaitEnd(int timeoutMs) {
  for (int waited = 0; running(); waited += 10) {
    if (waited >= timeoutMs) return false;
    pause(10);
  }
  return true;
}

void ChildProcess::signal(int number) {
  if (pid_ > 0) kill(ownGroup_ ? -pid_ : pid_, number);
}

void ChildProcess::stop(int graceMs) {
  if (running()) {
    signal(SIGTERM);
    if (!awaitEnd(graceMs)) {
      signal(SIGKILL);
      int waitStatus = 0;
      if (waitpid(pid_, &waitStatus, 0) == pid_) noteEnd(waitStatus);
    }
  }
  // What the child started and left behind (a wrapper script's own children) is in its group.
  if (ownGroup_) signal(SIGKILL);
  ownGroup_ = false;
}
