// A running simulation: the game, the pen, the game's log, and whoever watches its page flips
// (the frame files, the animation, the window). The game writes its pixels before it pans, so a
// raised pan count in the info file means that the page on show is complete; it is polled every
// few milliseconds.
#pragma once

#include "child_process.h"
#include "sim_gif.h"
#include "sim_log.h"
#include "sim_script.h"
#include "sim_view.h"
#include "simdev/sim_touch.h"

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

extern volatile std::sig_atomic_t simStopSignal;  // set by the signal handlers: end the run

enum class RunEnd {
  None,
  GameEnded,    // on its own: the exit picture, a failure, a crash
  Closed,       // the window was closed
  Interrupted,  // a signal asked the simulator to stop
};

struct SimRun {
  std::string root;
  SimView view;
  ChildProcess* game = nullptr;
  SimTouchWriter* pen = nullptr;
  SimTouchScreen screen{};         // what pen writes records for
  ViewPoint penAt = {0, 0};        // touch coordinates of the last pen action
  GameLogFollower* log = nullptr;  // the game's log lines; none when null
  std::string framesFolder;        // a PNG of every flipped page goes here; none when empty
  GifAnimation* animation = nullptr;
  int frameScale = 1;
  std::function<void(const SimPage&)> showPage;  // the window's
  std::function<bool()> pumpEvents;              // the window's; false once it was closed
  uint32_t pansSeen = 0;                         // pans of the info file handled so far
  int framesWritten = 0;
  RunEnd end = RunEnd::None;
  int scriptLine = 0;  // the line being played; 0 outside the script
  SimPage shown;       // the page on show, as last taken
  // A script's waits last only until the game has shown what the pen did before them (--fast).
  bool fast = false;
  std::string differenceFolder = ".";  // where a failed expect line writes its difference picture
};

// Removes the frame-NNNN.png files of an earlier run from the frames folder, making it if missing.
bool prepareFramesFolder(const std::string& folder, std::string& error);

// Sends one pen action at touch coordinates (a release moves the pen there first when it was
// elsewhere); false when the touch device cannot be written.
bool sendPen(SimRun& run, ScriptStep step, ViewPoint touch);

// One look at the game, its log, the window and the page on show; false once the run is over,
// with end set.
bool serviceRun(SimRun& run);

// Serves the run until done() holds (true), the run ends or timeoutMs pass (false unless done()).
bool serveUntil(SimRun& run, const std::function<bool()>& done, int timeoutMs);

// Waits for the game's first frame; false when the run ended first, or with error set when the
// game took too long.
bool awaitFirstFrame(SimRun& run, std::string& error);

// Plays the actions after the first frame; false with error set when a wait ran out, a frame was
// not the one expected or a screenshot could not be written. Stops early, and returns true, when
// the run ends. Pen actions with nothing between them reach the game in
// one write, so that it takes them as one burst.
bool playScript(SimRun& run, const std::vector<ScriptAction>& actions, std::string& error);
