#include "game/board.h"
#include "game/board_internal.h"

#include <climits>
#include <cstdint>
#include <new>

int cellsAcross = 3;
int cellsDown = 3;
int neededToWin = 3;
bool gravity = false;

CellState* board = nullptr;
CellRect* cellRects = nullptr;
int previewCell = -1;
int currentPlayer = 0;
bool gameOver = false;

namespace {

struct Direction {
  int dx;
  int dy;
};

// The order ranks simultaneous winning runs from the same cell.
constexpr Direction lineDirections[] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};

int cellCount() { return cellsAcross * cellsDown; }

bool isMark(CellState s) { return s == CellState::X || s == CellState::O; }

CellState markOf(int player) { return player == 0 ? CellState::X : CellState::O; }

CellState previewOf(int player) { return player == 0 ? CellState::PreviewX : CellState::PreviewO; }

void releaseBoard() {
  delete[] board;
  delete[] cellRects;
  board = nullptr;
  cellRects = nullptr;
}

// The lowest cell of the column that holds no mark (a preview counts as free), -1 when full.
int landingCell(int column) {
  for (int y = cellsDown - 1; y >= 0; --y) {
    const int i = column + y * cellsAcross;
    if (!isMark(board[i])) return i;
  }
  return -1;
}

// With gravity only the column's span counts, so a point above or below the cells still hits.
bool pointHits(const CellRect& r, int x, int y) {
  if (x < r.left || x > r.right) return false;
  return gravity || (r.top <= y && y <= r.bottom);
}

// The first free candidate under the point, -1 for none. Stopping at the first keeps a tap to
// one cell even when a degenerate layout makes rectangles overlap.
int hitCell(int x, int y) {
  if (gravity) {
    for (int column = 0; column < cellsAcross; ++column) {
      const int i = landingCell(column);
      if (i >= 0 && pointHits(cellRects[i], x, y)) return i;
    }
    return -1;
  }
  const int count = cellCount();
  for (int i = 0; i < count; ++i) {
    if (!isMark(board[i]) && pointHits(cellRects[i], x, y)) return i;
  }
  return -1;
}

bool removePreview() {
  if (previewCell == -1) return false;
  board[previewCell] = CellState::Empty;
  previewCell = -1;
  return true;
}

bool showPreview(int cell) {
  if (previewCell == cell) return false;
  removePreview();
  board[cell] = previewOf(currentPlayer);
  previewCell = cell;
  return true;
}

bool placeMark(int cell) {
  if (previewCell != cell) removePreview();
  board[cell] = markOf(currentPlayer);
  previewCell = -1;
  currentPlayer = currentPlayer == 0 ? 1 : 0;
  checkGameOver();
  return true;
}

// The next game begins with whoever's turn followed the last placed mark.
bool startNextGame() {
  const int count = cellCount();
  for (int i = 0; i < count; ++i) board[i] = CellState::Empty;
  previewCell = -1;
  gameOver = false;
  return true;
}

// Equal cells from (x, y) on in one direction, counting no further than neededToWin.
int runLength(int x, int y, Direction d) {
  const CellState c = board[x + y * cellsAcross];
  int k = 1;
  while (k < neededToWin) {
    x += d.dx;
    y += d.dy;
    if (x < 0 || x >= cellsAcross || y < 0 || y >= cellsDown) break;
    if (board[x + y * cellsAcross] != c) break;
    ++k;
  }
  return k;
}

// Only the first neededToWin cells of a longer line come back to full size.
void restoreLine(int x, int y, Direction d) {
  for (int m = 0; m < neededToWin; ++m) {
    CellState& cell = board[x + y * cellsAcross];
    cell = static_cast<CellState>(static_cast<int>(cell) - 2);
    x += d.dx;
    y += d.dy;
  }
}

bool markWinningLine() {
  for (int y = 0; y < cellsDown; ++y) {
    for (int x = 0; x < cellsAcross; ++x) {
      if (!isMark(board[x + y * cellsAcross])) continue;
      for (const Direction d : lineDirections) {
        if (runLength(x, y, d) != neededToWin) continue;
        dimBoard();
        restoreLine(x, y, d);
        return true;
      }
    }
  }
  return false;
}

bool boardIsFull() {
  const int count = cellCount();
  for (int i = 0; i < count; ++i) {
    if (board[i] == CellState::Empty) return false;
  }
  return true;
}

}  // namespace

bool allocateBoard() {
  releaseBoard();
  if (cellsAcross < 1 || cellsDown < 1) return false;
  const int64_t count = static_cast<int64_t>(cellsAcross) * cellsDown;
  // Cell indices are ints, and on a 32-bit target the rectangles' bytes must fit a size_t.
  if (count > INT_MAX || static_cast<uint64_t>(count) > SIZE_MAX / sizeof(CellRect)) return false;
  board = new (std::nothrow) CellState[count]();
  cellRects = new (std::nothrow) CellRect[count]();
  if (board == nullptr || cellRects == nullptr) {
    releaseBoard();
    return false;
  }
  return true;
}

void resetGame() {
  previewCell = -1;
  currentPlayer = 0;
  gameOver = false;
}

bool applyTouch(int x, int y, bool pressed) {
  if (gameOver) return pressed ? false : startNextGame();
  const int cell = hitCell(x, y);
  if (cell == -1) return removePreview();
  return pressed ? showPreview(cell) : placeMark(cell);
}

void checkGameOver() {
  if (markWinningLine() || boardIsFull()) gameOver = true;
}

void dimBoard() {
  const int count = cellCount();
  for (int i = 0; i < count; ++i) {
    switch (board[i]) {
      case CellState::PreviewX:
      case CellState::PreviewO: board[i] = CellState::Empty; break;
      case CellState::X: board[i] = CellState::PreviewX; break;
      case CellState::O: board[i] = CellState::PreviewO; break;
      case CellState::Empty: break;
    }
  }
}
