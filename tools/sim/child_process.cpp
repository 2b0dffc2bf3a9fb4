#include "child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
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

void redirect(posix_spawn_file_actions_t& actions, int descriptor, const std::string& path, int flags) {
  if (!path.empty()) posix_spawn_file_actions_addopen(&actions, descriptor, path.c_str(), flags, 0644);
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

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  redirect(actions, 0, spec.input, O_RDONLY);
  redirect(actions, 1, spec.output, O_WRONLY | O_CREAT | O_TRUNC);
  redirect(actions, 2, spec.errors, O_WRONLY | O_CREAT | O_TRUNC);
  if (!spec.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, spec.folder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (spec.ownGroup) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  const int failure = posix_spawn(&pid_, spec.program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) {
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

void ChildProcess::stop(int graceMs) {
  if (!running()) return;
  kill(pid_, SIGTERM);
  if (awaitEnd(graceMs)) return;
  kill(pid_, SIGKILL);
  int waitStatus = 0;
  if (waitpid(pid_, &waitStatus, 0) == pid_) noteEnd(waitStatus);
}
