// The board and the rules of the game: cells, whose turn it is, the preview that follows the
// pen, placing a mark on release (dropped to the lowest free cell with gravity), the winning
// line or full board, and the restart. Pure state and rules: no I/O.
#pragma once

// Stored as an int: the drawing shows O for (s - 1) % 2 == 1 and half size for s > 2, and the
// win check turns a dimmed mark back by subtracting 2.
enum class CellState : int {
  Empty = 0,
  X = 1,
  O = 2,
  PreviewX = 3,  // X's preview while playing; a dimmed X after a win
  PreviewO = 4,  // O's preview while playing; a dimmed O after a win
};

// A rectangle in virtual pixels; all four edges belong to it.
struct CellRect {
  int left;
  int top;
  int right;
  int bottom;
};

extern int cellsAcross;  // cells along the virtual x axis, left to right
extern int cellsDown;    // cells along the virtual y axis, top to bottom
extern int neededToWin;  // equal marks in a line that win; 0 or less: only a full board ends
extern bool gravity;     // marks drop to the lowest free cell of the tapped column

extern CellState* board;     // cell (x, y) at x + y * cellsAcross
extern CellRect* cellRects;  // hit rectangle of each cell, same index as board
extern int currentPlayer;    // 0 is X, 1 is O

// Allocates board (all Empty) and cellRects (all zero) for cellsAcross x cellsDown cells,
// releasing earlier ones. Returns false, with both left null, when the size is not playable.
bool allocateBoard();
// previewCell -1, X to move, not over; the board itself is cleared by the layout.
void resetGame();

// One touch sample at a virtual point; returns true when a cell changed.
bool applyTouch(int x, int y, bool pressed);
// After a placed mark: ends the game on a winning line (dimming the rest) or a full board.
void checkGameOver();
// Previews become Empty, marks their half-size form.
void dimBoard();
