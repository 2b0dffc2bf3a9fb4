#include "game/startup.h"
#include "game/startup_internal.h"

#include "config/catalogue.h"
#include "config/properties.h"
#include "display/framebuffer.h"
#include "game/board.h"
#include "game/screen.h"
#include "input/touch.h"
#include "sim_root.h"
#include "simdev/sim_framebuffer.h"
#include "simdev/sim_touch.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// The main loop's idle sleep lands here instead of in the C library, so that a test sees each
// request together with the number of frames presented before it, and waits for none.
struct IdleSleep {
  useconds_t microseconds;
  uint32_t framesBefore;
  bool operator==(const IdleSleep& other) const {
    return microseconds == other.microseconds && framesBefore == other.framesBefore;
  }
};
std::ostream& operator<<(std::ostream& out, const IdleSleep& sleep) {
  return out << sleep.microseconds << " us after " << sleep.framesBefore << " frames";
}
std::vector<IdleSleep> idleSleeps;
std::string sleepingRoot;  // the simulation root whose frames count

extern "C" int usleep(useconds_t microseconds) {
  idleSleeps.push_back({microseconds, sleepingRoot.empty() ? 0 : simPanCount(sleepingRoot)});
  return 0;
}

namespace {

struct ArgumentCase {
  std::vector<std::string> arguments;
  int across;
  int down;
  int needed;
  bool gravity;
};

// The program's argv for these arguments, which must outlive it.
std::vector<char*> commandLine(const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>("inarow")};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  return argv;
}

void parse(const std::vector<std::string>& arguments) {
  std::vector<char*> argv = commandLine(arguments);
  parseArguments(static_cast<int>(argv.size()), argv.data());
}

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
    parse(test.arguments);
    EXPECT_EQ(cellsAcross, test.across) << test.arguments[0];
    EXPECT_EQ(cellsDown, test.down) << test.arguments[1];
    EXPECT_EQ(neededToWin, test.needed) << test.arguments[2];
    EXPECT_EQ(gravity, test.gravity) << test.arguments[3];
  }
  EXPECT_EQ(sim.log(), "");
}

TEST(ArgumentsTest, AnyOtherCountPlaysThreeByThreeThreeInALineWithoutGravity) {
  SimRoot sim;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"7", "6", "4", "1", "9"}}) {
    parse({"7", "6", "4", "1"});
    parse(arguments);
    EXPECT_EQ(cellsAcross, 3) << arguments.size();
    EXPECT_EQ(cellsDown, 3) << arguments.size();
    EXPECT_EQ(neededToWin, 3) << arguments.size();
    EXPECT_FALSE(gravity) << arguments.size();
  }
  EXPECT_EQ(sim.log(),
            "### Wrong parameters: Rows Cols NeededToWin Gravity, got 1\n"
            "### Wrong parameters: Rows Cols NeededToWin Gravity, got 6\n");
}

TEST(StartupInitialisationTest, ReadsTheSettingsAndCreatesTheSession) {
  SimRoot sim;
  sim.writeFile("/mnt/sdcard/Tarnok/properties.txt", "P_ROT180: 1\n");
  sim.writeFile("/mnt/sdcard/Tarnok/environment.txt", "E_X.name: cross.bmp\nE_GRID.g = 90\n");
  resetPropertyStore();
  exitRect = CellRect{1, 2, 3, 4};
  initialiseProcess();
  EXPECT_TRUE(canvas.rotate180);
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
  canvas.rotate180 = false;
  resetPropertyStore();
}

}  // namespace

namespace {

std::string assetBytes(const std::string& name) { return sourceFile("assets/" + name); }

std::vector<uint16_t*>& keptPictures = *new std::vector<uint16_t*>;

// The whole game in this process on a simulated 480 x 272 panel, its touch screen a file of
// character-device records that are all pending when the main loop starts.
class MainLoopTest : public ::testing::Test {
 protected:
  SimRoot sim;

  void SetUp() override {
    ASSERT_TRUE(createSimFramebuffer(sim.root(), SimPanel{}));
    for (const char* picture : {"exit.bmp", "x.bmp", "o.bmp"})
      sim.writeFile(std::string("/mnt/sdcard/Tarnok/") + picture, assetBytes(picture));
    resetPropertyStore();
    readPictureAndColourSettings();
    exitRect = CellRect{0, 0, 0, 0};
    sleepingRoot = sim.root();
    idleSleeps.clear();
  }
  void TearDown() override {
    sleepingRoot.clear();
    closeTouch();
    closeFramebuffer();
    resetPropertyStore();
  }

  int runWithSamples(const std::string& records) {
    EXPECT_TRUE(writeSimTouchFile(sim.root(), SimTouchDriver::Character, records));
    const std::vector<std::string> arguments = {"3", "3", "3", "0"};
    std::vector<char*> argv = commandLine(arguments);
    const int status = runGame(static_cast<int>(argv.size()), argv.data());
    // The game keeps its pictures for good; the next run's would make them unreachable.
    for (const Image* picture : {&exitImage, &xImage, &oImage}) keptPictures.push_back(picture->pixels);
    return status;
  }
};

// Before the first frame the exit rectangle is the point (0, 0), so a release there ends the game
// after the samples pending at the start.
TEST_F(MainLoopTest, ExitTapEndsAfterThePendingFrameAndOneIdleSleep) {
  // The centres of the middle and the bottom-right cell of the default layout.
  const SimTouchPoint middle = simTouchAtVirtual(185, 127, 400, 256, 480, 272, false, false);
  const SimTouchPoint corner = simTouchAtVirtual(309, 212, 400, 256, 480, 272, false, false);
  EXPECT_EQ(
      runWithSamples(touchRecord(255, middle.x, middle.y) + touchRecord(0, middle.x, middle.y) + touchRecord(0, 0, 0)),
      0);
  EXPECT_EQ(idleSleeps, (std::vector<IdleSleep>{{150000, 1}}));
  SimPage page;
  ASSERT_TRUE(readSimPage(sim.root(), page));
  EXPECT_NE(page.at(middle.x, middle.y), page.at(corner.x, corner.y)) << "the one frame shows the X placed before it";
  EXPECT_EQ(sim.log(), "");
}

TEST_F(MainLoopTest, LoadingStopsAtTheFirstPictureThatFails) {
  const struct {
    std::vector<const char*> missing;
    const char* log;
  } cases[] = {
      {{"exit.bmp", "x.bmp", "o.bmp"}, "### exit.bmp: Can't open file!\n### exit-img broken!\n"},
      {{"x.bmp", "o.bmp"}, "### x.bmp: Can't open file!\n### x-img broken!\n"},
      {{"o.bmp"}, "### o.bmp: Can't open file!\n### o-img broken!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    for (const char* picture : c.missing) sim.remove(std::string("/mnt/sdcard/Tarnok/") + picture);
    EXPECT_EQ(runWithSamples(touchRecord(0, 0, 0)), -1);
    EXPECT_EQ(sim.log(), c.log);
    EXPECT_TRUE(idleSleeps.empty());
    sim.remove("/mnt/sdcard/Tarnok/Debug.log");
    for (const char* picture : c.missing)
      sim.writeFile(std::string("/mnt/sdcard/Tarnok/") + picture, assetBytes(picture));
  }
}

}  // namespace
