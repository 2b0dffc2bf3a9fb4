// Any bytes as a script of the simulator: reading must not crash, and what it accepts must keep
// its promises: lines counted upwards, points only on the steps that take one, waits in range,
// the pen going down and up in turn, words only on the lines that take them and an options line
// only first.
#include "sim_script.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

bool takesPoint(ScriptStep step) {
  return step == ScriptStep::Press || step == ScriptStep::Move || step == ScriptStep::Tap;
}

void checkAccepted(const std::vector<ScriptAction>& actions) {
  int line = 0;
  bool penDown = false;
  for (const ScriptAction& action : actions) {
    if (action.line <= line) __builtin_trap();
    line = action.line;
    if (takesPoint(action.step) && !action.hasPoint) __builtin_trap();
    if (action.hasPoint && !takesPoint(action.step) && action.step != ScriptStep::Release) __builtin_trap();
    if (action.milliseconds < 0 || action.milliseconds > longestScriptWait) __builtin_trap();
    const bool needsPenDown = action.step == ScriptStep::Move || action.step == ScriptStep::Release;
    const bool needsPenUp = action.step == ScriptStep::Press || action.step == ScriptStep::Tap;
    if ((needsPenDown && !penDown) || (needsPenUp && penDown)) __builtin_trap();
    if (action.step == ScriptStep::Press) penDown = true;
    if (action.step == ScriptStep::Release) penDown = false;
    const bool takesWords = action.step == ScriptStep::Options || action.step == ScriptStep::Expect ||
                            action.step == ScriptStep::Screenshot;
    if (takesWords == action.words.empty()) __builtin_trap();
    if (action.step == ScriptStep::Options && &action != &actions.front()) __builtin_trap();
    if (takesWords && action.step != ScriptStep::Options && action.words.size() != 1) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptAction> actions;
  std::string error;
  if (!parseScript(text, actions, error)) {
    if (error.compare(0, 5, "line ") != 0) __builtin_trap();
    return 0;
  }
  checkAccepted(actions);
  checkScriptPoints(actions, 400, 256, 480, 272, error);
  return 0;
}
