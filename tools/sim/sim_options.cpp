/*
 * Parses the simulator's command line into SimOptions and carries the panel options of recordings
 * both ways. parseSimOptions sorts each argument into a flag, an option with a value (handed to
 * applyValue, which checks it), or a board argument, and lists every option given in
 * options.given; applyRecordedOptions parses a recording's words with the same parser into a
 * separate SimOptions and merges them with the command line's, which win, while
 * recordedOptionsLine writes such a line. boardArgumentWarnings and the usage text describe the
 * board numbers the game takes.
 */
#include "sim_options.h"

#include "config/properties.h"
#include "display/pixel_format.h"

#include <cerrno>
#include <climits>
#include <algorithm>
#include <iterator>
#include <cstdlib>

namespace {

// Large enough for any panel of the device family, small enough that the touch driver's signed
// 16-bit coordinates and the pixel file stay sane.
constexpr int largestPanelSide = 4096;
constexpr int largestScale = 16;

bool wholeNumber(const std::string& text, int lowest, int highest, int& value) {
  // Only plain digits are taken, so a sign, a space or an empty text fail, and at most nine of
  // them, which keeps strtol's result inside int; leading zeros pass, so "0480" is 480.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) return false;
  const long number = std::strtol(text.c_str(), nullptr, 10);
  if (number < lowest || number > highest) return false;
  value = static_cast<int>(number);
  return true;
}

bool panelSize(const std::string& text, SimPanel& panel) {
  // Splits at the first x or X: "480x272" gives 480 by 272, while "480x" fails on its empty height
  // and "480" for want of a cross.
  const size_t cross = text.find_first_of("xX");
  return cross != std::string::npos && wholeNumber(text.substr(0, cross), 1, largestPanelSide, panel.width) &&
         wholeNumber(text.substr(cross + 1), 1, largestPanelSide, panel.height);
}

bool switchValue(const std::string& text, int& value) { return wholeNumber(text, 0, 1, value); }

bool driverName(const std::string& text, SimTouchDriver& driver) {
  // Compares the text with the name of each entry of touchDrivers; an unmatched name leaves driver
  // as it was.
  for (const TouchDriver named : touchDrivers)
    if (text == simTouchDriverName(named)) {
      driver = named;
      return true;
    }
  return false;
}

bool depthValue(const std::string& text, int& bits) {
  int value = 0;
  PixelFormat format;
  // Any depth the game can draw: the pixel formats know which.
  if (!wholeNumber(text, 1, 64, value) || !pixelFormatOfDepth(value, format)) return false;
  bits = value;
  return true;
}

// Applies one option that takes a value; false with error set when the value is wrong.
bool applyValue(const std::string& name, const std::string& value, SimOptions& options, std::string& error) {
  bool good = true;
  // Refuses a --root value that looks like an option, such as "--headless" taken as the folder
  // after a forgotten one; a lone "-" is still a folder name.
  if (name == "--root" && value.size() > 1 && value[0] == '-') {
    error = "--root takes a folder, not \"" + value + "\" (a folder of that name is ./" + value + ")";
    return false;
  }
  // A name outside this chain leaves good true, so takesValue has to list the same names.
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
  else if (name == "--gif")
    options.animation = value;
  else if (name == "--record")
    options.record = value;
  else if (name == "--pictures")
    options.pictures = value;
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
  // An empty value, as from "--root=", fails too: a check that refuses it reports a bad value, and
  // the plain text options report that it needs one.
  if (!good)
    error = "bad value \"" + value + "\" for " + name + " (see --help)";
  else if (value.empty())
    error = name + " needs a value";
  return good && !value.empty();
}

bool takesValue(const std::string& name) {
  for (const char* option : {"--root", "--assets", "--theme", "--game", "--script", "--frames", "--gif", "--record",
                             "--pictures", "--panel", "--depth", "--driver", "--rot90", "--rot180", "--scale"})
    if (name == option) return true;
  return false;
}

}  // namespace

