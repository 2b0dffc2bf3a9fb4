#include "game/startup.h"

#include "display/framebuffer.h"
#include "game/board.h"
#include "config/catalogue.h"
#include "config/properties.h"
#include "game/layout.h"
#include "input/touch.h"
#include "sim_root.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct ArgumentCase {
  std::vector<std::string> arguments;
  int across;
  int down;
  int needed;
  bool gravity;
};

TEST(ArgumentsTest, ConversionsOfTheFourNumbers) {
  const ArgumentCase cases[] = {
      {{"7", "6", "4", "1"}, 7, 6, 4, true},
      {{"4x", "5", "3", "0"}, 4, 5, 3, false},
      {{"3", "3", "3", "-1"}, 3, 3, 3, false},
      {{"3", "3", "3", "abc"}, 3, 3, 3, false},
      {{"3", "3", "3", "7"}, 3, 3, 3, true},
      {{"3", "3", "0", "0"}, 3, 3, 0, false},
      // Beyond the range of the 32-bit device's long, read as it reads them on every build.
      {{"4", "3", "4294967299", "4294967296"}, 4, 3, INT_MAX, true},
      {{"4", "3", "-4294967299", "-4294967296"}, 4, 3, INT_MIN, false},
  };
  SimRoot sim;
  for (const ArgumentCase& test : cases) {
    std::vector<char*> argv{const_cast<char*>("inarow")};
    for (const std::string& argument : test.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    parseArguments(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(cellsAcross, test.across) << test.arguments[0];
    EXPECT_EQ(cellsDown, test.down) << test.arguments[1];
    EXPECT_EQ(neededToWin, test.needed) << test.arguments[2];
    EXPECT_EQ(gravity, test.gravity) << test.arguments[3];
  }
  EXPECT_EQ(sim.log(), "");
}

struct TapCase {
  bool quarterTurn;
  bool halfTurn;
  unsigned xres;
  unsigned yres;
  int x;
  int y;
  int tapX;
  int tapY;
};

TEST(TapMappingTest, SamplesToTheVirtualScreen) {
  const TapCase cases[] = {
      {true, false, 240, 320, 120, 160, 150, 171}, {true, false, 240, 320, 319, 239, 399, 255},
      {false, true, 480, 272, 0, 0, 399, 255},     {false, false, 480, 272, 479, 271, 399, 255},
      {false, false, 480, 272, 0, 0, 0, 0},
  };
  virtualWidth = 400;
  virtualHeight = 256;
  for (const TapCase& test : cases) {
    rotate90 = test.quarterTurn;
    rotate180 = test.halfTurn;
    fbVarInfo.xres = test.xres;
    fbVarInfo.yres = test.yres;
    touchSample.x = static_cast<int16_t>(test.x);
    touchSample.y = static_cast<int16_t>(test.y);
    mapTapToVirtual();
    EXPECT_EQ(tapX, test.tapX) << test.x << "," << test.y;
    EXPECT_EQ(tapY, test.tapY) << test.x << "," << test.y;
  }
  rotate90 = false;
  rotate180 = false;
}

TEST(ProcessSampleTest, PressureAndTheExitRectangle) {
  virtualWidth = 400;
  virtualHeight = 256;
  fbVarInfo.xres = 400;
  fbVarInfo.yres = 256;
  cellsAcross = 3;
  cellsDown = 3;
  ASSERT_TRUE(allocateBoard());
  resetGame();
  exitRect = CellRect{0, 0, 0, 0};
  struct {
    int pressure;
    int x;
    int y;
    bool exit;
  } const cases[] = {
      {0, 0, 0, true},     // before the first frame the exit rectangle is the point (0, 0)
      {128, 0, 0, false},  // a press
      {127, 0, 0, true},   // 127 is a release
      {-5, 0, 0, true},   {0, 1, 0, false},
  };
  for (const auto& test : cases) {
    touchSample.pressure = static_cast<int16_t>(test.pressure);
    touchSample.x = static_cast<int16_t>(test.x);
    touchSample.y = static_cast<int16_t>(test.y);
    processSample();
    EXPECT_EQ(exitTapped, test.exit) << test.pressure << " at " << test.x << "," << test.y;
  }
}

}  // namespace

namespace {

TEST(StartupInitialisationTest, ReadsTheSettingsAndCreatesTheSession) {
  SimRoot sim;
  sim.writeFile("/mnt/sdcard/Tarnok/properties.txt", "P_ROT180: 1\n");
  sim.writeFile("/mnt/sdcard/Tarnok/environment.txt", "E_X.name: cross.bmp\nE_GRID.g = 90\n");
  resetPropertyStore();
  exitRect = CellRect{1, 2, 3, 4};
  initialiseProcess();
  EXPECT_TRUE(rotate180);
  EXPECT_STREQ(xImageName, "cross.bmp");
  EXPECT_STREQ(exitImageName, "exit.bmp");
  EXPECT_EQ(gridGreen, 90);
  EXPECT_EQ(gridRed, 180);
  EXPECT_EQ(backgroundBlue, 240);
  EXPECT_EQ(exitRect.left + exitRect.top + exitRect.right + exitRect.bottom, 0);
  ASSERT_NE(navigationSession, nullptr);
  EXPECT_STREQ(navigationSession->clientName, "height");
  EXPECT_STREQ(navigationSession->serverName, "NavigationServer");
  EXPECT_EQ(navigationSession->processId, static_cast<int>(getpid()));
  EXPECT_EQ(sim.log(), "");
  rotate180 = false;
  resetPropertyStore();
}

}  // namespace
