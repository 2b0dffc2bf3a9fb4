// The game as a player meets it: the real executable on a simulated panel, played with scripted
// pen actions, checked by its exit status, its log and the page it presents.
#include "game_run.h"

#include <gtest/gtest.h>

namespace {

// Centres of the mark areas of the default 3 x 3 layout (cells 124 x 85 virtual pixels).
int centreX3(int column) { return 61 + 124 * column; }
int centreY3(int row) { return 42 + 85 * row; }

// Inside the exit picture, (376, 232) to (398, 254) on the default virtual screen.
constexpr int exitX = 387;
constexpr int exitY = 243;

GameSetup game(std::vector<std::string> arguments) {
  GameSetup setup;
  setup.arguments = std::move(arguments);
  return setup;
}

TEST(GameStart, WithoutArgumentsPlaysThreeByThree) {
  GameRun run(game({}));
  ASSERT_TRUE(run.start());
  EXPECT_EQ(run.log(), "### Wrong parameters: Rows Cols NeededToWin Gravity, got 1\n");
  EXPECT_TRUE(run.matchesGolden("empty_3x3"));
  run.tap(centreX3(2), centreY3(2));  // the bottom-right cell exists: a 3 x 3 board
  run.tap(exitX, exitY, false);
  EXPECT_EQ(run.waitForExit(), 0);
}

TEST(GameStart, FiveArgumentsAreIgnored) {
  GameRun run(game({"7", "6", "4", "1", "9"}));
  ASSERT_TRUE(run.start());
  EXPECT_EQ(run.log(), "### Wrong parameters: Rows Cols NeededToWin Gravity, got 6\n");
  EXPECT_TRUE(run.matchesGolden("empty_3x3"));
}

TEST(GameStart, BoardWithoutCellsFallsBackToThreeByThree) {
  GameRun run(game({"0", "4", "3", "0"}));
  ASSERT_TRUE(run.start());
  EXPECT_EQ(run.log(), "### Wrong parameters: a board of 0 x 4 cells has no cells, playing 3 x 3.\n");
  EXPECT_TRUE(run.matchesGolden("empty_3x3"));
}

TEST(GameStart, BoardTooLargeForTheScreenFallsBackToThreeByThree) {
  GameRun run(game({"500", "4", "3", "0"}));
  ASSERT_TRUE(run.start());
  EXPECT_EQ(run.log(), "### Wrong parameters: a board of 500 x 4 cells does not fit on the screen, playing 3 x 3.\n");
  EXPECT_TRUE(run.matchesGolden("empty_3x3"));
}

TEST(GameStart, ExitPictureLeavingNoRoomEndsTheGame) {
  GameSetup setup = game({});
  setup.environment = "E_EXIT.w: 396\n";
  GameRun run(setup);
  run.start(false);
  EXPECT_EQ(run.waitForExit(), -1);
  EXPECT_NE(run.log().find("No room for the board beside a 396 pixels wide exit picture!"), std::string::npos);
}

TEST(GameStart, MissingExitPictureEndsWithMinusOne) {
  GameSetup setup = game({"3", "3", "3", "0"});
  setup.missingPictures = {"exit.bmp"};
  GameRun run(setup);
  run.start(false);
  EXPECT_EQ(run.waitForExit(), -1);
  const std::string log = run.log();
  EXPECT_NE(log.find("### exit-img broken!\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("x-img broken!"), std::string::npos) << log;
  EXPECT_EQ(log.find("o-img broken!"), std::string::npos) << log;
}

TEST(GameStart, MissingFramebufferEndsWithZero) {
  GameSetup setup = game({"3", "3", "3", "0"});
  setup.withFramebuffer = false;
  GameRun run(setup);
  run.start(false);
  EXPECT_EQ(run.waitForExit(), 0);
}

TEST(GameStart, MissingTouchScreenEndsWithZero) {
  GameSetup setup = game({"3", "3", "3", "0"});
  setup.withTouch = false;
  GameRun run(setup);
  run.start(false);
  EXPECT_EQ(run.waitForExit(), 0);
  EXPECT_NE(run.log().find("### Error opening ts!\n"), std::string::npos);
}

TEST(GamePlay, ThreeByThreeMidGame) {
  GameRun run(game({"3", "3", "3", "0"}));
  ASSERT_TRUE(run.start());
  run.tap(centreX3(1), centreY3(1));    // X in the centre
  run.tap(centreX3(0), centreY3(0));    // O top left
  run.tap(centreX3(2), centreY3(0));    // X top right
  run.press(centreX3(0), centreY3(2));  // O's preview bottom left, pen still down
  ASSERT_TRUE(run.waitForFrame());
  EXPECT_TRUE(run.matchesGolden("midgame_3x3"));
}

TEST(GamePlay, DiagonalWinDimsTheBoardThenRestartsWithO) {
  GameRun run(game({"3", "3", "3", "0"}));
  ASSERT_TRUE(run.start());
  run.tap(centreX3(0), centreY3(0));  // X
  run.tap(centreX3(1), centreY3(0));  // O
  run.tap(centreX3(1), centreY3(1));  // X
  run.tap(centreX3(2), centreY3(0));  // O
  run.tap(centreX3(2), centreY3(2));  // X wins on the diagonal
  EXPECT_TRUE(run.matchesGolden("won_3x3"));
  run.press(centreX3(0), centreY3(2));  // pressing changes nothing while the game is over
  run.settle();
  EXPECT_TRUE(run.matchesGolden("won_3x3"));
  run.release(centreX3(0), centreY3(2));  // the release starts a new game, O to move
  ASSERT_TRUE(run.waitForFrame());
  EXPECT_TRUE(run.matchesGolden("restarted_3x3"));
}

TEST(GamePlay, GravityGameWonOnSevenBySix) {
  GameRun run(game({"7", "6", "4", "1"}));
  ASSERT_TRUE(run.start());
  EXPECT_EQ(run.log(), "");
  // Columns are 53 virtual pixels wide; anywhere in a column's span drops the mark.
  auto column = [](int c) { return 26 + 53 * c; };
  for (int turn = 0; turn < 3; ++turn) {
    run.tap(column(turn), 10);   // X along the bottom row, tapped at the top
    run.tap(column(turn), 250);  // O on top of it, tapped below the board
  }
  run.tap(column(3), 120);  // X completes four in the bottom row
  EXPECT_TRUE(run.matchesGolden("won_7x6"));
}

TEST(GameExit, TapOnTheExitPictureEndsTheGame) {
  GameRun run(game({"3", "3", "3", "0"}));
  ASSERT_TRUE(run.start());
  run.press(exitX, exitY);
  run.release(exitX, exitY);
  EXPECT_EQ(run.waitForExit(), 0);
}

TEST(GameExit, ReleaseOutsideTheExitPictureDoesNotEnd) {
  GameRun run(game({"3", "3", "3", "0"}));
  ASSERT_TRUE(run.start());
  run.press(exitX, exitY);
  run.release(exitX - 30, exitY);
  EXPECT_EQ(run.waitForExit(1000), -1000);
  run.press(exitX - 30, exitY);  // a press outside and a release inside ends it
  run.release(exitX, exitY);
  EXPECT_EQ(run.waitForExit(), 0);
}

TEST(GameExit, BurstEndingInAPressDoesNotEnd) {
  GameRun run(game({"3", "3", "3", "0"}));
  ASSERT_TRUE(run.start());
  // One write: the game works off all three before it runs idle.
  run.send(run.pressRecords(exitX, exitY) + run.releaseRecords(exitX, exitY) + run.pressRecords(exitX, exitY));
  EXPECT_EQ(run.waitForExit(1000), -1000);
  run.release(exitX, exitY);
  EXPECT_EQ(run.waitForExit(), 0);
}

TEST(GameRotation, PortraitPanelWithTheQuarterTurn) {
  GameSetup setup = game({"3", "3", "3", "0"});
  setup.panel.width = 240;
  setup.panel.height = 320;
  setup.driver = SimTouchDriver::Event;
  GameRun run(setup);
  ASSERT_TRUE(run.start());
  run.tap(centreX3(0), centreY3(0));
  run.tap(centreX3(2), centreY3(2));  // the far cell is reachable through the calibration
  EXPECT_TRUE(run.matchesGolden("portrait_3x3"));
  run.tap(exitX, exitY, false);
  EXPECT_EQ(run.waitForExit(), 0);
}

TEST(GameRotation, HalfTurnStillHitsTheExitPicture) {
  GameSetup setup = game({"3", "3", "3", "0"});
  setup.rotate180 = true;
  GameRun run(setup);
  ASSERT_TRUE(run.start());
  run.tap(centreX3(0), centreY3(0));
  EXPECT_TRUE(run.matchesGolden("halfturn_3x3"));
  run.tap(exitX, exitY, false);
  EXPECT_EQ(run.waitForExit(), 0);
}

}  // namespace
