// The screen of the game on the virtual screen: the board panel with its grid at the top left,
// the marks in their cells, the turn indicator at the top right and the exit picture at the
// bottom right. Laid out once at start-up; every redraw draws the whole screen and presents it.
#pragma once

#include "display/image.h"
#include "game/board.h"

extern int cellWidth;  // size of one cell in virtual pixels, fixed at start-up
extern int cellHeight;
extern CellRect exitRect;  // where the exit picture is drawn; all zero until the first redraw

// The loaded pictures, each with the size it was decoded at; the pixels are kept for the run.
extern Image exitImage;
extern Image xImage;
extern Image oImage;

// Cell size from the virtual screen, the exit picture's width and the board size; 0 or less
// when the board does not fit.
int layoutCellWidth();
int layoutCellHeight();

void layoutBoard();   // cell size, every cell's rectangle, and an empty board
void redrawScreen();  // the whole screen into the hidden page, then presented
void drawMark(int centreX, int centreY, int width, int height, bool isO, bool half);
void drawExitPicture();
