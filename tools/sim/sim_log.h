// The game's log as the person at the simulator sees it: the lines the game adds to Debug.log
// during the run, printed as they come with a prefix that sets them apart from the simulator's
// own messages.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

class GameLogFollower {
 public:
  // Follows the log at path from its present end; lines go to out unless it is null.
  void begin(const std::string& path, std::FILE* out);
  // Takes the lines added since the last look.
  void poll();
  const std::vector<std::string>& lines() const { return lines_; }  // this run's, so far

 private:
  std::string path_;
  std::FILE* out_ = nullptr;
  off_t read_ = 0;
  std::string partial_;  // the start of a line whose end is not written yet
  std::vector<std::string> lines_;
};

constexpr const char* gameLogPrefix = "game | ";

// The text with the bytes that a terminal would take as commands written out as \xHH: the C0
// controls, DEL, and the C1 controls in their UTF-8 form. Messages pass every text from a file
// or the command line through it.
std::string printable(const std::string& text);
