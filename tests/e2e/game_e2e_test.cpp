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
  mkdir(folder_.file("theme").c_str(), 0755);
  folder_.write("theme/environment.txt", "E_EXIT.w: 396\n");
  const SimOutcome outcome = play({}, "", {"--theme", folder_.file("theme")});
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
  // X in the centre, O top left, X top right, O's preview bottom left with the pen still down.
  const SimOutcome outcome = play({"3", "3", "3", "0"}, tapCell(1, 1) + tapCell(0, 0) + tapCell(2, 0) + "press" +
                                                            at(centreX3(0), centreY3(2)) + "frame\n");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(matchesGolden(last(), "midgame_3x3"));
}

TEST_F(GameTest, DiagonalWinDimsTheBoardThenRestartsWithO) {
  const std::string won = tapCell(0, 0) + tapCell(1, 0) + tapCell(1, 1) + tapCell(2, 0) + tapCell(2, 2);
  // Pressing changes nothing while the game is over; the release starts a new game, O to move.
  const std::string restart =
      "press" + at(centreX3(0), centreY3(2)) + "wait 400\nrelease" + at(centreX3(0), centreY3(2)) + "frame\n";
  const SimOutcome outcome = play({"3", "3", "3", "0"}, won + restart);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  int count = 0;
  EXPECT_TRUE(matchesGolden(last(&count), "restarted_3x3"));
  EXPECT_EQ(count, 7) << "one frame for the start, each mark and the restart";
  EXPECT_TRUE(matchesGolden(frame(6), "won_3x3"));
}

TEST_F(GameTest, GravityGameWonOnSevenBySix) {
  // Columns are 53 virtual pixels wide; anywhere in a column's span drops the mark.
  auto column = [](int c) { return 26 + 53 * c; };
  std::string script;
  for (int turn = 0; turn < 3; ++turn)
    script += tap(column(turn), 10) + tap(column(turn), 250);  // X along the bottom row, O on top
  script += tap(column(3), 120);                               // X completes four in the bottom row
  const SimOutcome outcome = play({"7", "6", "4", "1"}, script);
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

TEST_F(GameTest, PortraitPanelWithTheQuarterTurn) {
  // The far cell is reachable through the event driver's calibration.
  const SimOutcome outcome =
      play({"3", "3", "3", "0"}, tapCell(0, 0) + tapCell(2, 2) + tapExit, {"--panel", "240x320", "--driver", "event"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  SimView portrait;
  portrait.panelWidth = 240;
  portrait.panelHeight = 320;
  portrait.rotate90 = true;
  EXPECT_TRUE(matchesGolden(last(), "portrait_3x3", portrait));
}

TEST_F(GameTest, HalfTurnStillHitsTheExitPicture) {
  const SimOutcome outcome = play({"3", "3", "3", "0"}, tapCell(0, 0) + tapExit, {"--rot180", "1"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  SimView halfTurn;
  halfTurn.rotate180 = true;
  EXPECT_TRUE(matchesGolden(last(), "halfturn_3x3", halfTurn));
}

}  // namespace
