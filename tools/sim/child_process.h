// A child process: the game that the simulator starts in its simulation root, or the simulator
// that a test starts. Its arguments, environment changes, working folder and standard streams
// are given up front; it is reaped when it ends and stopped when it outlives its owner.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct ChildSpec {
  std::string program;
  std::vector<std::string> arguments;    // after the program name
  std::vector<std::string> environment;  // "NAME=value" set, "NAME" removed; the rest inherited
  std::string folder;                    // working folder; the parent's when empty
  std::string input;                     // files for standard input, output and errors;
  std::string output;                    // inherited when empty
  std::string errors;
  // In a process group of its own, so that a Ctrl-C in the terminal reaches only the parent,
  // which then stops the child itself, and with it everything the child started (the group).
  bool ownGroup = false;
  // Killed by the kernel when the parent dies, however it dies (PR_SET_PDEATHSIG).
  bool endsWithParent = false;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // stops a child that still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool start(const ChildSpec& spec, std::string& error);
  pid_t pid() const { return pid_; }
  bool running();  // false once the child has ended (it is reaped then)
  // Waits at most timeoutMs for the end; true when the child has ended.
  bool awaitEnd(int timeoutMs);
  // Asks the child to end, and kills it when it has not within graceMs. A child in a group of its
  // own is stopped with its whole group, and what it started is killed even after it ended.
  void stop(int graceMs = 1000);
  // The exit status as a shell reports it: 128 + the signal when a signal ended it.
  int status() const { return status_; }
  bool endedBySignal() const { return bySignal_; }

 private:
  void noteEnd(int waitStatus);

  void signal(int number);

  pid_t pid_ = -1;
  bool ownGroup_ = false;
  bool ended_ = false;
  int status_ = 0;
  bool bySignal_ = false;
};

// Whether path names an executable file.
bool isExecutableFile(const std::string& path);
