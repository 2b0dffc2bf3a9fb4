/*
 * Runs the game as a child process: start spawns it in a process group of its own with INAROW_ROOT
 * naming the root, running polls waitpid without blocking and reaps the child once it has ended,
 * and stop, also run by the destructor, escalates from SIGTERM to SIGKILL. A pid_ of -1 means
 * nothing was started.
 */
#include "sim_game.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// The simulator's own environment with INAROW_ROOT pointing at the root.
std::vector<std::string> gameEnvironment(const std::string& root) {
  std::vector<std::string> entries;
  // Every inherited INAROW_ROOT entry is dropped (12 is the length of that prefix), so the child
  // sees exactly one, the root's.
  for (char** entry = environ; *entry; ++entry)
    if (std::strncmp(*entry, "INAROW_ROOT=", 12) != 0) entries.push_back(*entry);
  entries.push_back("INAROW_ROOT=" + root);
  return entries;
}

}  // namespace

std::vector<char*> execPointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

bool isGameExecutable(const std::string& path, std::string& error) {
  struct stat entry;
  if (stat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode) || access(path.c_str(), X_OK) != 0) {
    error = "no game executable at " + path + " (build the inarow target, or name the game with --game)";
    return false;
  }
  return true;
}

GameProcess::~GameProcess() { stop(); }

bool GameProcess::start(const std::string& program, const std::vector<std::string>& arguments, const std::string& root,
                        std::string& error) {
  std::vector<std::string> argvTexts = {program};
  argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environmentTexts = gameEnvironment(root);
  std::vector<char*> argv = execPointers(argvTexts);
  std::vector<char*> envp = execPointers(environmentTexts);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  // posix_spawn returns the error number rather than setting errno, and does not search PATH, so
  // program must name the file itself.
  const int failure = posix_spawn(&pid_, program.c_str(), nullptr, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  if (failure != 0) {
    pid_ = -1;
    error = "cannot start the game " + program + ": " + std::strerror(failure);
    return false;
  }
  return true;
}

void GameProcess::noteEnd(int waitStatus) {
  ended_ = true;
  bySignal_ = WIFSIGNALED(waitStatus);
  // For example a game ended by SIGTERM (15) reports 143, as a shell would.
  status_ = bySignal_ ? 128 + WTERMSIG(waitStatus) : WEXITSTATUS(waitStatus);
}

bool GameProcess::running() {
  if (pid_ <= 0 || ended_) return false;
  int waitStatus = 0;
  const pid_t done = waitpid(pid_, &waitStatus, WNOHANG);
  if (done == pid_) noteEnd(waitStatus);
  // An error other than an interrupted call, such as no such child, marks the game ended without a
  // status.
  if (done < 0 && errno != EINTR) ended_ = true;
  return !ended_;
}

void GameProcess::stop() {
  if (!running()) return;
  kill(pid_, SIGTERM);
  // Up to 100 polls 10 ms apart, about a second, give the game time to end on its own.
  for (int waited = 0; waited < 1000 && running(); waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!running()) return;
  kill(pid_, SIGKILL);
  int waitStatus = 0;
  if (waitpid(pid_, &waitStatus, 0) == pid_) noteEnd(waitStatus);
}
