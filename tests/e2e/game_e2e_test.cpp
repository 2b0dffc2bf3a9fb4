// The game as a player meets it: the real executable on a simulated panel, played through the
// simulator with scripts of pen actions, checked by its exit status, its log and the frames it
// presents against golden pictures.
#include "sim_process.h"

#include "sim_root.h"
#include "sim_root_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Centres of the mark areas of the default 3 x 3 layout (cells 124 x 85 virtual pixels).
int centreX3(int column) { return 61 + 124 * column; }
int centreY3(int row) { return 42 + 85 * row; }

// Inside the exit picture, (376, 232) to (398, 254) on the default virtual screen.
constexpr int exitX = 387;
constexpr int exitY = 243;

std::string at(int x, int y) { return " " + std::to_string(x) + " " + std::to_string(y) + "\n"; }
std::string tap(int x, int y) { return "tap" + at(x, y) + "frame\n"; }
std::string tapCell(int column, int row) { return tap(centreX3(column), centreY3(row)); }
const std::string tapExit = "tap" + at(exitX, exitY) + "exit\n";

// A script of tests/e2e/scripts, named after the golden picture it ends on; the browser tests
// play the same files.
std::string sharedScript(const std::string& name) {
  return readFileBytes(sourceDir() + "/tests/e2e/scripts/" + name + ".txt");
}

// One run of the game through the simulator in a kept root of its own.
class GameTest : public ::testing::Test {
 protected:
  SimOutcome play(const std::vector<std::string>& board, const std::string& script,
                  const std::vector<std::string>& options = {}) {
    folder_.write("script.txt", script);
    std::vector<std::string> arguments = {"--headless", "--root",   folder_.file("root"),      "--frames",
                                          frames(),     "--script", folder_.file("script.txt")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("--");
    arguments.insert(arguments.end(), board.begin(), board.end());
    return runSim(arguments);
  }

  std::string frames() const { return folder_.file("frames"); }
  RgbImage frame(int number) const { return pictureFile(frames() + "/" + frameName(number)); }
  RgbImage last(int* number = nullptr) const { return lastFrame(frames(), number); }
  std::string log() const { return readFileBytes(SimRootFolder::dataFolderOf(folder_.file("root")) + "Debug.log"); }

  // A game executable that removes a device of the root before it starts the real game.
  std::string gameWithout(const std::string& device) {
    const std::string path = folder_.file("game.sh");
    folder_.write("game.sh",
                  "#!/bin/sh\nrm -f \"$INAROW_ROOT" + device + "\"\nexec " INAROW_GAME_EXECUTABLE " \"$@\"\n");
    chmod(path.c_str(), 0755);
    return path;
  }

  // The options that play with a theme holding only this environment.txt.
  std::vector<std::string> withEnvironment(const std::string& settings) {
    mkdir(folder_.file("theme").c_str(), 0755);
    folder_.write("theme/environment.txt", settings);
    return {"--theme", folder_.file("theme")};
  }

  TempFolder folder_;
};

struct StartCase {
  std::vector<std::string> board;
  const char* log;
};

void PrintTo(const StartCase& c, std::ostream* out) {
  for (const std::string& argument : c.board) *out << argument << ' ';
}

class GameStart : public GameTest, public ::testing::WithParamInterface<StartCase> {};

// Every way of giving no playable board ends in the empty 3 x 3 game, whose far cell exists.
TEST_P(GameStart, FallsBackToThreeByThree) {
  const SimOutcome outcome = play(GetParam().board, tapCell(2, 2) + tapExit);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(log(), GetParam().log);
  EXPECT_TRUE(matchesGolden(frame(1), "empty_3x3"));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, GameStart,
    ::testing::Values(
        StartCase{{}, "### Wrong parameters: Rows Cols NeededToWin Gravity, got 1\n"},
        StartCase{{"7", "6", "4", "1", "9"}, "### Wrong parameters: Rows Cols NeededToWin Gravity, got 6\n"},
        StartCase{{"0", "4", "3", "0"}, "### Wrong parameters: a board of 0 x 4 cells has no cells, playing 3 x 3.\n"},
        StartCase{{"500", "4", "3", "0"},
                  "### Wrong parameters: a board of 500 x 4 cells does not fit on the screen, playing 3 x 3.\n"}));

TEST_F(GameTest, ExitPictureLeavingNoRoomEndsTheGame) {
  const SimOutcome outcome = play({}, "", withEnvironment("E_EXIT.w: 396\n"));
  EXPECT_EQ(outcome.status, 255);
  EXPECT_NE(log().find("No room for the board beside a 396 pixels wide exit picture!"), std::string::npos) << log();
}

TEST_F(GameTest, MissingExitPictureEndsWithMinusOne) {
  mkdir(folder_.file("assets").c_str(), 0755);
  for (const char* picture : {"x.bmp", "o.bmp"})
    folder_.write(std::string("assets/") + picture, readFileBytes(sourceDir() + "/assets/" + picture));
  const SimOutcome outcome = play({"3", "3", "3", "0"}, "", {"--assets", folder_.file("assets")});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_NE(log().find("### exit-img broken!\n"), std::string::npos) << log();
  EXPECT_EQ(log().find("x-img broken!"), std::string::npos) << log();
  EXPECT_EQ(log().find("o-img broken!"), std::string::npos) << log();
}

// The game ends with 0; the simulator, whose run showed nothing, reports a failure.
TEST_F(GameTest, MissingFramebufferEndsWithZeroAndNoLog) {
  const SimOutcome outcome = play({"3", "3", "3", "0"}, "", {"--game", gameWithout("/dev/fb")});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("the game ended with status 0 before it showed a frame"), std::string::npos)
      << outcome.err;
  EXPECT_EQ(log(), "");
}

