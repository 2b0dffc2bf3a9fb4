/*
 * Runs a simulation by polling. serviceRun looks once at the stop signal, the window, the game and
 * its log, and takes a new page whenever the info file's pan count has moved past pansSeen,
 * handing it to the frame files, the animation and the window. serveUntil repeats that look every
 * few milliseconds until a condition holds, the run ends or a deadline passes, and awaitFirstFrame
 * and the script's waits are built on it. playScript walks the actions in order and sends each run
 * of adjacent pen actions as one write; pansBefore, taken just before each burst, is the count
 * that frame lines and fast waits compare pansSeen against.
 */
#include "sim_player.h"

#include "sim_folders.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <thread>
#include <unistd.h>

// Set from signal handlers at any moment; serviceRun turns a nonzero value into
// RunEnd::Interrupted at its next look.
volatile std::sig_atomic_t simStopSignal = 0;

namespace {

constexpr int pollMs = 4;
// Deadlines in milliseconds for the first frame, for each frame line and for an exit line; the
// error messages print them in whole seconds.
constexpr int firstFrameMs = 10000;
constexpr int frameMs = 5000;
constexpr int exitMs = 10000;
constexpr int fastWaitMs = 300;  // the game's idle turn is 150 ms: it has shown a change by then

// The length test rules out names longer or shorter than frame-NNNN.png, such as frame-12345.png;
// %3s reads at most three characters, which the strcmp then compares with "png".
bool isFrameName(const char* name) {
  unsigned number = 0;
  char rest[8] = "";
  return std::strlen(name) == 14 && std::sscanf(name, "frame-%4u.%3s", &number, rest) == 2 &&
         std::strcmp(rest, "png") == 0;
}

// The page on show, read again when a pan came while it was read.
bool readShownPage(const std::string& root, SimPage& page, uint32_t& pans) {
  // The pan count must be the same before and after the read, or a pan landed during it and the
  // page may mix two frames. After three mismatches this gives false, and takeNewPage leaves
  // pansSeen as it was so the next look tries again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    pans = simPanCount(root);
    if (!readSimPage(root, page)) return false;
    if (simPanCount(root) == pans) return true;
  }
  return false;
}

void writeFrame(SimRun& run, const RgbImage& picture) {
  char name[32];
  // Numbers start at 1 and are zero-padded to four digits, the names that isFrameName recognises.
  // A failed write only prints a message: the run goes on and the number stays used.
  std::snprintf(name, sizeof name, "/frame-%04d.png", ++run.framesWritten);
  const std::string path = run.framesFolder + name;
  if (!writeRgbPng(path, picture)) std::fprintf(stderr, "inarow-sim: cannot write %s\n", printable(path).c_str());
}

void takeNewPage(SimRun& run) {
  // Without a new pan there is nothing to read.
  if (simPanCount(run.root) == run.pansSeen) return;
  SimPage page;
  uint32_t pans = 0;
  if (!readShownPage(run.root, page, pans)) return;
  // pansSeen takes the count read together with the page, so a pan that comes after the read is
  // still taken at the next look.
  run.pansSeen = pans;
  run.shown = page;
  // The picture is built once, and only when the frame files or the animation want it.
  if (!run.framesFolder.empty() || run.animation) {
    const RgbImage picture = viewImage(run.view, page, run.frameScale);
    if (!run.framesFolder.empty()) writeFrame(run, picture);
    if (run.animation) run.animation->add(picture, GifAnimation::Clock::now());
  }
  if (run.showPage) run.showPage(page);
}

void pollPause() { std::this_thread::sleep_for(std::chrono::milliseconds(pollMs)); }

ViewPoint touchPoint(const SimRun& run, const ScriptAction& action) {
  // Panel lines give pixels of the panel as seen, the others pixels of the virtual screen; the
  // view maps either to touch coordinates.
  return action.onPanel ? touchAtView(run.view, action.x, action.y) : touchAtVirtual(run.view, action.x, action.y);
}

std::string atLine(const ScriptAction& action, const std::string& message) {
  return "line " + std::to_string(action.line) + ": " + message;
}

bool isPenStep(ScriptStep step) {
  return step == ScriptStep::Press || step == ScriptStep::Move || step == ScriptStep::Release ||
         step == ScriptStep::Tap;
}