SimCommand parseSimOptions(int argc, char** argv, SimOptions& options, std::string& error) {
  // The build's default assets and game are set first so that options on the line override them;
  // other fields keep what options held.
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
    if (argument == "--quiet" || argument == "--reset" || argument == "--fast") {
      (argument == "--quiet" ? options.quiet : argument == "--reset" ? options.reset : options.fast) = true;
      continue;
    }
    std::string value;
    // A value may follow '=', split at the first one, so "--root=a=b" names the folder a=b;
    // otherwise it is the next argument, whatever it looks like.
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
    // Names are recorded each time they appear; when one is repeated the last value stands.
    options.given.push_back(argument);
  }
  // Checked after the loop, so --reset may come before or after --root.
  if (options.reset && options.root.empty()) {
    error = "--reset seeds a kept root again: name it with --root (a temporary root is always fresh)";
    return SimCommand::Refuse;
  }
  return SimCommand::Run;
}

namespace {

// The options a recording's options line carries, in the order recordedOptionsLine writes them.
const char* const recordedOptions[] = {"--panel", "--depth", "--driver", "--rot90", "--rot180"};

std::string optionText(const SimOptions& options, const std::string& name) {
  if (name == "--panel") return std::to_string(options.panel.width) + "x" + std::to_string(options.panel.height);
  if (name == "--depth") return std::to_string(options.panel.bitsPerPixel);
  // Any driver other than Character is written as event.
  if (name == "--driver") return options.driver == SimTouchDriver::Character ? "ts" : "event";
  const int value = name == "--rot90" ? options.rotate90 : options.rotate180;
  // A negative rotation is written as an empty text.
  return value < 0 ? "" : std::to_string(value);
}

bool given(const SimOptions& options, const std::string& name) {
  return std::find(options.given.begin(), options.given.end(), name) != options.given.end();
}

std::string joinedWords(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

}  // namespace

bool applyRecordedOptions(const std::vector<std::string>& words, SimOptions& options,
                          std::vector<std::string>& warnings, std::string& error) {
  // parseSimOptions skips argv[0], so a program name is put first; the words then parse exactly
  // like a command line, "--" and board numbers included.
  std::vector<std::string> texts = {"inarow-sim"};
  texts.insert(texts.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  SimOptions recorded;
  if (parseSimOptions(static_cast<int>(argv.size()), argv.data(), recorded, error) != SimCommand::Run) {
    // Only Help, from a -h among the words, returns with no error set, so a message is supplied
    // here.
    if (error.empty()) error = "options: only the options a recording carries";
    return false;
  }
  for (const std::string& name : recorded.given) {
    // A recording may name only the five panel and rotation options; "--gif x.gif" among its
    // words, say, refuses the whole line.
    if (std::find(std::begin(recordedOptions), std::end(recordedOptions), name) == std::end(recordedOptions)) {
      error = "options: " + name + " is not one a recording carries (--panel, --depth, --driver, --rot90, --rot180)";
      return false;
    }
    const std::string value = optionText(recorded, name);
    // The command line wins over the recording; a warning appears only when the texts differ, so
    // "--panel 480x272" on both is silent.
    if (given(options, name)) {
      if (optionText(options, name) != value)
        warnings.push_back("the script was recorded with " + name + " " + value + "; the command line's " + name + " " +
                           optionText(options, name) + " is used");
      continue;
    }
    std::string ignored;
    // The text comes from a value the parser already accepted, so its error is not looked at.
    applyValue(name, value, options, ignored);
  }
  // The recorded board is used only when the command line gives none; two different boards give a
  // warning, and the command line's is kept.
  if (recorded.boardArguments.empty() && options.boardArguments.empty()) return true;
  if (options.boardArguments.empty())
    options.boardArguments = recorded.boardArguments;
  else if (options.boardArguments != recorded.boardArguments)
    warnings.push_back("the script was recorded with the board " + joinedWords(recorded.boardArguments) +
                       "; the command line's " + joinedWords(options.boardArguments) + " is used");
  return true;
}

std::string recordedOptionsLine(const SimOptions& options, bool rotate90, bool rotate180) {
  // The copy takes the rotation flags the caller passes rather than the options' own values, so
  // the line always shows 0 or 1 for each.
  SimOptions shown = options;
  shown.rotate90 = rotate90 ? 1 : 0;
  shown.rotate180 = rotate180 ? 1 : 0;
  std::string line = "options";
  // For example "options --panel 480x272 --depth 16 --driver ts --rot90 0 --rot180 1 -- 7 6 4 1".
  for (const char* name : recordedOptions) line += std::string(" ") + name + " " + optionText(shown, name);
  // Board arguments go into the line only as words a script keeps whole.
  if (!options.boardArguments.empty() && !unrecordableBoardArgument(options.boardArguments))
    line += " -- " + joinedWords(options.boardArguments);
  return line;
}

// Returns the first argument that is empty or holds a space, a control byte, DEL or '#', any of
// which would not survive as one word of a script line; null when all are plain. The pointer
// points into arguments.
const std::string* unrecordableBoardArgument(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    const bool plain = !argument.empty() && std::none_of(argument.begin(), argument.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte <= ' ' || byte == 0x7f || c == '#';
    });
    if (!plain) return &argument;
  }
  return nullptr;
}