TEST_F(GameTest, MissingTouchScreenEndsWithZero) {
  const SimOutcome outcome = play({"3", "3", "3", "0"}, "", {"--game", gameWithout("/dev/ts")});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("the game ended with status 0 before it showed a frame"), std::string::npos)
      << outcome.err;
  EXPECT_NE(log().find("### Error opening ts!\n"), std::string::npos) << log();
}

TEST_F(GameTest, ThreeByThreeMidGame) {
  const SimOutcome outcome = play({"3", "3", "3", "0"}, sharedScript("midgame_3x3"));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(matchesGolden(last(), "midgame_3x3"));
}

TEST_F(GameTest, DiagonalWinDimsTheBoardThenRestartsWithO) {
  const SimOutcome outcome = play({"3", "3", "3", "0"}, sharedScript("won_3x3") + sharedScript("restarted_3x3"));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  int count = 0;
  EXPECT_TRUE(matchesGolden(last(&count), "restarted_3x3"));
  EXPECT_EQ(count, 7) << "one frame for the start, each mark and the restart";
  EXPECT_TRUE(matchesGolden(frame(6), "won_3x3"));
}

TEST_F(GameTest, XPreviewFollowsThePenAtHalfSize) {
  const SimOutcome outcome = play({"3", "3", "3", "0"}, sharedScript("xpreview_3x3"));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  int count = 0;
  EXPECT_TRUE(matchesGolden(last(&count), "xpreview_3x3"));
  EXPECT_EQ(count, 5) << "one frame for the start, each mark and each place of the preview";
}

TEST_F(GameTest, OWinsAndXsMarksShrink) {
  const SimOutcome outcome = play({"3", "3", "3", "0"}, sharedScript("owins_3x3"));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(matchesGolden(last(), "owins_3x3"));
}

TEST_F(GameTest, GravityGameWonOnSevenBySix) {
  const SimOutcome outcome = play({"7", "6", "4", "1"}, sharedScript("won_7x6"));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(log(), "");
  EXPECT_TRUE(matchesGolden(last(), "won_7x6"));
}

struct ExitCase {
  const char* name;
  std::string script;  // ends the game with "exit", or fails: the game must not end before
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

class GameExit : public GameTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(GameExit, EndsOnlyWithAReleaseOnTheExitPicture) {
  const SimOutcome outcome = play({"3", "3", "3", "0"}, GetParam().script);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err.find("before its end"), std::string::npos) << outcome.err;
}

const std::string pressExit = "press" + at(exitX, exitY);
const std::string releaseExit = "release" + at(exitX, exitY);

