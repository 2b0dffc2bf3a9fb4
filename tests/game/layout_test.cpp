/*
 * Checks the board layout against fixed numbers on a 400 x 256 virtual screen with a 22-pixel exit
 * picture. Layout reads and writes globals, so each test sets the sizes it depends on before
 * calling it.
 */
#include "game/layout.h"

#include "config/catalogue.h"
#include "display/canvas.h"

#include <gtest/gtest.h>

namespace {

struct LayoutCase {
  int across;
  int down;
  int cellWidth;
  int cellHeight;
  int firstCell;
  CellRect first;
  int lastCell;
  CellRect last;
};

void expectRect(const CellRect& actual, const CellRect& expected, int cell) {
  EXPECT_EQ(actual.left, expected.left) << "cell " << cell;
  EXPECT_EQ(actual.top, expected.top) << "cell " << cell;
  EXPECT_EQ(actual.right, expected.right) << "cell " << cell;
  EXPECT_EQ(actual.bottom, expected.bottom) << "cell " << cell;
}

TEST(LayoutTest, CellsOfTheDefaultScreen) {
  // In these numbers each cell starts one cell size past its neighbour. The 3 x 3 rectangles start
  // at 12, 136 and 260 with width 124, and the last 7 x 6 cell starts at 5 + 6 * 53 = 323.
  const LayoutCase cases[] = {
      {3, 3, 124, 85, 0, {12, 8, 111, 76}, 8, {260, 178, 359, 246}},
      {3, 3, 124, 85, 1, {136, 8, 235, 76}, 1, {136, 8, 235, 76}},
      {7, 6, 53, 42, 0, {5, 4, 47, 37}, 41, {323, 214, 365, 247}},
  };
  canvas.virtualWidth = 400;
  canvas.virtualHeight = 256;
  exitImageWidth = 22;
  for (const LayoutCase& test : cases) {
    cellsAcross = test.across;
    cellsDown = test.down;
    ASSERT_TRUE(allocateBoard());
    // Marked before layout so that the last check shows layoutBoard empties the board.
    board[0] = CellState::X;
    layoutBoard();
    EXPECT_EQ(cellWidth, test.cellWidth);
    EXPECT_EQ(cellHeight, test.cellHeight);
    expectRect(cellRects[test.firstCell], test.first, test.firstCell);
    expectRect(cellRects[test.lastCell], test.last, test.lastCell);
    EXPECT_EQ(board[0], CellState::Empty);
  }
}

TEST(LayoutTest, BoardThatCannotFit) {
  canvas.virtualWidth = 400;
  canvas.virtualHeight = 256;
  exitImageWidth = 22;
  // 375 x 257 gets a zero cell size and 374 x 256 gets one pixel, which brackets the largest board
  // that still fits.
  cellsAcross = 375;
  cellsDown = 257;
  EXPECT_EQ(layoutCellWidth(), 0);
  EXPECT_EQ(layoutCellHeight(), 0);
  cellsAcross = 374;
  cellsDown = 256;
  EXPECT_EQ(layoutCellWidth(), 1);
  EXPECT_EQ(layoutCellHeight(), 1);
}

}  // namespace
