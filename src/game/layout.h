// The layout of the game's screen on the virtual screen: the board panel at the top left, its
// cells of one size, the column beside it for the turn indicator and the exit picture. Laid out
// once at start-up.
#pragma once

#include "game/board.h"

extern int cellWidth;  // size of one cell in virtual pixels, fixed at start-up
extern int cellHeight;

// Cell size from the virtual screen, the exit picture's width and the board size; 0 or less
// when the board does not fit.
int layoutCellWidth();
int layoutCellHeight();

void layoutBoard();  // cell size, every cell's rectangle, and an empty board
