#include "game/startup.h"
#include "game/startup_internal.h"

#include "config/catalogue.h"
#include "config/properties.h"
#include "display/framebuffer.h"
#include "game/board.h"
#include "game/screen.h"
#include "sim_root.h"

#include <gtest/gtest.h>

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
      {{"7", "6", "4", "1"}, 7, 6, 4, true},   {{"4x", "5", "3", "0"}, 4, 5, 3, false},
      {{"3", "3", "3", "-1"}, 3, 3, 3, false}, {{"3", "3", "3", "abc"}, 3, 3, 3, false},
      {{"3", "3", "3", "7"}, 3, 3, 3, true},   {{"3", "3", "0", "0"}, 3, 3, 0, false},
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