// The records of one pen action at touch coordinates; last is where the pen is, for the event
// driver's pen-up.
std::string penRecords(const SimTouchScreen& screen, ScriptStep step, ViewPoint touch, ViewPoint& last) {
  std::string records;
  switch (step) {
    case ScriptStep::Press: records = simPenDown(screen, touch.x, touch.y); break;
    case ScriptStep::Move: records = simPenMove(screen, touch.x, touch.y); break;
    case ScriptStep::Release:
      // A release away from the last point adds a move first, so the pen lifts where the line
      // says.
      if (touch.x != last.x || touch.y != last.y) records = simPenMove(screen, touch.x, touch.y);
      records += simPenUp(screen, touch.x, touch.y);
      break;
    // A tap is a pen-down and a pen-up at one point.
    default: records = simPenDown(screen, touch.x, touch.y) + simPenUp(screen, touch.x, touch.y); break;
  }
  last = touch;
  return records;
}

// Sends the pen actions from first on that follow each other with nothing between, in one
// write; the index after them, or -1 when the touch device cannot be written.
long sendPenBurst(SimRun& run, const std::vector<ScriptAction>& actions, size_t first) {
  std::string records;
  size_t next = first;
  for (; next < actions.size() && isPenStep(actions[next].step); ++next) {
    const ScriptAction& action = actions[next];
    // An action without a point acts where the pen last was. penAt moves on with each action, so a
    // release later in the same burst compares against the action just before it.
    records += penRecords(run.screen, action.step, action.hasPoint ? touchPoint(run, action) : run.penAt, run.penAt);
  }
  // The whole burst goes in one write: either all of it reaches the device or -1 is returned.
  return run.pen->write(records) ? static_cast<long>(next) : -1;
}

// Drops the last four characters, so "board.png" becomes "board".
std::string withoutPng(const std::string& name) { return name.substr(0, name.size() - 4); }

// With no slash, npos + 1 wraps to 0 and the whole path is kept.
std::string baseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The difference of two pictures of one size: equal pixels faded, differing ones pure magenta.
RgbImage differencePicture(const RgbImage& frame, const RgbImage& expected, int& differing) {
  RgbImage difference = frame;
  differing = 0;
  // Three bytes per pixel; at + 2 keeps the last byte of each pixel in range. The caller has
  // checked that both pictures have one size.
  for (size_t at = 0; at + 2 < frame.rgb.size(); at += 3) {
    const bool same = std::memcmp(&frame.rgb[at], &expected.rgb[at], 3) == 0;
    differing += same ? 0 : 1;
    for (int channel = 0; channel < 3; ++channel)
      difference.rgb[at + channel] =
          same ? static_cast<uint8_t>(192 + frame.rgb[at + channel] / 4) : static_cast<uint8_t>(channel == 1 ? 0 : 255);
  }
  return difference;
}

bool expectPicture(SimRun& run, const ScriptAction& action, std::string& error) {
  const std::string& path = action.words[0];
  RgbImage expected;
  if (!readRgbPng(path, expected)) {
    error = atLine(action, "cannot read the picture " + path);
    return false;
  }
  // Compared at scale 1, so the expected picture has the unscaled size of the view, whatever
  // frameScale the frames use.
  const RgbImage frame = viewImage(run.view, run.shown, 1);
  if (frame.width != expected.width || frame.height != expected.height) {
    error = atLine(action, "the frame is " + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                               ", the picture " + path + " " + std::to_string(expected.width) + " x " +
                               std::to_string(expected.height));
    return false;
  }
  int differing = 0;
  const RgbImage difference = differencePicture(frame, expected, differing);
  if (differing == 0) return true;
  // For example "shots/board.png" gives differenceFolder + "/board-difference.png".
  const std::string differencePath = run.differenceFolder + "/" + withoutPng(baseName(path)) + "-difference.png";
  const bool written = writeRgbPng(differencePath, difference);
  error = atLine(action, "the frame differs from " + path + " in " + std::to_string(differing) + " pixels" +
                             (written ? "; the difference is in " + differencePath
                                      : " (the difference picture " + differencePath + " cannot be written)"));
  return false;
}

bool saveScreenshot(SimRun& run, const ScriptAction& action, std::string& error) {
  // Unlike expect, a screenshot is saved at the frames' scale.
  if (writeRgbPng(action.words[0], viewImage(run.view, run.shown, run.frameScale))) return true;
  error = atLine(action, "cannot write the screenshot " + action.words[0] + ": " + std::strerror(errno));
  return false;
}

