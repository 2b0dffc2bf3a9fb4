// A window session kept as a script: the pen actions at the pixels of the panel as seen, each
// after a wait as long as the pause before it, so that the script replays headless to the same
// frames (with the same panel, rotation and board options).
#pragma once

#include "sim_script.h"
#include "sim_view.h"

#include <chrono>
#include <fstream>
#include <string>

class PenRecorder {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts the script with comments saying how it was made and the options line that sets up its
  // replay; false with error set when the file cannot be written.
  bool open(const std::string& path, const std::string& commandLine, const std::string& optionsLine,
            std::string& error);
  bool isOpen() const { return out_.is_open(); }
  // Times the first action from here: the replay plays its script after the first frame.
  void startClock(Clock::time_point at);
  // A pen action at view pixel point; a release names its point only when the pen moved there.
  void note(ScriptStep step, ViewPoint point, Clock::time_point at);
  // Ends the script, with "exit" when the game ended on its own; false with error set when a
  // write failed.
  bool finish(bool gameEnded, std::string& error);

 private:
  std::string path_;
  std::ofstream out_;
  bool started_ = false;
  Clock::time_point last_;
  ViewPoint at_ = {-1, -1};  // where the pen was last
};
