// inarow-sim: the desktop form of the device. Makes a simulation root, starts the real game in it
// and shows its screen in a window, or plays a script of pen actions headless.
#include "sim_options.h"
#include "sim_player.h"
#include "sim_recorder.h"
#include "sim_root_folder.h"
#include "sim_window.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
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
  std::ostringstream text;
  if (name == "-") {
    text << std::cin.rdbuf();
  } else {
    std::ifstream file(name, std::ios::binary);
    if (!file) {
      error = "cannot read the script " + name + ": " + std::strerror(errno);
      return false;
    }
    text << file.rdbuf();
  }
  if (parseScript(text.str(), actions, error)) return true;
  error = scriptLabel(name) + ": " + error;
  return false;
}

// Everything the options name is checked, and the view worked out, before anything is made.
struct Plan {
  std::vector<ScriptAction> script;
  std::vector<SeedFile> seeds;
  bool replaceFiles = false;
  SimView view;
};

bool makePlan(const SimOptions& options, Plan& plan, std::string& error) {
  if (!options.script.empty() && !loadScript(options.script, plan.script, error)) return false;
  if (!isExecutableFile(options.game)) {
    error = "no game executable at " + options.game + " (build the inarow target, or name the game with --game)";
    return false;
  }
  if (!options.record.empty() && options.mode == SimMode::Headless) {
    error = "--record keeps what the mouse does in the window: it needs no --headless";
    return false;
  }
  if (!listSeedFiles(options.assets, options.theme, plan.seeds, error)) return false;
  plan.replaceFiles = options.root.empty() || options.reset;
  const std::string dataFolder = options.root.empty() ? "" : SimRootFolder::dataFolderOf(options.root);
  plan.view = readSimView(settledFile(dataFolder, plan.seeds, plan.replaceFiles, "environment.txt"),
                          settledFile(dataFolder, plan.seeds, plan.replaceFiles, "properties.txt"), options.panel.width,
                          options.panel.height, options.rotate90, options.rotate180);
  const SimView& view = plan.view;
  if (checkScriptPoints(plan.script, view.virtualWidth, view.virtualHeight, view.width(), view.height(), error))
    return true;
  error = scriptLabel(options.script) + ": " + error;
  return false;
}

bool prepareRoot(SimRootFolder& root, const SimOptions& options, const Plan& plan, std::string& error) {
  return root.make(options.root, error) && seedDataFolder(root.dataFolder(), plan.seeds, plan.replaceFiles, error) &&
         (options.rotate90 < 0 || setUserProperty(root.dataFolder(), "P_ROT90", options.rotate90, error)) &&
         (options.rotate180 < 0 || setUserProperty(root.dataFolder(), "P_ROT180", options.rotate180, error));
}

