// The screen of the game, drawn whole into the hidden page and presented at every redraw: the
// board panel with its grid, the marks in their cells, the turn indicator at the top right and
// the exit picture at the bottom right.
#pragma once

#include "display/image.h"
#include "game/board.h"

extern CellRect exitRect;  // where the exit picture is drawn; all zero until the first redraw

// The loaded pictures, each with the size it was decoded at; the pixels are kept for the run.
extern Image exitImage;
extern Image xImage;
extern Image oImage;

void redrawScreen();  // the whole screen into the hidden page, then presented
void drawMark(int centreX, int centreY, int width, int height, bool isO, bool half);
void drawExitPicture();
