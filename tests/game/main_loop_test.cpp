/*
 * Tests how raw touch samples map to virtual-screen coordinates, and how processSample handles a
 * single sample. Both work only through globals. canvas holds the panel size, the virtual size and
 * the turns, touchSample holds the input, and tapX, tapY and exitTapped hold the results. Each
 * test therefore sets what it reads and restores the rotation flags and virtual size it changed.
 */
#include "game/main_loop.h"
#include "game/main_loop_internal.h"

#include "display/canvas.h"
#include "game/board.h"
#include "game/screen.h"
#include "input/touch.h"

#include <gtest/gtest.h>

#include <cstdint>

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
  canvas.virtualWidth = 400;
  canvas.virtualHeight = 256;
  for (const TapCase& test : cases) {
    canvas.rotate90 = test.quarterTurn;
    canvas.rotate180 = test.halfTurn;
    canvas.page.width = static_cast<int>(test.xres);
    canvas.page.height = static_cast<int>(test.yres);
    touchSample.x = static_cast<int16_t>(test.x);
    touchSample.y = static_cast<int16_t>(test.y);
    mapTapToVirtual();
    EXPECT_EQ(tapX, test.tapX) << test.x << "," << test.y;
    EXPECT_EQ(tapY, test.tapY) << test.x << "," << test.y;
  }
  canvas.rotate90 = false;
  canvas.rotate180 = false;
}

// The double formula the integer mapping stands for.
int tapInDoubles(int sample, int virtualSize, unsigned panelSize) {
  // The cast truncates toward zero, so small negative samples also give 0, as -0.5 * 400 / 480 =
  // -0.42 does.
  return static_cast<int>((sample + 0.5) * virtualSize / static_cast<double>(panelSize));
}

TEST(TapMappingTest, WholeNumbersGiveTheDoubleFormulasForEverySample) {
  struct Screen {
    unsigned xres, yres;
    int virtualWidth, virtualHeight;
  } const screens[] = {
      {480, 272, 400, 256}, {320, 240, 400, 256}, {240, 320, 400, 256},     {800, 480, 333, 777},
      {1, 1, 1, 1},         {480, 272, 32767, 3}, {272, 480, 40000, 65536},  // products past 32 bits
  };
  for (const Screen& screen : screens)
    for (const bool quarterTurn : {false, true})
      for (const bool halfTurn : {false, true}) {
        canvas.page.width = static_cast<int>(screen.xres);
        canvas.page.height = static_cast<int>(screen.yres);
        canvas.virtualWidth = screen.virtualWidth;
        canvas.virtualHeight = screen.virtualHeight;
        canvas.rotate90 = quarterTurn;
        canvas.rotate180 = halfTurn;
        // A quarter turn swaps which panel side divides each axis.
        const unsigned across = quarterTurn ? screen.yres : screen.xres;
        const unsigned down = quarterTurn ? screen.xres : screen.yres;
        int mismatches = 0;
        for (int sample = INT16_MIN; sample <= INT16_MAX; ++sample) {
          touchSample.x = touchSample.y = static_cast<int16_t>(sample);
          mapTapToVirtual();
          int x = tapInDoubles(sample, canvas.virtualWidth, across);
          int y = tapInDoubles(sample, canvas.virtualHeight, down);
          // A half turn mirrors the result, so 0 becomes virtualWidth - 1.
          if (halfTurn) {
            x = canvas.virtualWidth - x - 1;
            y = canvas.virtualHeight - y - 1;
          }
          // Mismatches are counted separately for each screen and turn, but only the first three
          // are reported, to keep the output short.
          if ((tapX != x || tapY != y) && ++mismatches <= 3)
            ADD_FAILURE() << "sample " << sample << " on " << screen.xres << "x" << screen.yres << ", virtual "
                          << canvas.virtualWidth << "x" << canvas.virtualHeight << (quarterTurn ? ", quarter turn" : "")
                          << (halfTurn ? ", half turn" : "") << ": " << tapX << "," << tapY << " instead of " << x
                          << "," << y;
        }
      }
  canvas.page.width = 0;  // a driver without pixels gives the origin instead of a division by zero
  canvas.rotate90 = canvas.rotate180 = false;
  touchSample.x = touchSample.y = 100;
  mapTapToVirtual();
  EXPECT_EQ(tapX, 0);
  // Later tests share canvas, so the default virtual size is put back.
  canvas.virtualWidth = 400;
  canvas.virtualHeight = 256;
}

TEST(ProcessSampleTest, PressureAndTheExitRectangle) {
  canvas.virtualWidth = 400;
  canvas.virtualHeight = 256;
  canvas.page.width = 400;
  canvas.page.height = 256;
  cellsAcross = 3;
  cellsDown = 3;
  ASSERT_TRUE(allocateBoard());
  resetGame();
  // A zero-size rectangle at the origin, so only the sample at (0, 0) can hit it and (1, 0)
  // misses.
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
    // exitTapped is set again on every call, which is why it goes false for the press after being
    // true.
    processSample();
    EXPECT_EQ(exitTapped, test.exit) << test.pressure << " at " << test.x << "," << test.y;
  }
}

}  // namespace
