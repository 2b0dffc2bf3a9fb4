#include "sim_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// Large enough for any panel of the device family, small enough that the touch driver's signed
// 16-bit coordinates and the pixel file stay sane.
constexpr int largestPanelSide = 4096;
constexpr int largestScale = 16;

bool wholeNumber(const std::string& text, int lowest, int highest, int& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) return false;
  const long number = std::strtol(text.c_str(), nullptr, 10);
  if (number < lowest || number > highest) return false;
  value = static_cast<int>(number);
  return true;
}

bool panelSize(const std::string& text, SimPanel& panel) {
  const size_t cross = text.find_first_of("xX");
  return cross != std::string::npos && wholeNumber(text.substr(0, cross), 1, largestPanelSide, panel.width) &&
         wholeNumber(text.substr(cross + 1), 1, largestPanelSide, panel.height);
}

bool switchValue(const std::string& text, int& value) { return wholeNumber(text, 0, 1, value); }

bool driverName(const std::string& text, SimTouchDriver& driver) {
  if (text == "ts")
    driver = SimTouchDriver::Character;
  else if (text == "event")
    driver = SimTouchDriver::Event;
  else
    return false;
  return true;
}

bool depthValue(const std::string& text, int& bits) {
  int value = 0;
  if (!wholeNumber(text, 16, 32, value) || (value != 16 && value != 32)) return false;
  bits = value;
  return true;
}

// Applies one option that takes a value; false with error set when the value is wrong.
bool applyValue(const std::string& name, const std::string& value, SimOptions& options, std::string& error) {
  bool good = true;
  if (name == "--root")
    options.root = value;
  else if (name == "--assets")
    options.assets = value;
  else if (name == "--theme")
    options.theme = value;
  else if (name == "--game")
    options.game = value;
  else if (name == "--script")
    options.script = value;
  else if (name == "--frames")
    options.frames = value;
  else if (name == "--panel")
    good = panelSize(value, options.panel);
  else if (name == "--depth")
    good = depthValue(value, options.panel.bitsPerPixel);
  else if (name == "--driver")
    good = driverName(value, options.driver);
  else if (name == "--rot90")
    good = switchValue(value, options.rotate90);
  else if (name == "--rot180")
    good = switchValue(value, options.rotate180);
  else if (name == "--scale")
    good = wholeNumber(value, 1, largestScale, options.scale);
  if (!good)
    error = "bad value \"" + value + "\" for " + name + " (see --help)";
  else if (value.empty())
    error = name + " needs a value";
  return good && !value.empty();
}

bool takesValue(const std::string& name) {
  for (const char* option : {"--root", "--assets", "--theme", "--game", "--script", "--frames", "--panel", "--depth",
                             "--driver", "--rot90", "--rot180", "--scale"})
    if (name == option) return true;
  return false;
}

}  // namespace

SimCommand parseSimOptions(int argc, char** argv, SimOptions& options, std::string& error) {
  options.assets = INAROW_SIM_ASSETS_DIR;
  options.game = INAROW_SIM_GAME;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    // Board arguments may be negative numbers: only "--" options and -h are options.
    if (optionsEnded || argument.size() < 2 || (argument.compare(0, 2, "--") != 0 && argument != "-h")) {
      options.boardArguments.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") return SimCommand::Help;
    if (argument == "--headless" || argument == "--window") {
      options.mode = argument == "--headless" ? SimMode::Headless : SimMode::Window;
      continue;
    }
    std::string value;
    const size_t equals = argument.find('=');
    const bool valueInline = equals != std::string::npos;
    if (valueInline) {
      value = argument.substr(equals + 1);
      argument.resize(equals);
    }
    if (!takesValue(argument)) {
      error = "unknown option " + argument + " (see --help)";
      return SimCommand::Refuse;
    }
    if (!valueInline) {
      if (i + 1 >= argc) {
        error = argument + " needs a value";
        return SimCommand::Refuse;
      }
      value = argv[++i];
    }
    if (!applyValue(argument, value, options, error)) return SimCommand::Refuse;
  }
  return SimCommand::Run;
}

std::string simUsage() {
  return R"(Usage: inarow-sim [OPTIONS] [ACROSS DOWN TO_WIN GRAVITY]

Plays the inarow game on the desktop: makes a simulation root with a simulated panel and touch
screen, seeds its data folder (mnt/sdcard/Tarnok/) with the default pictures and settings,
starts the real game executable there and shows its screen in a window. The mouse is the pen:
press, drag and release. S or F12 saves a screenshot (inarow-screenshot-NNN.png in the current
folder). The simulator ends with the game's exit status when the exit picture is tapped, and
with 0 when the window is closed (the game is stopped then).

The board arguments go to the game as they are: cells across, cells down, marks needed to win,
gravity (above 0 is on), for example "7 6 4 1". With none the game plays 3 x 3, three in a line.

Root and files:
  --root DIR        simulation root to use and keep (made if missing); by default a temporary
                    one, removed at the end
  --assets DIR      default pictures and settings (x.bmp, o.bmp, exit.bmp, environment.txt,
                    properties.txt); by default the project's assets/
  --theme DIR       a folder whose files are copied over the defaults
  --game PATH       the game executable; by default the one of this build

Panel and touch screen:
  --panel WxH       panel size in pixels, 480x272 by default (320x240, 240x320, ...)
  --depth 16|32     bits per pixel, 16 by default
  --driver ts|event touch driver: the touch-screen device "/dev/ts" (default) or the input-event
                    device with the calibration file that the simulator writes
  --rot90 0|1       writes "P_ROT90: 0|1" into the root's properties.txt: the game draws its
                    screen a quarter turn clockwise onto the panel
  --rot180 0|1      writes "P_ROT180: 0|1": the game draws its screen a half turn
                    The window always shows the panel the way a person holds the device, so
                    that the game stands upright, and the mouse taps what it points at.

Window:
  --scale N         whole scale factor, 1 to 16; by default the largest that fits the screen
  --window          insist on the window: end with status 3 when no display can be opened
                    (by default the simulator then runs headless, with a message)

Headless mode:
  --headless        no window: play the script, write frames, end
  --script FILE     pen actions to play, one a line ("-" reads standard input); in the window
                    mode they are played in the window before the mouse takes over
  --frames DIR      writes frame-0001.png, frame-0002.png, ... on every page flip (the panel as a
                    person sees it, at --scale or 1); earlier frame-NNNN.png files there go

Script lines ('#' starts a comment; blank lines are skipped):
  press X Y         pen down
  move X Y          pen moved while down
  release [X Y]     pen up, where it is or after moving to X Y
  tap X Y           pen down and up
  wait MS           pause MS milliseconds
  frame             wait for the next page flip (at most 5 s)
  exit              wait for the game to end (at most 10 s), e.g. after a tap on the exit picture
  coords virtual    X Y are on the game's virtual screen, 400 x 256 by default (the start)
  coords panel      X Y are pixels of the panel as a person sees it (a screenshot or a frame
                    at scale 1), whatever the rotation
The headless mode ends with the game's exit status after "exit"; otherwise it stops the game
after the script and ends with 0.

Exit status: the game's, or 0 as above; 2 for a bad command line, a missing game or folder, or a
bad script line; 3 for --window without a display; 1 when the game does not start or a script
wait runs out.
)";
}
