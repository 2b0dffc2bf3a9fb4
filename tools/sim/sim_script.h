// Scripts of pen actions: one action a line, read whole and checked before the game starts, so
// that a bad line is reported with its number and nothing runs.
#pragma once

#include <string>
#include <vector>

constexpr int longestScriptWait = 600000;  // ten minutes: longer is a typing error, not a plan

enum class ScriptStep { Press, Move, Release, Tap, Wait, Frame, Exit, Options, Expect, Screenshot };

struct ScriptAction {
  ScriptStep step = ScriptStep::Frame;
  int line = 0;           // in the script, from 1
  bool hasPoint = false;  // press, move and tap always; release when it names one
  bool onPanel = false;   // the point is a panel pixel as seen, not a virtual-screen point
  int x = 0;
  int y = 0;
  int milliseconds = 0;  // of a wait
  // The words of an options line (simulator options the script was made with, before every
  // action); the picture file of an expect or a screenshot line.
  std::vector<std::string> words;
};

// Every action of the script text; false at the first bad line, with error naming its number.
// A move or a release needs the pen down (after a press), a press or a tap needs it up. An
// options line comes before every other action; expect and screenshot name a .png file.
bool parseScript(const std::string& text, std::vector<ScriptAction>& actions, std::string& error);

// False when a point lies outside its space, with error naming the line.
bool checkScriptPoints(const std::vector<ScriptAction>& actions, int virtualWidth, int virtualHeight, int panelWidth,
                       int panelHeight, std::string& error);
