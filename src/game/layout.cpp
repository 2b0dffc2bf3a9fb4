/*
 * Derives one cell size from the virtual screen and fills every cell's hit rectangle, emptying
 * each cell as it goes; board and cellRects must already be allocated for cellsAcross by cellsDown
 * cells.
 */
#include "game/layout.h"

#include "config/catalogue.h"
#include "display/canvas.h"

#include <cstdint>

int cellWidth = 0;
int cellHeight = 0;

// In 64 bits: the start-up bounds the sizes, but the layout takes whatever it is given.
int layoutCellWidth() {
  if (cellsAcross <= 0) return 0;
  return clampedCoordinate((int64_t{canvas.virtualWidth} - exitImageWidth - 4) / cellsAcross);
}

int layoutCellHeight() { return cellsDown > 0 ? canvas.virtualHeight / cellsDown : 0; }

void layoutBoard() {
  cellWidth = layoutCellWidth();
  cellHeight = layoutCellHeight();
  for (int y = 0; y < cellsDown; ++y) {
    for (int x = 0; x < cellsAcross; ++x) {
      CellRect& r = cellRects[x + y * cellsAcross];
      // A cell 100 wide gives left x * 100 + 10 and right left + 80, so the rectangle keeps the
      // middle 80% of the cell.
      r.left = static_cast<int>(x * cellWidth + (cellWidth / 2) * 0.2);
      r.top = static_cast<int>(y * cellHeight + (cellHeight / 2) * 0.2);
      r.right = r.left + static_cast<int>(cellWidth * 0.8);
      r.bottom = r.top + static_cast<int>(cellHeight * 0.8);
      board[x + y * cellsAcross] = CellState::Empty;
    }
  }
}