INSTANTIATE_TEST_SUITE_P(Pen, GameExit,
                         ::testing::Values(ExitCase{"PressAndReleaseOnIt", pressExit + releaseExit + "exit\n"},
                                           // A release outside does not end; a press outside and a release inside does.
                                           ExitCase{"ReleaseOutside", pressExit + "release" + at(exitX - 30, exitY) +
                                                                          "wait 1000\npress" + at(exitX - 30, exitY) +
                                                                          releaseExit + "exit\n"},
                                           // One burst that ends with the pen down: the game works off all three first.
                                           ExitCase{"BurstEndingInAPress", pressExit + releaseExit + pressExit +
                                                                               "wait 1000\n" + releaseExit + "exit\n"}),
                         [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

// Pictures of size 0 are laid out as the settings say: the board takes the whole width but the 4
// pixels of the column beside it, and the exit picture is the one point (398, 254).
TEST_F(GameTest, ZeroPictureSizesLeaveTheBoardTheWholeWidth) {
  const SimOutcome outcome = play({"3", "3", "3", "0"}, tap(65, 42) + "tap" + at(398, 254) + "exit\n",
                                  withEnvironment("E_EXIT.w: 0\nE_EXIT.h: 0\nE_X.w: abc\nE_O.h: 0\n"));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(log(),
            "### exit.bmp: picture is 22x22, settings say 0x0; drawn at its own size.\n"
            "### x.bmp: picture is 100x100, settings say 0x100; drawn at its own size.\n"
            "### o.bmp: picture is 100x100, settings say 100x0; drawn at its own size.\n");
  EXPECT_TRUE(matchesGolden(frame(2), "zero_pictures_3x3"));
}

// A virtual screen of a few pixels: a tap hits the one virtual pixel of a cell's mark area.
TEST_F(GameTest, TinyVirtualScreenIsPlayed) {
  const SimOutcome outcome =
      play({"3", "3", "3", "0"}, tap(1, 1) + tap(4, 4) + tap(7, 7) + "tap" + at(12, 6) + "exit\n",
           withEnvironment("E_VIRTUALSCREEN.width: 15\nE_VIRTUALSCREEN.height: 9\nE_EXIT.w: 2\nE_EXIT.h: 2\n"));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(log(), "### exit.bmp: picture is 22x22, settings say 2x2; drawn at its own size.\n");
  EXPECT_TRUE(matchesGolden(frame(4), "tiny_virtual_3x3"));
}

// The largest virtual screen, turned a half turn: the grid lines, a twentieth of a cell wide in
// panel pixels, cover the board; the taps are given in panel pixels.
TEST_F(GameTest, LargestVirtualScreenIsPlayedTurnedAHalfTurn) {
  std::vector<std::string> options = withEnvironment(
      "E_VIRTUALSCREEN.width: 2147483647\nE_VIRTUALSCREEN.height: 2147483647\n"
      "E_EXIT.w: 429496729\nE_EXIT.h: 429496729\n");
  options.insert(options.end(), {"--rot180", "1"});
  const SimOutcome outcome =
      play({"3", "3", "3", "0"},
           "coords panel\n" + tap(64, 45) + tap(192, 136) + tap(320, 226) + "tap" + at(432, 245) + "exit\n", options);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(log(), "### exit.bmp: picture is 22x22, settings say 429496729x429496729; drawn at its own size.\n");
  SimView halfTurn;
  halfTurn.rotate180 = true;
  EXPECT_TRUE(matchesGolden(frame(4), "largest_virtual_3x3", halfTurn));
}

// The same screen turned both ways on a portrait panel, with gravity and the calibrated event
// driver: two marks, a preview dragged to the far corner and lifted there, then the exit.
TEST_F(GameTest, LargestVirtualScreenIsPlayedOnAPortraitPanel) {
  std::vector<std::string> options = withEnvironment(
      "E_VIRTUALSCREEN.width: 2147483647\nE_VIRTUALSCREEN.height: 2147483647\n"
      "E_EXIT.w: 429496729\nE_EXIT.h: 429496729\n");
  options.insert(options.end(), {"--panel", "240x320", "--driver", "event", "--rot180", "1"});
  const SimOutcome outcome =
      play({"7", "6", "4", "1"},
           "coords panel\n" + tap(30, 30) + tap(120, 160) + "press" + at(200, 100) + "frame\nmove" + at(0, 0) +
               "frame\nrelease" + at(250, 239) + "frame\ntap" + at(290, 215) + "exit\n",
           options);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(log(), "### exit.bmp: picture is 22x22, settings say 429496729x429496729; drawn at its own size.\n");
  int count = 0;
  last(&count);
  EXPECT_EQ(count, 6) << "one frame for the start, each mark, and each place of the preview";
}

TEST_F(GameTest, VirtualScreenWithNoRoomForCellsEndsTheGame) {
  const SimOutcome outcome = play({}, "", withEnvironment("E_VIRTUALSCREEN.width: 1\nE_VIRTUALSCREEN.height: 1\n"));
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(log(),
            "### Wrong parameters: Rows Cols NeededToWin Gravity, got 1\n"
            "### Wrong parameters: a board of 3 x 3 cells does not fit on the screen, playing 3 x 3.\n"
            "### No room for the board on a virtual screen of 1 x 1!\n");
}

TEST_F(GameTest, PortraitPanelWithTheQuarterTurn) {
  // The far cell is reachable through the event driver's calibration.
  const SimOutcome outcome =
      play({"3", "3", "3", "0"}, sharedScript("portrait_3x3"), {"--panel", "240x320", "--driver", "event"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  SimView portrait;
  portrait.panelWidth = 240;
  portrait.panelHeight = 320;
  portrait.rotate90 = true;
  EXPECT_TRUE(matchesGolden(last(), "portrait_3x3", portrait));
}

TEST_F(GameTest, HalfTurnStillHitsTheExitPicture) {
  const SimOutcome outcome = play({"3", "3", "3", "0"}, sharedScript("halfturn_3x3"), {"--rot180", "1"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  SimView halfTurn;
  halfTurn.rotate180 = true;
  EXPECT_TRUE(matchesGolden(last(), "halfturn_3x3", halfTurn));
}

}  // namespace
