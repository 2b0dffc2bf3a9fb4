// The simulator's command line: where the root, the pictures and the game come from, the panel
// and its touch driver, the rotation switches, the window or the headless mode, and the board
// arguments that go through to the game.
#pragma once

#include "simdev/sim_framebuffer.h"
#include "simdev/sim_touch.h"

#include <string>
#include <vector>

enum class SimMode {
  Auto,    // the window, or headless with a message when no display can be opened
  Window,  // the window or nothing
  Headless,
};

struct SimOptions {
  std::string root;    // kept after the run; empty for a temporary root removed at the end
  bool reset = false;  // seed every data file again, not only the missing ones
  std::string assets;  // the default pictures and settings
  std::string theme;   // files copied over the defaults; none when empty
  std::string game;    // the game executable
  SimPanel panel;
  SimTouchDriver driver = SimTouchDriver::Character;
  int rotate90 = -1;   // "P_ROT90" written into properties.txt; -1 writes nothing
  int rotate180 = -1;  // "P_ROT180" likewise
  int scale = 0;       // whole factor of the window and the frames; 0 picks one
  SimMode mode = SimMode::Auto;
  std::string script;                       // pen actions to play; "-" for standard input, none when empty
  std::string frames;                       // folder for a PNG of every presented page; none when empty
  std::string animation;                    // GIF of the presented pages; none when empty
  std::string record;                       // script of the window's pen actions; none when empty
  std::string pictures;                     // where the window's keys save; the default when empty
  bool quiet = false;                       // the game's log lines are not shown
  bool fast = false;                        // a script's waits end as soon as the game has shown the pen
  std::vector<std::string> given;           // the options that the command line set
  std::vector<std::string> boardArguments;  // passed to the game as they are
};

enum class SimCommand { Run, Help, Refuse };

// Fills options from argv; on Refuse, error says why.
SimCommand parseSimOptions(int argc, char** argv, SimOptions& options, std::string& error);

// The options a recording was made with, from the words of its options line, for the ones the
// command line did not give: panel, depth, driver, rotation and the board arguments. A warning
// for each one that the command line gives otherwise; false with error set for a bad word.
bool applyRecordedOptions(const std::vector<std::string>& words, SimOptions& options,
                          std::vector<std::string>& warnings, std::string& error);

// The options line of a recording made with these options.
std::string recordedOptionsLine(const SimOptions& options, bool rotate90, bool rotate180);
// The first board argument that a recording's options line cannot carry as one word of a
// script (empty, or with a blank, a '#' or a control byte), or null when there is none.
const std::string* unrecordableBoardArgument(const std::vector<std::string>& arguments);

// What the game will make of the board arguments when it cannot play them as given: one line
// each, for the simulator to warn about.
std::vector<std::string> boardArgumentWarnings(const std::vector<std::string>& arguments);

// The keys of the window, for --help and the window's start.
extern const char* const windowKeys;

// The --help text.
std::string simUsage();
