#include "game/main_loop.h"
#include "game/main_loop_internal.h"

#include "display/framebuffer.h"
#include "game/board.h"
#include "game/screen.h"
#include "input/touch.h"

#include <gtest/gtest.h>

namespace {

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
