// inarow-sim: the desktop form of the device. Makes a simulation root, starts the real game in it
// and shows its screen in a window, or plays a script of pen actions headless.
#include "sim_options.h"
#include "sim_player.h"
#include "sim_root_folder.h"
#include "sim_window.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace {

constexpr int statusBadInput = 2;
constexpr int statusNoDisplay = 3;
constexpr int statusFailed = 1;
constexpr int settleMs = 400;  // the game's idle turn is 150 ms: time for it to show the last action

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "inarow-sim: %s\n", message.c_str());
  return status;
}

void noteStop(int signal) { simStopSignal = signal; }

void installStopHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = noteStop;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// How messages name the script.
std::string scriptLabel(const std::string& name) { return name == "-" ? "script on standard input" : "script " + name; }

bool loadScript(const std::string& name, std::vector<ScriptAction>& actions, std::string& error) {
  std::ifstream file;
  if (name != "-") {
    file.open(name);
    if (!file) {
      error = "cannot read the script " + name + ": " + std::strerror(errno);
      return false;
    }
  }
  if (parseScript(name == "-" ? std::cin : file, actions, error)) return true;
  error = scriptLabel(name) + ": " + error;
  return false;
}

bool prepareTouch(const std::string& root, const SimTouchScreen& screen, std::string& error) {
  // A kept root may hold the other driver's device from an earlier run; the game would open it.
  for (SimTouchDriver driver : {SimTouchDriver::Character, SimTouchDriver::Event})
    unlink(simTouchDevicePath(root, driver).c_str());
  if (makeSimTouchFifo(root, screen.driver) &&
      (screen.driver == SimTouchDriver::Character || writeSimCalibration(root, screen.calibration)))
    return true;
  error = "cannot make the touch device in " + root;
  return false;
}

void printGameLog(const std::string& dataFolder) {
  std::ifstream log(dataFolder + "Debug.log");
  std::string line;
  if (!std::getline(log, line)) return;
  std::fprintf(stderr, "inarow-sim: the game's log:\n");
  do std::fprintf(stderr, "  %s\n", line.c_str());
  while (std::getline(log, line));
}

// The status the simulator ends with, and what it has to say about the end.
int endOfRun(const SimRun& run, const std::string& dataFolder) {
  switch (run.end) {
    case RunEnd::GameEnded:
      if (run.game->endedBySignal())
        std::fprintf(stderr, "inarow-sim: the game was ended by signal %d\n", run.game->status() - 128);
      if (run.pansSeen == 0 || run.game->status() != 0) {
        std::fprintf(stderr, "inarow-sim: the game ended with status %d%s\n", run.game->status(),
                     run.pansSeen == 0 ? " before it showed a frame" : "");
        printGameLog(dataFolder);
      }
      return run.game->status();
    case RunEnd::Interrupted: return 128 + simStopSignal;
    default: return 0;
  }
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int runHeadless(SimRun& run, const std::vector<ScriptAction>& script, const std::string& scriptName,
                const std::string& dataFolder) {
  std::string error;
  if (!awaitFirstFrame(run, error)) {
    if (!error.empty()) return fail(statusFailed, error);
    return endOfRun(run, dataFolder);
  }
  if (!playScript(run, script, error)) return fail(statusFailed, scriptLabel(scriptName) + ": " + error);
  if (run.end == RunEnd::None) {
    serveUntil(
        run, [] { return false; }, settleMs);
    if (run.end == RunEnd::None) run.game->stop();
  }
  return endOfRun(run, dataFolder);
}

int runWindow(SimRun& run, const std::vector<ScriptAction>& script, const std::string& scriptName, bool& penEnabled,
              const std::string& dataFolder) {
  std::string error;
  if (!script.empty()) {
    if (!awaitFirstFrame(run, error) && run.end == RunEnd::None) return fail(statusFailed, error);
    if (!playScript(run, script, error)) return fail(statusFailed, scriptLabel(scriptName) + ": " + error);
  }
  penEnabled = true;
  while (serviceRun(run)) sleepMs(4);
  return endOfRun(run, dataFolder);
}

}  // namespace

int main(int argc, char** argv) {
  SimOptions options;
  std::string error;
  switch (parseSimOptions(argc, argv, options, error)) {
    case SimCommand::Help: std::fputs(simUsage().c_str(), stdout); return 0;
    case SimCommand::Refuse: return fail(statusBadInput, error);
    case SimCommand::Run: break;
  }
  std::vector<ScriptAction> script;
  if (!options.script.empty() && !loadScript(options.script, script, error)) return fail(statusBadInput, error);
  if (!isGameExecutable(options.game, error)) return fail(statusBadInput, error);
  installStopHandlers();

  SimRootFolder root;
  if (!root.make(options.root, error) || !seedDataFolder(root.dataFolder(), options.assets, options.theme, error))
    return fail(statusBadInput, error);
  if ((options.rotate90 >= 0 && !appendUserProperty(root.dataFolder(), "P_ROT90", options.rotate90, error)) ||
      (options.rotate180 >= 0 && !appendUserProperty(root.dataFolder(), "P_ROT180", options.rotate180, error)))
    return fail(statusFailed, error);
  const SimView view = readSimView(root.dataFolder(), options.panel.width, options.panel.height);
  if (!checkScriptPoints(script, view.virtualWidth, view.virtualHeight, view.width(), view.height(), error))
    return fail(statusBadInput, scriptLabel(options.script) + ": " + error);
  if (!options.frames.empty() && !prepareFramesFolder(options.frames, error)) return fail(statusBadInput, error);

  if (!createSimFramebuffer(root.path(), options.panel))
    return fail(statusFailed, "cannot make the simulated framebuffer in " + root.path());
  const SimTouchScreen screen = simTouchScreen(options.driver, view.panelWidth, view.panelHeight, view.rotate90);
  if (!prepareTouch(root.path(), screen, error)) return fail(statusFailed, error);
  SimTouchWriter pen(root.path(), screen);
  if (!pen.isOpen()) return fail(statusFailed, "cannot open the touch device in " + root.path());

  SimWindow window;
  bool windowed = false;
  if (options.mode != SimMode::Headless) {
    windowed = window.open(view, options.scale, error);
    if (!windowed && options.mode == SimMode::Window)
      return fail(statusNoDisplay, "no display can be opened: " + error);
    if (!windowed) std::fprintf(stderr, "inarow-sim: no display can be opened (%s); running headless\n", error.c_str());
  }

  GameProcess game;
  if (!game.start(options.game, options.boardArguments, root.path(), error)) return fail(statusFailed, error);
  SimRun run;
  run.root = root.path();
  run.view = view;
  run.game = &game;
  run.pen = &pen;
  run.framesFolder = options.frames;
  run.frameScale = options.scale > 0 ? options.scale : 1;
  if (!windowed) return runHeadless(run, script, options.script, root.dataFolder());

  bool penEnabled = false;
  run.showPage = [&](const SimPage& page) { window.show(page); };
  run.pumpEvents = [&] { return window.pump(pen, penEnabled); };
  std::printf("inarow-sim: %d x %d panel at scale %d; the mouse is the pen, S or F12 saves a screenshot\n",
              view.panelWidth, view.panelHeight, window.scale());
  std::fflush(stdout);
  return runWindow(run, script, options.script, penEnabled, root.dataFolder());
}

// Sanitizer builds check for leaks at exit: the system's D-Bus library, which SDL starts, keeps
// allocations of its own for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
