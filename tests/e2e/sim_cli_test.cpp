// The simulator's command line: the help, and bad options, folders and script lines, each of
// which is refused with a message on stderr before any game runs.
#include "sim_process.h"

#include "sim_options.h"
#include "sim_recorder.h"
#include "sim_root.h"

#include <gtest/gtest.h>

namespace {

// The help must exit with status 0 and write nothing to stderr, and its stdout must hold each
// listed word; the words are options, script actions, the P_ROT90 switch, keys and the exit-status
// section.
TEST(SimHelp, ExplainsEveryOptionAndScriptAction) {
  const SimOutcome help = runSim({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // Each word is searched for separately, so a failure names the word that is missing from the
  // help.
  for (const char* word : {"--root",
                           "--assets",
                           "--theme",
                           "--game",
                           "--panel",
                           "--depth",
                           "--driver",
                           "--rot90",
                           "--rot180",
                           "--scale",
                           "--window",
                           "--headless",
                           "--script",
                           "--frames",
                           "press X Y",
                           "move X Y",
                           "release [X Y]",
                           "tap X Y",
                           "wait MS",
                           "frame",
                           "exit",
                           "coords virtual",
                           "coords panel",
                           "P_ROT90",
                           "F12",
                           "Exit status",
                           "--quiet",
                           "--reset",
                           "--record",
                           "--gif",
                           "Esc, Q or Ctrl+Q",
                           "--pictures",
                           "G starts and stops an animation"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

// One refused command line; a case with arguments only, or with a script only, covers options and
// script lines through the same test.
struct BadInput {
  std::vector<std::string> arguments;  // "ROOT" stands for the test's root folder
  std::string script;                  // given on standard input with --script - when not empty
  std::string message;                 // expected on stderr
};

// Google Test calls this to print a case's parameter in failure messages: the arguments, then the
// script in quotes.
void PrintTo(const BadInput& input, std::ostream* out) {
  for (const std::string& argument : input.arguments) *out << argument << ' ';
  *out << "script \"" << input.script << "\"";
}

class SimRefuses : public ::testing::TestWithParam<BadInput> {};

// Each case runs the simulator headless with a root inside a fresh temporary folder, then checks
// status 2, the message and that no root was made.
TEST_P(SimRefuses, WithAMessageAndNoGame) {
  TempFolder folder;
  const std::string root = folder.file("root");
  SimSetup setup;
  for (const std::string& argument : GetParam().arguments)
    setup.arguments.push_back(argument == "ROOT" ? root : argument);
  // The prepended options come first, so a case that gives its own --root is read after this one;
  // the --root cases expect their own value in the message.
  setup.arguments.insert(setup.arguments.begin(), {"--headless", "--root", root});
  if (!GetParam().script.empty()) {
    // A non-empty script goes in front as "--script -" and reaches the simulator on standard
    // input.
    setup.arguments.insert(setup.arguments.begin(), {"--script", "-"});
    setup.input = GetParam().script;
  }
  const SimOutcome outcome = runSim(setup);
  EXPECT_EQ(outcome.status, 2);
  // The message is searched for, not compared whole, so a case may give only its leading words,
  // for example when the rest holds the temporary path.
  EXPECT_NE(outcome.err.find("inarow-sim: " + GetParam().message), std::string::npos) << outcome.err;
  // The root path lies in the temporary folder, so its absence shows the refusal came before the
  // root was prepared.
  EXPECT_FALSE(fileExists(root)) << "the root was made";
}

// The theme case that points at ROOT/mnt/sdcard/Tarnok/x.bmp names a path in a root not made yet,
// so only the message's start is expected.
INSTANTIATE_TEST_SUITE_P(
    Options, SimRefuses,
    ::testing::Values(BadInput{{"--game", "/nonexistent/inarow"}, "", "no game executable at /nonexistent/inarow"},
                      BadInput{
                          {"--theme", "/nonexistent/theme"}, "", "cannot read the theme folder /nonexistent/theme"},
                      BadInput{{"--theme", "ROOT/mnt/sdcard/Tarnok/x.bmp"}, "", "cannot read the theme folder"},
                      BadInput{{"--assets", "/nonexistent/assets"}, "", "no assets folder at /nonexistent/assets"},
                      BadInput{{"--panel", "0x272"}, "", "bad value \"0x272\" for --panel"},
                      BadInput{{"--panel", "480"}, "", "bad value \"480\" for --panel"},
                      BadInput{{"--depth", "24"}, "", "bad value \"24\" for --depth"},
                      BadInput{{"--driver", "usb"}, "", "bad value \"usb\" for --driver"},
                      BadInput{{"--rot90", "2"}, "", "bad value \"2\" for --rot90"},
                      BadInput{{"--scale=0"}, "", "bad value \"0\" for --scale"},
                      BadInput{{"--frames"}, "", "--frames needs a value"},
                      BadInput{{"--bogus"}, "", "unknown option --bogus"},
                      BadInput{{"--record", "ROOT.txt"}, "", "--record keeps what the mouse does in the window"},
                      BadInput{{"--script", "/nonexistent/script"}, "", "cannot read the script /nonexistent/script"},
                      BadInput{{"--root", "/"}, "", "--root /: the machine's own root / cannot be a simulation root"},
                      BadInput{{"--root", "/nonexistent/dir/root"},
                               "",
                               "--root /nonexistent/dir/root: the folder /nonexistent/dir it goes in does not exist"},
                      BadInput{{"--root", "--quiet"}, "", "--root takes a folder, not \"--quiet\""}));

// --reset with no --root has no kept root to seed again, so it is refused with the same status 2
// as other bad input.
TEST(SimRefusesReset, WithoutAKeptRoot) {
  const SimOutcome outcome = runSim({"--headless", "--reset"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("inarow-sim: --reset seeds a kept root again: name it with --root"), std::string::npos)
      << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    ScriptLines, SimRefuses,
    ::testing::Values(
        BadInput{{}, "tap 10\n", "script on standard input: line 1: expected \"tap X Y\""},
        BadInput{{}, "# a comment\n\n  jump 1 2\n", "script on standard input: line 3: unknown action \"jump\""},
        // Bytes a terminal would obey (clear the screen, set the title) are shown escaped.
        BadInput{{},
                 "\x1b]0;title\x07\x1b[2Jjump\xc2\x9b 1 2\n",
                 "script on standard input: line 1: unknown action \"\\x1b]0;title\\x07\\x1b[2Jjump\\xc2\\x9b\""},
        BadInput{{}, "press 1x 2\n", "script on standard input: line 1: \"1x\" is not a whole number"},
        BadInput{{}, "tap 10 20\nrelease 5\n", "script on standard input: line 2: expected \"release [X Y]\""},
        BadInput{{}, "wait -5\n", "script on standard input: line 1: wait takes 0 to 600000 milliseconds"},
        BadInput{{}, "frame now\n", "script on standard input: line 1: expected \"frame\""},
        BadInput{{},
                 "tap 1 1\noptions --rot90 1\n",
                 "script on standard input: line 2: options come before every other line"},
        BadInput{{},
                 "options --frames out\n",
                 "script on standard input: line 1: options: --frames is not one a recording carries"},
        BadInput{{}, "options --rot90 7\n", "script on standard input: line 1: bad value \"7\" for --rot90"},
        BadInput{{}, "expect picture.bmp\n", "script on standard input: line 1: expected \"expect PICTURE.png\""},
        BadInput{{}, "screenshot\n", "script on standard input: line 1: expected \"screenshot PICTURE.png\""},
        BadInput{{}, "move 10 10\n", "script on standard input: line 1: move with the pen up (press first)"},
        BadInput{{}, "tap 1 1\nrelease\n", "script on standard input: line 2: release with the pen up (press first)"},
        BadInput{{}, "press 1 1\ntap 2 2\n", "script on standard input: line 2: tap with the pen down (release first)"},
        BadInput{{},
                 "coords sideways\n",
                 "script on standard input: line 1: expected \"coords virtual\" or \"coords panel\""},
        BadInput{
            {}, "tap 400 10\n", "script on standard input: line 1: (400, 10) is outside the 400 x 256 virtual screen"},
        BadInput{{},
                 "tap 10 10\ncoords panel\ntap 100 300\n",
                 "script on standard input: line 3: (100, 300) is outside the 480 x 272 panel"},
        // The panel as seen is 320 x 240 when a 240 x 320 panel is held a quarter turn.
        BadInput{{"--panel", "240x320", "--rot90", "1"},
                 "coords panel\ntap 300 10\ntap 10 300\n",
                 "script on standard input: line 3: (10, 300) is outside the 320 x 240 panel"}));

// A board argument list and the warning it should cause.
struct WarningCase {
  std::vector<std::string> board;
  std::string warning;  // expected after "inarow-sim: warning: "; none when empty
};

// Prints the board arguments so a failing case can be told apart.
void PrintTo(const WarningCase& c, std::ostream* out) {
  for (const std::string& argument : c.board) *out << argument << ' ';
}

class SimWarns : public ::testing::TestWithParam<WarningCase> {};

// Board arguments that the game refuses or that leave a game nobody wins are run, with a warning.
TEST_P(SimWarns, AboutBoardArgumentsTheGameCannotPlay) {
  // The "--" ends the options, so the board values that follow, even "0" or "six", are read as
  // board arguments.
  std::vector<std::string> arguments = {"--headless", "--quiet", "--"};
  arguments.insert(arguments.end(), GetParam().board.begin(), GetParam().board.end());
  const SimOutcome outcome = runSim(arguments);
  // A warning never stops the run: every case expects status 0.
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // An empty warning means stderr may not contain "warning" anywhere; the full 7 6 4 1 board and
  // an empty board are both expected to run quietly.
  if (GetParam().warning.empty())
    EXPECT_EQ(outcome.err.find("warning"), std::string::npos) << outcome.err;
  else
    EXPECT_NE(outcome.err.find("inarow-sim: warning: " + GetParam().warning), std::string::npos) << outcome.err;
}

// In the last case, 4 in a line cannot fit on a 3 x 3 board, so the game would run but nobody
// could win.
INSTANTIATE_TEST_SUITE_P(
    Board, SimWarns,
    ::testing::Values(WarningCase{{"7", "6", "4", "1"}, ""}, WarningCase{{}, ""},
                      WarningCase{{"7", "6", "4"},
                                  "the game takes four board numbers (across, down, to win, gravity), not 3"},
                      WarningCase{{"7", "six", "4", "1"}, "\"six\" is not a whole number: the game reads it as 0"},
                      WarningCase{{"0", "6", "4", "1"}, "a board of 0 x 6 has no cells"},
                      WarningCase{{"7", "6", "0", "1"}, "0 in a line cannot be made on 7 x 6"},
                      WarningCase{{"3", "3", "4", "0"}, "4 in a line cannot be made on 3 x 3"}));

// Without a display, --window gives up and the default falls back to the headless mode.
TEST(SimDisplay, MissingDisplay) {
  TempFolder folder;
  // These variable names go to runSim with each run here.
  const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"};
  const SimOutcome insisted = runSim({"--window", "--root", folder.file("root")}, "", noDisplay);
  // Status 3 sets a display failure apart from the status 2 of refused input.
  EXPECT_EQ(insisted.status, 3);
  EXPECT_NE(insisted.err.find("inarow-sim: no display can be opened"), std::string::npos) << insisted.err;
  // The message may not name XDG_RUNTIME_DIR even though it is one of the variables listed.
  EXPECT_EQ(insisted.err.find("XDG_RUNTIME_DIR"), std::string::npos) << insisted.err;

  // With neither --window nor --headless given, the run still succeeds, says it runs headless and
  // writes its first frame as frame-0001.png.
  const SimOutcome fellBack = runSim({"--frames", folder.file("frames")}, "", noDisplay);
  EXPECT_EQ(fellBack.status, 0) << fellBack.err;
  EXPECT_NE(fellBack.err.find("running headless"), std::string::npos) << fellBack.err;
  EXPECT_TRUE(fileExists(folder.file("frames/frame-0001.png")));
}

// scripts/run checks its numbers before it installs or builds anything.
TEST(RunScript, HelpAndWrongNumbersPlayNothing) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string said;
  };
  // The "--web" case shows that the count of board numbers leaves options out: "7 6" is still 2.
  for (const Case& c : {Case{{"--help"}, 0, "Usage: scripts/run [ACROSS DOWN TO_WIN GRAVITY]"},
                        Case{{"7", "6"}, 2, "run: the game takes four numbers or none, not 2"},
                        Case{{"--web", "7", "6"}, 2, "run: the game takes four numbers or none, not 2"},
                        Case{{"7", "6", "four", "1"}, 2, "run: \"four\" is not a whole number"}}) {
    TempFolder folder;
    ChildSpec spec;
    spec.program = sourceDir() + "/scripts/run";
    spec.arguments = c.arguments;
    // Output and errors go to one file, so the expected words are found on whichever stream the
    // script uses.
    spec.output = folder.file("out");
    spec.errors = folder.file("out");
    ChildProcess run;
    std::string error;
    // ASSERT stops the loop at the first case that cannot start or does not end within 10 s.
    ASSERT_TRUE(run.start(spec, error)) << error;
    ASSERT_TRUE(run.awaitEnd(10000));
    // c.arguments[0] identifies the case; every case here has at least one argument.
    EXPECT_EQ(run.status(), c.status) << c.arguments[0];
    EXPECT_NE(readFileBytes(folder.file("out")).find(c.said), std::string::npos) << readFileBytes(folder.file("out"));
  }
}

// A recording replays as it was made: its comments stay one line each whatever bytes the command
// line and the path hold, and a board argument that its options line cannot carry is refused.
TEST(SimRecording, HeaderKeepsItsLinesWhateverTheCommandLineHolds) {
  TempFolder folder;
  // The file name holds a newline, a script line and terminal escape bytes, and it appears again
  // in the command-line text passed to open.
  const std::string path = folder.file("rec\ntap 1 1\x1b[2J.txt");
  SimOptions options;
  options.boardArguments = {"7", "6", "4", "1"};
  PenRecorder recorder;
  std::string error;
  // The command-line text also holds a carriage return and a newline followed by "tap 2 2";
  // neither may become a line of its own in the recording.
  ASSERT_TRUE(recorder.open(path, " --record " + path + " --theme a\rtap 2 2\n 7 6 4 1",
                            recordedOptionsLine(options, false, false), error))
      << error;
  ASSERT_TRUE(recorder.finish(true, error)) << error;
  std::vector<ScriptAction> actions;
  // The whole recording is parsed back as a script, so any comment line broken by those bytes
  // would turn up as an action.
  ASSERT_TRUE(parseScript(readFileBytes(path), actions, error)) << error << "\n" << readFileBytes(path);
  ASSERT_FALSE(actions.empty());
  EXPECT_EQ(actions.front().step, ScriptStep::Options);
  // The options line is the first action, and its last word is the last board argument, the
  // gravity "1".
  EXPECT_EQ(actions.front().words.back(), "1");
  // A Tap anywhere would mean "tap 1 1" or "tap 2 2" escaped from a comment; the recording holds
  // no taps of its own.
  for (const ScriptAction& action : actions)
    EXPECT_NE(action.step, ScriptStep::Tap) << "a tap came out of the comments, line " << action.line;
  // A finished recording ends with an Exit action.
  EXPECT_EQ(actions.back().step, ScriptStep::Exit);

  // Each first board value holds something the options line cannot carry: a newline with a script
  // line, a trailing space, nothing at all, a '#' or a DEL byte.
  for (const char* board : {"3\ntap 1 1", "3 ", "", "3#", "3\x7f"}) {
    const SimOutcome refused = runSim({"--record", folder.file("r.txt"), board, "3", "3", "0"});
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("cannot be kept in a recording"), std::string::npos) << refused.err;
    // The refusal comes before the recording file is made.
    EXPECT_FALSE(fileExists(folder.file("r.txt")));
  }
}

}  // namespace
