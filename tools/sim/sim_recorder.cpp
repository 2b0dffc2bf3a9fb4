/*
 * Writes a window session as a replayable script. open writes the header comments, the options
 * line and "coords panel"; each note writes wait lines for the time since the previous action,
 * then the press, move or release; finish adds "exit" when the game ended on its own and closes
 * the file. Every write is flushed, so lines written before a crash stay in the file.
 */
#include "sim_recorder.h"

#include "sim_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

bool PenRecorder::open(const std::string& path, const std::string& commandLine, const std::string& optionsLine,
                       std::string& error) {
  // Cleared so that a stream failure that sets no errno reports EIO instead of a stale value.
  errno = 0;
  out_.open(path, std::ios::trunc);
  if (!out_) {
    error = "cannot write the recording " + path + ": " + std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  path_ = path;
  // The comments are one line each, whatever bytes the command line holds.
  out_ << "# Pen actions recorded by inarow-sim" << printable(commandLine) << "\n"
       << optionsLine << "\n"
       << "# Replay: inarow-sim --headless --script " << printable(path) << " (with the same theme)\n"
       << "coords panel\n";
  out_.flush();
  return true;
}

void PenRecorder::startClock(Clock::time_point at) {
  if (started_) return;
  started_ = true;
  last_ = at;
}

void PenRecorder::note(ScriptStep step, ViewPoint point, Clock::time_point at) {
  if (!out_.is_open()) return;
  // Without an earlier startClock, the first action's own time starts the clock, so it gets no
  // wait before it.
  startClock(at);
  // A script's wait is at most ten minutes: a longer pause becomes several.
  for (auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(at - last_).count(); pause > 0;
       pause -= longestScriptWait)
    out_ << "wait " << std::min<long long>(pause, longestScriptWait) << "\n";
  last_ = at;
  const ViewPoint previous = at_;
  at_ = point;
  switch (step) {
    case ScriptStep::Press: out_ << "press " << point.x << " " << point.y << "\n"; break;
    case ScriptStep::Move: out_ << "move " << point.x << " " << point.y << "\n"; break;
    default:
      // at_ starts at -1, -1, so a release with no action before it always names its point.
      if (point.x == previous.x && point.y == previous.y)
        out_ << "release\n";
      else
        out_ << "release " << point.x << " " << point.y << "\n";
      break;
  }
  out_.flush();
}

bool PenRecorder::finish(bool gameEnded, std::string& error) {
  if (!out_.is_open()) return true;
  // A closed window or an interruption ends the script without "exit".
  if (gameEnded) out_ << "exit\n";
  out_.close();
  // The stream's failure flags stay set, so this also catches a write that failed earlier.
  if (out_.fail()) {
    error = "the recording " + path_ + " could not be written whole";
    return false;
  }
  return true;
}
