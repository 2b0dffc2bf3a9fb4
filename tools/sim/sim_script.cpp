/*
 * Turns script text into checked actions, one line at a time: text after '#' is dropped, a
 * "coords" line only switches the space that later points are read in, word lines (options,
 * expect, screenshot) keep their words, and every other line is matched against the step table and
 * then against the pen state carried from earlier lines. Each error gets its line number prefixed,
 * and parsing stops at the first one. checkScriptPoints runs later, once the virtual and panel
 * sizes are known, and tests each point against the space its line was read in.
 */
#include "sim_script.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

// Each step with the count of numbers it takes and its shape for messages; a release takes
// none or two.
struct StepForm {
  // The name matched against a line's first word; numbers is the fixed count of numbers, which for
  // release is its smallest form.
  const char* name;
  ScriptStep step;
  size_t numbers;
  const char* shape;
};

constexpr StepForm stepForms[] = {
    {"press", ScriptStep::Press, 2, "press X Y"},
    {"move", ScriptStep::Move, 2, "move X Y"},
    {"release", ScriptStep::Release, 0, "release [X Y]"},
    {"tap", ScriptStep::Tap, 2, "tap X Y"},
    {"wait", ScriptStep::Wait, 1, "wait MS"},
    {"frame", ScriptStep::Frame, 0, "frame"},
    {"exit", ScriptStep::Exit, 0, "exit"},
};

const StepForm* stepNamed(const std::string& word) {
  for (const StepForm& form : stepForms)
    if (word == form.name) return &form;
  return nullptr;
}

// Accepts an optional leading '-' and then 1 to 7 digits, so strtol never overflows an int; "-",
// "+5", "12a" and "12345678" are refused.
bool wholeNumber(const std::string& text, int& value) {
  const size_t digits = text[0] == '-' ? 1 : 0;
  if (text.size() == digits || text.size() > digits + 7 ||
      text.find_first_not_of("0123456789", digits) != std::string::npos)
    return false;
  value = static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
  return true;
}

std::string atLine(int line, const std::string& message) { return "line " + std::to_string(line) + ": " + message; }

bool parseAction(const std::string& word, const std::vector<std::string>& rest, ScriptAction& action,
                 std::string& error) {
  const StepForm* form = stepNamed(word);
  if (!form) {
    error = "unknown action \"" + word + "\"";
    return false;
  }
  action.step = form->step;
  // A release with exactly two numbers takes a point; with one number wanted stays 0, so "release
  // 5" fails with the shape message.
  const bool optionalPoint = action.step == ScriptStep::Release && rest.size() == 2;
  const size_t wanted = optionalPoint ? 2 : form->numbers;
  if (rest.size() != wanted) {
    error = "expected \"" + std::string(form->shape) + "\"";
    return false;
  }
  int numbers[2] = {0, 0};
  for (size_t i = 0; i < rest.size(); ++i)
    if (!wholeNumber(rest[i], numbers[i])) {
      error = "\"" + rest[i] + "\" is not a whole number";
      return false;
    }
  // "wait 600000" passes, while "wait 600001" and "wait -1" are refused.
  if (action.step == ScriptStep::Wait) {
    if (numbers[0] < 0 || numbers[0] > longestScriptWait) {
      error = "wait takes 0 to " + std::to_string(longestScriptWait) + " milliseconds";
      return false;
    }
    action.milliseconds = numbers[0];
  } else if (wanted == 2) {
    action.hasPoint = true;
    action.x = numbers[0];
    action.y = numbers[1];
  }
  return true;
}

// Keeps track of the pen; false with error set for a step that does not fit where the pen is.
bool followsPen(ScriptStep step, bool& penDown, std::string& error) {
  if ((step == ScriptStep::Move || step == ScriptStep::Release) && !penDown) {
    error = std::string(step == ScriptStep::Move ? "move" : "release") + " with the pen up (press first)";
    return false;
  }
  // A tap needs the pen up and leaves it up, so penDown is changed only by press and release.
  if ((step == ScriptStep::Press || step == ScriptStep::Tap) && penDown) {
    error = std::string(step == ScriptStep::Press ? "press" : "tap") + " with the pen down (release first)";
    return false;
  }
  if (step == ScriptStep::Press) penDown = true;
  if (step == ScriptStep::Release) penDown = false;
  return true;
}