bool waitFor(SimRun& run, const ScriptAction& action, uint32_t pansBefore, std::string& error) {
  if (action.step == ScriptStep::Expect) return expectPicture(run, action, error);
  if (action.step == ScriptStep::Screenshot) return saveScreenshot(run, action, error);
  if (action.step == ScriptStep::Wait && run.fast) {
    // A fast wait ends at the first pan after the last pen burst, and lasts at most the smaller of
    // the line's time and fastWaitMs.
    serveUntil(
        run, [&] { return run.pansSeen > pansBefore; }, std::min(action.milliseconds, fastWaitMs));
  } else if (action.step == ScriptStep::Wait) {
    // The condition never holds, so a plain wait lasts its whole time or until the run ends, and
    // is never an error.
    serveUntil(
        run, [] { return false; }, action.milliseconds);
  } else if (action.step == ScriptStep::Frame) {
    if (!serveUntil(
            run, [&] { return run.pansSeen > pansBefore; }, frameMs) &&
        run.end == RunEnd::None) {
      error = atLine(action, "no page flip within " + std::to_string(frameMs / 1000) + " s");
      return false;
    }
  } else if (action.step == ScriptStep::Exit) {
    if (!serveUntil(
            run, [&] { return !run.game->running(); }, exitMs) &&
        run.end == RunEnd::None) {
      error = atLine(action, "the game did not end within " + std::to_string(exitMs / 1000) + " s");
      return false;
    }
  }
  return true;
}

}  // namespace

bool prepareFramesFolder(const std::string& folder, std::string& error) {
  if (!makeFolders(folder)) {
    error = "cannot make the frames folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  DIR* listing = opendir(folder.c_str());
  if (!listing) {
    error = "cannot read the frames folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  // Only names that pass isFrameName are removed; other files stay, and a failed unlink is passed
  // over.
  while (const dirent* entry = readdir(listing))
    if (isFrameName(entry->d_name)) unlink((folder + "/" + entry->d_name).c_str());
  closedir(listing);
  return true;
}

bool sendPen(SimRun& run, ScriptStep step, ViewPoint touch) {
  // Shares penAt with the script's bursts, so a later release without a point starts from here.
  return run.pen->write(penRecords(run.screen, step, touch, run.penAt));
}

bool serviceRun(SimRun& run) {
  if (run.end != RunEnd::None) return false;
  // The stop signal comes first; the window's events are pumped only when no signal is pending.
  if (simStopSignal)
    run.end = RunEnd::Interrupted;
  else if (run.pumpEvents && !run.pumpEvents())
    run.end = RunEnd::Closed;
  // A game that ends right after a pan still has that frame taken, and its last log lines shown.
  const bool gameRuns = run.game->running();
  takeNewPage(run);
  if (run.log) run.log->poll();
  // GameEnded is set only when nothing else ended the run first, so an interruption or a closed
  // window keeps its reason.
  if (!gameRuns && run.end == RunEnd::None) run.end = RunEnd::GameEnded;
  return run.end == RunEnd::None;
}

bool serveUntil(SimRun& run, const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    // Once the run has ended, done() is asked once more, so a condition met by that last look
    // still counts.
    if (!serviceRun(run)) return done();
    // The deadline is checked only after a look, so even a timeout of 0 gets one look.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pollPause();
  }
  return true;
}

bool awaitFirstFrame(SimRun& run, std::string& error) {
  if (serveUntil(
          run, [&] { return run.pansSeen > 0; }, firstFrameMs))
    return true;
  // A run that ended first leaves error empty, which tells the caller that the run ended rather
  // than that the game was slow.
  if (run.end == RunEnd::None) error = "the game showed no frame within " + std::to_string(firstFrameMs / 1000) + " s";
  return false;
}

bool playScript(SimRun& run, const std::vector<ScriptAction>& actions, std::string& error) {
  // Before any pen action, a frame line waits for a pan after the count at the start of playing.
  uint32_t pansBefore = run.pansSeen;
  for (size_t index = 0; index < actions.size();) {
    const ScriptAction& action = actions[index];
    run.scriptLine = action.line;
    // Checked before each action, so an ended run returns true with scriptLine on the first line
    // not played.
    if (run.end != RunEnd::None) return true;
    if (isPenStep(action.step)) {
      serviceRun(run);  // flips caused by earlier actions are not these ones'
      pansBefore = run.pansSeen;
      const long next = sendPenBurst(run, actions, index);
      if (next < 0) {
        error = atLine(action, "the touch device cannot be written");
        return false;
      }
      index = static_cast<size_t>(next);
      continue;
    }
    if (!waitFor(run, action, pansBefore, error)) return false;
    // After a frame line, the next one waits for a pan beyond this one, so two frame lines in a
    // row await two flips.
    if (action.step == ScriptStep::Frame) pansBefore = run.pansSeen;
    ++index;
  }
  // Only a script played to its end resets the line; the early returns leave it on the line where
  // playing stopped.
  run.scriptLine = 0;
  return true;
}
