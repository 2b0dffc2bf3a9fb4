// The game executable as a child process in the simulation root: started with INAROW_ROOT set
// and in a process group of its own, so that a Ctrl-C in the terminal reaches the simulator,
// which then stops the game itself.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class GameProcess {
 public:
  GameProcess() = default;
  ~GameProcess();  // stops a game that still runs
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  bool start(const std::string& program, const std::vector<std::string>& arguments, const std::string& root,
             std::string& error);
  bool running();  // false once the game has ended (it is reaped then)
  // Asks the game to end, and kills it when it has not within a second.
  void stop();
  // The game's exit status as a shell reports it: 128 + the signal when a signal ended it.
  int status() const { return status_; }
  bool endedBySignal() const { return bySignal_; }

 private:
  void noteEnd(int waitStatus);

  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
  bool bySignal_ = false;
};

// Pointers to the texts followed by a null pointer, as exec takes them; valid while texts lives.
std::vector<char*> execPointers(std::vector<std::string>& texts);

// Whether path names an executable file; error says what is wrong when not.
bool isGameExecutable(const std::string& path, std::string& error);