// Needs at least one character before ".png", so a name of just ".png" is refused; the match is
// case-sensitive.
bool endsWithPng(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0; }

// The lines that take words rather than numbers; false with error set for a bad one.
bool parseWordsLine(const std::string& word, const std::vector<std::string>& rest, bool first, ScriptAction& action,
                    std::string& error) {
  if (word == "options") {
    action.step = ScriptStep::Options;
    if (rest.empty()) error = "expected \"options --OPTION VALUE ... [-- BOARD NUMBERS]\"";
    // first is true only when no action has been stored yet; coords and comment lines store
    // nothing, so they may come before options.
    if (!first) error = "options come before every other line";
  } else {
    // Only expect and screenshot reach here, because takesWords lets in just these three words.
    action.step = word == "expect" ? ScriptStep::Expect : ScriptStep::Screenshot;
    if (rest.size() != 1 || !endsWithPng(rest[0])) error = "expected \"" + word + " PICTURE.png\"";
  }
  action.words = rest;
  return error.empty();
}

bool takesWords(const std::string& word) { return word == "options" || word == "expect" || word == "screenshot"; }

}  // namespace

bool parseScript(const std::string& text, std::vector<ScriptAction>& actions, std::string& error) {
  actions.clear();
  bool onPanel = false;
  bool penDown = false;
  std::istringstream lines(text);
  std::string content;
  for (int line = 1; std::getline(lines, content); ++line) {
    // find gives npos when there is no '#', and the min then keeps the whole line.
    content.resize(std::min(content.find('#'), content.size()));
    std::istringstream words(content);
    std::string word;
    // Blank and comment-only lines are skipped, but the line counter still advances, so later
    // errors name the true line.
    if (!(words >> word)) continue;
    std::vector<std::string> rest;
    for (std::string more; words >> more;) rest.push_back(more);
    if (word == "coords") {
      if (rest.size() != 1 || (rest[0] != "virtual" && rest[0] != "panel")) {
        error = atLine(line, "expected \"coords virtual\" or \"coords panel\"");
        return false;
      }
      // Stays in force for every later action until the next coords line; the line itself yields
      // no action.
      onPanel = rest[0] == "panel";
      continue;
    }
    ScriptAction action;
    action.step = ScriptStep::Frame;
    action.line = line;
    action.onPanel = onPanel;
    if (takesWords(word)) {
      if (!parseWordsLine(word, rest, actions.empty(), action, error)) {
        error = atLine(line, error);
        return false;
      }
      actions.push_back(action);
      continue;
    }
    // Pen state is checked only after the line parses, and word lines never touch it.
    if (!parseAction(word, rest, action, error) || !followsPen(action.step, penDown, error)) {
      error = atLine(line, error);
      return false;
    }
    actions.push_back(action);
  }
  return true;
}

bool checkScriptPoints(const std::vector<ScriptAction>& actions, int virtualWidth, int virtualHeight, int panelWidth,
                       int panelHeight, std::string& error) {
  for (const ScriptAction& action : actions) {
    if (!action.hasPoint) continue;
    const int width = action.onPanel ? panelWidth : virtualWidth;
    const int height = action.onPanel ? panelHeight : virtualHeight;
    // The bounds are half-open: on a 400 x 256 virtual screen, (399, 255) passes and (400, 0) is
    // refused.
    if (action.x >= 0 && action.y >= 0 && action.x < width && action.y < height) continue;
    error = atLine(action.line, "(" + std::to_string(action.x) + ", " + std::to_string(action.y) + ") is outside the " +
                                    std::to_string(width) + " x " + std::to_string(height) +
                                    (action.onPanel ? " panel" : " virtual screen"));
    return false;
  }
  return true;
}