std::vector<std::string> boardArgumentWarnings(const std::vector<std::string>& arguments) {
  // No board arguments mean the game's own default board, so there is nothing to warn about.
  if (arguments.empty()) return {};
  if (arguments.size() != 4)
    return {"the game takes four board numbers (across, down, to win, gravity), not " +
            std::to_string(arguments.size()) + ": it will play 3 x 3, three in a line"};
  std::vector<std::string> warnings;
  int numbers[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    // end is where strtol stopped: nothing read, as in "x", or text left over, as in "7a", means
    // the word is not a whole number as written.
    std::strtol(arguments[i].c_str(), &end, 10);  // only to find where the number ends
    numbers[i] = leadingNumber(arguments[i].c_str());
    if (end == arguments[i].c_str() || *end != '\0')
      warnings.push_back("\"" + arguments[i] + "\" is not a whole number: the game reads it as " +
                         std::to_string(numbers[i]));
  }
  // Uses the numbers as the game reads them: across or down below 1 leaves no board, and otherwise
  // to-win must lie between 1 and the longer side, so "7 6 8 1" warns because 8 exceeds 7.
  if (numbers[0] < 1 || numbers[1] < 1)
    warnings.push_back("a board of " + std::to_string(numbers[0]) + " x " + std::to_string(numbers[1]) +
                       " has no cells: the game will play 3 x 3");
  else if (numbers[2] < 1 || numbers[2] > std::max(numbers[0], numbers[1]))
    warnings.push_back(std::to_string(numbers[2]) + " in a line cannot be made on " + std::to_string(numbers[0]) +
                       " x " + std::to_string(numbers[1]) + ": nobody can win, a full board ends each game");
  return warnings;
}

// Shared with the usage text, where it follows "Keys: " and is closed by a full stop.
const char* const windowKeys =
    "S or F12 saves a screenshot (with Shift at the window's scale); G starts and stops an animation; R restarts "
    "the game with the root's settings as they are now; Esc, Q or Ctrl+Q closes the window (as its close button does)";