bool prepareTouch(const std::string& root, const SimTouchScreen& screen, std::string& error) {
  if (prepareSimTouchDevice(root, screen)) return true;
  error = "cannot make the touch device in " + root;
  return false;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// The status the simulator ends with, and what it has to say about the end.
int endOfRun(const SimRun& run, bool quiet) {
  switch (run.end) {
    case RunEnd::GameEnded:
      if (run.game->endedBySignal())
        std::fprintf(stderr, "inarow-sim: the game was ended by signal %d\n", run.game->status() - 128);
      if (run.scriptLine > 0)
        std::fprintf(stderr, "inarow-sim: the game ended at line %d of the script, before its end\n", run.scriptLine);
      if (run.pansSeen == 0 || run.game->status() != 0) {
        std::fprintf(stderr, "inarow-sim: the game ended with status %d%s\n", run.game->status(),
                     run.pansSeen == 0 ? " before it showed a frame" : "");
        // The lines went by live already, unless they were kept quiet.
        for (const std::string& line : quiet ? run.log->lines() : std::vector<std::string>())
          std::fprintf(stderr, "%s%s\n", gameLogPrefix, line.c_str());
      }
      return run.game->status();
    case RunEnd::Interrupted: return 128 + simStopSignal;
    default: return 0;
  }
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int runHeadless(SimRun& run, const std::vector<ScriptAction>& script, const SimOptions& options) {
  std::string error;
  if (!awaitFirstFrame(run, error)) {
    if (!error.empty()) return fail(statusFailed, error);
    return endOfRun(run, options.quiet);
  }
  if (!playScript(run, script, error)) return fail(statusFailed, scriptLabel(options.script) + ": " + error);
  if (run.end == RunEnd::None) {
    serveUntil(
        run, [] { return false; }, settleMs);
    if (run.end == RunEnd::None) run.game->stop();
  }
  return endOfRun(run, options.quiet);
}

int runWindow(SimRun& run, const std::vector<ScriptAction>& script, const SimOptions& options, bool& penEnabled,
              PenRecorder& recorder) {
  std::string error;
  if (!script.empty()) {
    if (!awaitFirstFrame(run, error) && run.end == RunEnd::None) return fail(statusFailed, error);
    if (!playScript(run, script, error)) return fail(statusFailed, scriptLabel(options.script) + ": " + error);
  }
  penEnabled = true;
  while (serviceRun(run)) {
    if (run.pansSeen > 0) recorder.startClock(PenRecorder::Clock::now());
    sleepMs(4);
  }
  return endOfRun(run, options.quiet);
}

// The outputs that are written at the end; a status of 0 becomes 1 when one of them failed.
int finishOutputs(int status, const SimRun& run, GifAnimation& animation, PenRecorder& recorder) {
  std::string error;
  bool written = true;
  if (animation.isOpen() && !animation.finish(GifAnimation::Clock::now(), error)) {
    std::fprintf(stderr, "inarow-sim: %s\n", error.c_str());
    written = false;
  }
  if (!recorder.finish(run.end == RunEnd::GameEnded && run.pansSeen > 0, error)) {
    std::fprintf(stderr, "inarow-sim: %s\n", error.c_str());
    written = false;
  }
  return status == 0 && !written ? statusFailed : status;
}

// The command line as the recording's header repeats it.
std::string commandLine(int argc, char** argv) { return argc > 1 ? " " + joined({argv + 1, argv + argc}) : ""; }

}  // namespace

int main(int argc, char** argv) {
  SimOptions options;
  std::string error;
  switch (parseSimOptions(argc, argv, options, error)) {
    case SimCommand::Help: std::fputs(simUsage().c_str(), stdout); return 0;
    case SimCommand::Refuse: return fail(statusBadInput, error);
    case SimCommand::Run: break;
  }
  Plan plan;
  if (!makePlan(options, plan, error)) return fail(statusBadInput, error);
  for (const std::string& warning : boardArgumentWarnings(options.boardArguments))
    std::fprintf(stderr, "inarow-sim: warning: %s\n", warning.c_str());
  installStopHandlers();

  SimRootFolder root;
  if (!prepareRoot(root, options, plan, error)) return fail(statusFailed, error);
  if (!options.frames.empty() && !prepareFramesFolder(options.frames, error)) return fail(statusBadInput, error);
  GifAnimation animation;
  if (!options.animation.empty() && !animation.open(options.animation, error)) return fail(statusBadInput, error);
  PenRecorder recorder;
  if (!options.record.empty() && !recorder.open(options.record, commandLine(argc, argv), error))
    return fail(statusBadInput, error);

  const SimView& view = plan.view;
  if (!createSimFramebuffer(root.path(), options.panel))
    return fail(statusFailed, "cannot make the simulated framebuffer in " + root.path());
  const SimTouchScreen screen = simTouchScreen(options.driver, view.panelWidth, view.panelHeight, view.rotate90);
  if (!prepareTouch(root.path(), screen, error)) return fail(statusFailed, error);
  SimTouchWriter pen(root.path(), screen);
  if (!pen.isOpen()) return fail(statusFailed, "cannot open the touch device in " + root.path());

  SimWindow window;
  bool windowed = false;
  if (options.mode != SimMode::Headless) {
    windowed = window.open(view, options.scale, joined(options.boardArguments), error);
    if (!windowed && options.mode == SimMode::Window)
      return fail(statusNoDisplay, "no display can be opened: " + error);
    if (!windowed) std::fprintf(stderr, "inarow-sim: no display can be opened (%s); running headless\n", error.c_str());
    if (!windowed && recorder.isOpen())
      std::fprintf(stderr, "inarow-sim: without a window there is nothing to record\n");
  }

  GameLogFollower log;
  log.begin(root.dataFolder() + "Debug.log", options.quiet ? nullptr : stderr);
  ChildProcess game;
  ChildSpec spec;
  spec.program = options.game;
  spec.arguments = options.boardArguments;
  spec.environment = {"INAROW_ROOT=" + root.path()};
  spec.ownGroup = true;
  if (!game.start(spec, error)) return fail(statusFailed, "the game: " + error);
  SimRun run;
  run.root = root.path();
  run.view = view;
  run.game = &game;
  run.pen = &pen;
  run.screen = screen;
  run.log = &log;
  run.framesFolder = options.frames;
  run.animation = animation.isOpen() ? &animation : nullptr;
  if (!windowed) {
    run.frameScale = options.scale > 0 ? options.scale : 1;
    return finishOutputs(runHeadless(run, plan.script, options), run, animation, recorder);
  }

  run.frameScale = options.scale > 0 ? window.scale() : 1;
  bool penEnabled = false;
  run.showPage = [&](const SimPage& page) { window.show(page); };
  const PenAction sendAndRecord = [&](ScriptStep step, ViewPoint touch, ViewPoint at) {
    sendPen(run, step, touch);
    recorder.note(step, at, PenRecorder::Clock::now());
  };
  run.pumpEvents = [&] { return window.pump(sendAndRecord, penEnabled); };
  std::printf("inarow-sim: %d x %d panel at scale %d; the mouse is the pen. %s\n", view.panelWidth, view.panelHeight,
              window.scale(), windowKeys);
  std::fflush(stdout);
  return finishOutputs(runWindow(run, plan.script, options, penEnabled, recorder), run, animation, recorder);
}

// Sanitizer builds check for leaks at exit: the system's D-Bus library, which SDL starts, keeps
// allocations of its own for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
