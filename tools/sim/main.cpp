// inarow-sim: the desktop form of the device. Makes a simulation root, starts the real game in it
// and shows its screen in a window, or plays a script of pen actions headless.
#include "sim_options.h"
#include "sim_player.h"
#include "sim_recorder.h"
#include "sim_root_folder.h"
#include "sim_watch.h"
#include "sim_window.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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
// A script is a few kilobytes; a recorded hour of dragging is a few megabytes. More is no script.
constexpr size_t largestScript = 16 * 1024 * 1024;

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "inarow-sim: %s\n", printable(message).c_str());
  return status;
}

void noteStop(int signal) { simStopSignal = signal; }

void installStopHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = noteStop;
  sigemptyset(&action.sa_mask);
  // A broken pipe on the terminal's side (inarow-sim ... | head) ends the run like Ctrl-C.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal, &action, nullptr);
}

// How messages name the script.
std::string scriptLabel(const std::string& name) { return name == "-" ? "script on standard input" : "script " + name; }

// Reads at most largestScript bytes, and one more to tell a longer script.
bool readBounded(int file, std::string& text) {
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(file, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    text.append(buffer, static_cast<size_t>(count));
    if (text.size() > largestScript) return true;
  }
}

// A script is standard input, a regular file or a FIFO, of at most largestScript bytes.
bool readScriptText(const std::string& name, std::string& text, std::string& error) {
  const int file = name == "-" ? 0 : open(name.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat entry;
  if (file < 0 || fstat(file, &entry) != 0) {
    error = "cannot read the script " + name + ": " + std::strerror(errno);
    return false;
  }
  if (name != "-" && !S_ISREG(entry.st_mode) && !S_ISFIFO(entry.st_mode)) {
    close(file);
    error = "the script " + name + " is not a file (a regular file, a FIFO or - for standard input)";
    return false;
  }
  const bool read = readBounded(file, text);
  const int failure = errno;
  if (file != 0) close(file);
  if (!read) {
    error = "cannot read the " + scriptLabel(name) + ": " + std::strerror(failure);
    return false;
  }
  if (text.size() <= largestScript) return true;
  error = "the " + scriptLabel(name) + " is larger than " + std::to_string(largestScript >> 20) + " MiB";
  return false;
}

bool loadScript(const std::string& name, std::vector<ScriptAction>& actions, std::string& error) {
  std::string text;
  if (!readScriptText(name, text, error)) return false;
  if (parseScript(text, actions, error)) return true;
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

// A recording's options line sets what the command line leaves open.
bool takeRecordedOptions(SimOptions& options, const std::vector<ScriptAction>& script, std::string& error) {
  if (script.empty() || script[0].step != ScriptStep::Options) return true;
  std::vector<std::string> warnings;
  if (!applyRecordedOptions(script[0].words, options, warnings, error)) {
    error = scriptLabel(options.script) + ": line " + std::to_string(script[0].line) + ": " + error;
    return false;
  }
  for (const std::string& warning : warnings)
    std::fprintf(stderr, "inarow-sim: warning: %s\n", printable(warning).c_str());
  return true;
}

bool makePlan(SimOptions& options, Plan& plan, std::string& error) {
  if (!options.script.empty() && !loadScript(options.script, plan.script, error)) return false;
  if (!takeRecordedOptions(options, plan.script, error)) return false;
  if (!isExecutableFile(options.game)) {
    error = "no game executable at " + options.game + " (build the inarow target, or name the game with --game)";
    return false;
  }
  if (const std::string* board = options.record.empty() ? nullptr : unrecordableBoardArgument(options.boardArguments)) {
    error = "--record: the board argument \"" + *board +
            "\" cannot be kept in a recording, whose replay would play another game (it is empty, or holds a "
            "blank, a '#' or a control byte)";
    return false;
  }
  if (!options.record.empty() && options.mode == SimMode::Headless) {
    error = "--record keeps what the mouse does in the window: it needs no --headless";
    return false;
  }
  if (!listSeedFiles(options.assets, options.theme, plan.seeds, error)) return false;
  if (!options.root.empty() && !checkKeptRoot(options.root, plan.seeds, error)) return false;
  plan.replaceFiles = options.root.empty() || options.reset;
  const std::string dataFolder = options.root.empty() ? "" : SimRootFolder::dataFolderOf(options.root);
  PropertyTable environment;
  PropertyTable user;
  if (!readGameSettings(settledFile(dataFolder, plan.seeds, plan.replaceFiles, "environment.txt"),
                        settledFile(dataFolder, plan.seeds, plan.replaceFiles, "properties.txt"), environment, user,
                        error))
    return false;
  plan.view =
      readSimView(environment, user, options.panel.width, options.panel.height, options.rotate90, options.rotate180);
  const SimView& view = plan.view;
  if (checkScriptPoints(plan.script, view.virtualWidth, view.virtualHeight, view.width(), view.height(), error))
    return true;
  error = scriptLabel(options.script) + ": " + error;
  return false;
}

bool prepareRoot(SimRootFolder& root, const std::string& folder, const SimOptions& options, const Plan& plan,
                 std::string& error) {
  return root.make(folder, options.root.empty(), plan.seeds, error) &&
         seedDataFolder(root, plan.seeds, plan.replaceFiles, error) &&
         (options.rotate90 < 0 || setUserProperty(root, "P_ROT90", options.rotate90, error)) &&
         (options.rotate180 < 0 || setUserProperty(root, "P_ROT180", options.rotate180, error));
}

// The calibration file is seeded like the data folder: written when missing, or with --reset, so
// that an edited one shows how the game takes the panel with that calibration.
bool prepareTouch(const SimRootFolder& root, const SimTouchScreen& screen, bool replaceFiles, std::string& error) {
  // A kept root may hold the other driver's device from an earlier run; the game would open it.
  for (const TouchDriver driver : touchDrivers) root.removeFile(simTouchDevice(driver) + 1);
  if (touchDriverEntry(screen.driver).calibrated) {
    const TouchCalibration& calibration = screen.calibration;
    const std::string bytes(reinterpret_cast<const char*>(&calibration), sizeof calibration);
    if (!root.writeFile("mnt/flash/sysfile/cal", bytes, replaceFiles, error)) return false;
  }
  if (makeSimTouchFifo(root.path(), screen.driver)) return true;
  error = "cannot make the touch device in " + root.path();
  return false;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// The status the simulator ends with, and what it has to say about the end. A game that ended
// before it showed a frame, or before its script was played to the end, is a failure even when
// its own status is 0.
int endOfRun(const SimRun& run, bool quiet, bool scriptPending) {
  switch (run.end) {
    case RunEnd::GameEnded: {
      if (run.game->endedBySignal())
        std::fprintf(stderr, "inarow-sim: the game was ended by signal %d\n", run.game->status() - 128);
      if (run.scriptLine > 0)
        std::fprintf(stderr, "inarow-sim: the game ended at line %d of the script, before its end\n", run.scriptLine);
      else if (scriptPending)
        std::fprintf(stderr, "inarow-sim: the game ended before its script was played\n");
      const bool failed = run.pansSeen == 0 || run.scriptLine > 0 || scriptPending;
      if (failed || run.game->status() != 0) {
        std::fprintf(stderr, "inarow-sim: the game ended with status %d%s\n", run.game->status(),
                     run.pansSeen == 0 ? " before it showed a frame" : "");
        // The lines went by live already, unless they were kept quiet.
        for (const std::string& line : quiet ? run.log->lines() : std::vector<std::string>())
          std::fprintf(stderr, "%s%s\n", gameLogPrefix, printable(line).c_str());
      }
      return failed && run.game->status() == 0 ? statusFailed : run.game->status();
    }
    case RunEnd::Interrupted: return 128 + simStopSignal;
    default:
      if (run.scriptLine > 0 || scriptPending) {
        std::fprintf(stderr, "inarow-sim: the window was closed before the script was played to its end\n");
        return statusFailed;
      }
      return 0;
  }
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int runHeadless(SimRun& run, const std::vector<ScriptAction>& script, const SimOptions& options) {
  std::string error;
  if (!awaitFirstFrame(run, error)) {
    if (!error.empty()) return fail(statusFailed, error);
    return endOfRun(run, options.quiet, !script.empty());
  }
  if (!playScript(run, script, error)) return fail(statusFailed, scriptLabel(options.script) + ": " + error);
  if (run.end == RunEnd::None) {
    serveUntil(
        run, [] { return false; }, settleMs);
    if (run.end == RunEnd::None) run.game->stop();
  }
  return endOfRun(run, options.quiet, false);
}

// What a restart needs besides the run: the game's start, the watch, the root and the window.
struct Restart {
  const ChildSpec* spec;
  ParentWatch* watch;
  const SimRootFolder* root;
  SimWindow* window;
};

// Stops the game and starts it again on a fresh panel, with the view worked out anew from the
// root's settings files as they are now; false with error set when it cannot start.
bool restartGame(SimRun& run, const SimOptions& options, const Restart& restart, std::string& error) {
  run.game->stop();
  const std::string data = restart.root->dataFolder();
  PropertyTable environment;
  PropertyTable user;
  if (!readGameSettings(settledFile(data, {}, false, "environment.txt"), settledFile(data, {}, false, "properties.txt"),
                        environment, user, error))
    return false;
  run.view = readSimView(environment, user, options.panel.width, options.panel.height, -1, -1);
  run.screen = simTouchScreen(options.driver, run.view.panelWidth, run.view.panelHeight, run.view.rotate90);
  if (!createSimFramebuffer(restart.root->path(), options.panel)) {
    error = "cannot make the simulated framebuffer in " + restart.root->path();
    return false;
  }
  run.pansSeen = 0;
  restart.window->changeView(run.view);
  if (!run.game->start(*restart.spec, error)) return false;
  restart.watch->watchGroup(run.game->pid());
  std::printf("inarow-sim: the game starts again with the root's settings\n");
  std::fflush(stdout);
  return true;
}

int runWindow(SimRun& run, const std::vector<ScriptAction>& script, const SimOptions& options, bool& penEnabled,
              PenRecorder& recorder, const Restart& restart) {
  std::string error;
  bool scriptPending = false;
  if (!script.empty()) {
    if (!awaitFirstFrame(run, error) && run.end == RunEnd::None) return fail(statusFailed, error);
    scriptPending = run.pansSeen == 0;
    if (!scriptPending && !playScript(run, script, error))
      return fail(statusFailed, scriptLabel(options.script) + ": " + error);
  }
  penEnabled = true;
  while (serviceRun(run)) {
    if (run.pansSeen > 0) recorder.startClock(PenRecorder::Clock::now());
    if (restart.window->takeRestart() && !restartGame(run, options, restart, error))
      return fail(statusFailed, "the restart: " + error);
    sleepMs(4);
  }
  return endOfRun(run, options.quiet, scriptPending);
}

// The outputs that are written at the end; a status of 0 becomes 1 when one of them failed.
int finishOutputs(int status, const SimRun& run, GifAnimation& animation, PenRecorder& recorder) {
  std::string error;
  bool written = true;
  if (animation.isOpen() && !animation.finish(GifAnimation::Clock::now(), error)) {
    std::fprintf(stderr, "inarow-sim: %s\n", printable(error).c_str());
    written = false;
  }
  if (!recorder.finish(run.end == RunEnd::GameEnded && run.pansSeen > 0, error)) {
    std::fprintf(stderr, "inarow-sim: %s\n", printable(error).c_str());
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
    std::fprintf(stderr, "inarow-sim: warning: %s\n", printable(warning).c_str());
  installStopHandlers();

  // The watch is declared first, so that it ends last, when all is cleaned up. It makes a
  // temporary root itself; a kept root it watches from when the root is locked.
  ParentWatch watch;
  SimRootFolder root;
  std::string folder = options.root;
  const bool temporary = options.root.empty();
  if (temporary && !watch.start(true, -1, folder, error)) return fail(statusFailed, error);
  if (!prepareRoot(root, folder, options, plan, error)) return fail(statusFailed, error);
  if (!temporary && !watch.start(false, root.lockDescriptor(), folder, error)) return fail(statusFailed, error);
  if (!options.frames.empty() && !prepareFramesFolder(options.frames, error)) return fail(statusBadInput, error);
  GifAnimation animation;
  if (!options.animation.empty() && !animation.open(options.animation, error)) return fail(statusBadInput, error);
  PenRecorder recorder;
  if (!options.record.empty() &&
      !recorder.open(options.record, commandLine(argc, argv),
                     recordedOptionsLine(options, plan.view.rotate90, plan.view.rotate180), error))
    return fail(statusBadInput, error);

  const SimView& view = plan.view;
  if (!createSimFramebuffer(root.path(), options.panel))
    return fail(statusFailed, "cannot make the simulated framebuffer in " + root.path());
  const SimTouchScreen screen = simTouchScreen(options.driver, view.panelWidth, view.panelHeight, view.rotate90);
  if (!prepareTouch(root, screen, plan.replaceFiles, error)) return fail(statusFailed, error);
  SimTouchWriter pen(root.path(), screen);
  if (!pen.isOpen()) return fail(statusFailed, "cannot open the touch device in " + root.path());

  SimWindow window;
  bool windowed = false;
  if (options.mode != SimMode::Headless) {
    window.setPicturesFolder(options.pictures.empty() ? defaultPicturesFolder() : options.pictures);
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
  spec.endsWithParent = true;
  if (!game.start(spec, error)) return fail(statusFailed, "the game: " + error);
  watch.watchGroup(game.pid());
  SimRun run;
  run.root = root.path();
  run.view = view;
  run.game = &game;
  run.pen = &pen;
  run.screen = screen;
  run.log = &log;
  run.framesFolder = options.frames;
  run.differenceFolder = options.frames.empty() ? "." : options.frames;
  run.fast = options.fast;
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
  const Restart restart = {&spec, &watch, &root, &window};
  return finishOutputs(runWindow(run, plan.script, options, penEnabled, recorder, restart), run, animation, recorder);
}

// Sanitizer builds check for leaks at exit: the system's D-Bus library, which SDL starts, keeps
// allocations of its own for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