// Joins two raw strings around windowKeys so that the key list is written only once.
std::string simUsage() {
  return std::string(R"(Usage: inarow-sim [OPTIONS] [ACROSS DOWN TO_WIN GRAVITY]

Plays the inarow game on the desktop: makes a simulation root with a simulated panel and touch
screen, seeds its data folder (mnt/sdcard/Tarnok/) with the default pictures and settings,
starts the real game executable there and shows its screen in a window. The mouse is the pen:
press, drag and release. The game's log lines (Debug.log) are shown as they come, each after
"game | ". The simulator ends with the game's exit status when the exit picture is tapped, and
with 0 when the window is closed (the game is stopped then).

Keys: )") +
         windowKeys + R"(.
Screenshots are inarow-screenshot-NNN.png and animations inarow-animation-NNN.gif in the
pictures folder, ~/Pictures/inarow-sim unless --pictures names another. The window can be resized: the
panel keeps a whole scale, centred. Its title shows the board arguments and, while the mouse is
over the panel, the virtual-screen point under it, as a script names it.

The board arguments go to the game as they are: cells across, cells down, marks needed to win,
gravity (above 0 is on), for example "7 6 4 1". With none the game plays 3 x 3, three in a line.
The simulator warns about arguments that the game will refuse or that leave a game nobody wins.

Root and files:
  --root DIR        simulation root to use and keep (made if missing, in an existing folder);
                    its data folder and calibration file get only the files they lack, so
                    edits there stay; by default a temporary root, removed at the end. The
                    simulator writes nothing outside it: a root with a device node, or with a
                    link where it or the game writes, is refused, and so is "/"; a root in
                    use by another simulator is refused too
  --reset           with --root: copy every default file (and the theme's) again, over edits
  --assets DIR      default pictures and settings (x.bmp, o.bmp, exit.bmp, environment.txt,
                    properties.txt); by default the project's assets/
  --theme DIR       a folder whose files are used in place of the defaults
  --game PATH       the game executable; by default the one of this build
  --quiet           do not show the game's log lines (they are shown when it fails to start)
  --fast            a script's waits last only until the game has shown what the pen did

Panel and touch screen:
  --panel WxH       panel size in pixels, 480x272 by default (320x240, 240x320, ...)
  --depth 16|32     bits per pixel, 16 by default
  --driver ts|event touch driver: the touch-screen device "/dev/ts" (default) or the input-event
                    device with the calibration file that the simulator writes
  --rot90 0|1       sets "P_ROT90: 0|1" in the root's properties.txt: the game draws its
                    screen a quarter turn clockwise onto the panel
  --rot180 0|1      sets "P_ROT180: 0|1": the game draws its screen a half turn
                    The window always shows the panel the way a person holds the device, so
                    that the game stands upright, and the mouse taps what it points at.

Window:
  --scale N         whole scale factor, 1 to 16; by default the largest that fits the screen,
                    and a larger one is lowered to it
  --window          insist on the window: end with status 3 when no display can be opened
                    (by default the simulator then runs headless, with a message)
  --pictures DIR    where S, F12 and G save screenshots and animations (made if missing);
                    ~/Pictures/inarow-sim by default
  --record FILE     writes the pen actions of the window session to FILE as a script, with
                    waits for their timing: "--headless --script FILE" with the same panel,
                    rotation and board options replays it to the same frames

Headless mode and pictures of a run:
  --headless        no window: play the script, write frames, end
  --script FILE     pen actions to play, one a line ("-" reads standard input); a regular file
                    or a FIFO of at most 16 MiB; in the window mode they are played in the
                    window before the mouse takes over
  --frames DIR      writes frame-0001.png, frame-0002.png, ... on every page flip (the panel as a
                    person sees it, at --scale or 1); earlier frame-NNNN.png files there go
  --gif FILE        writes an animated GIF of the flipped pages, each shown as long as it was
                    on the panel (at --scale or 1), looping

Script lines ('#' starts a comment; blank lines are skipped):
  press X Y         pen down (the pen must be up)
  move X Y          pen moved while down (after a press; refused with the pen up)
  release [X Y]     pen up, where it is or after moving to X Y (after a press)
  tap X Y           pen down and up (the pen must be up)
  wait MS           pause MS milliseconds
  frame             wait for the next page flip (at most 5 s)
  exit              wait for the game to end (at most 10 s), e.g. after a tap on the exit picture
  coords virtual    X Y are on the game's virtual screen, 400 x 256 by default (the start)
  coords panel      X Y are pixels of the panel as a person sees it (a screenshot or a frame
                    at scale 1), whatever the rotation
  expect PIC.png    the frame on show (at scale 1) must be the picture PIC.png; otherwise the
                    run fails and PIC-difference.png (in --frames DIR, else the current
                    folder) shows the differing pixels in magenta
  screenshot P.png  writes the frame on show to P.png (at --scale or 1)
  options ...       the first line of a recording: the --panel, --depth, --driver, --rot90 and
                    --rot180 it was made with and, after --, its board numbers; a replay uses
                    them where the command line gives none, and warns where it gives others
Pen actions with no other line between them reach the game at once, as one burst. Every line is
checked before anything is made. The headless mode ends with the game's exit status after
"exit"; otherwise it stops the game after the script and ends with 0. A game that ends before
the script does is reported with the line it got to.

Exit status: the game's, or 0 as above; 2 for a bad command line, a missing game or folder, a
refused root or a bad script line; 3 for --window without a display; 1 when the game does not
start or ends before it shows a frame or before its script was played to the end, a script
wait runs out, the root is in use, or an animation or recording cannot be written.
)";
}
