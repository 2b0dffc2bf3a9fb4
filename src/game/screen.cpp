#include "game/screen.h"

#include "config/catalogue.h"
#include "display/draw.h"
#include "display/framebuffer.h"
#include "display/picture_walk.h"
#include "game/layout.h"

CellRect exitRect = {0, 0, 0, 0};
Image exitImage = {nullptr, 0, 0};
Image xImage = {nullptr, 0, 0};
Image oImage = {nullptr, 0, 0};

namespace {

// The settings give the size the layout reserves for a picture; the walk reads the picture at
// the size it was decoded at, so a picture file of another size never reads past its pixels.
void drawPicture(const Image& picture, int x0, int y0, int x1, int y1) {
  blitTarget = fbMemory;
  currentImage = picture;
  drawImageKeyed(picture.width, 0, 0, picture.width, picture.height, x0, y0, x1, y1);
}

void drawGridLines() {
  const int boardRight = cellsAcross * cellWidth;
  const int boardBottom = cellsDown * cellHeight;
  if (cellsDown > 1) {
    const double width = static_cast<int>(cellHeight / 20.0 + 0.5);
    for (int k = 1; k < cellsDown; ++k)
      drawLine(2, k * cellHeight, boardRight - 2, k * cellHeight, gridRed, gridGreen, gridBlue, width, 255);
  }
  if (cellsAcross > 1) {
    const double width = static_cast<int>(cellWidth / 20.0 + 0.5);
    for (int k = 1; k < cellsAcross; ++k)
      drawLine(k * cellWidth, 2, k * cellWidth, boardBottom - 2, gridRed, gridGreen, gridBlue, width, 255);
  }
}

void drawMarks() {
  for (int i = 0; i < cellsAcross * cellsDown; ++i) {
    const int state = static_cast<int>(board[i]);
    if (state <= 0) continue;
    const CellRect& r = cellRects[i];
    drawMark((r.left + r.right) / 2, (r.top + r.bottom) / 2, r.right - r.left, r.bottom - r.top, (state - 1) % 2 == 1,
             state > 2);
  }
}

void drawTurnIndicator() {
  const int ew = exitImageWidth;
  drawMark(virtualWidth - ew / 2 - 2, ew / 2 + 2, ew, ew, currentPlayer == 1, false);
}

}  // namespace

void redrawScreen() {
  const int boardRight = cellsAcross * cellWidth;
  const int boardBottom = cellsDown * cellHeight;
  fillRect(boardRight, 0, virtualWidth, virtualHeight, backgroundRed, backgroundGreen, backgroundBlue, 255);
  fillRect(0, boardBottom, virtualWidth, virtualHeight, backgroundRed, backgroundGreen, backgroundBlue, 255);
  fillBevelRect(0, 0, boardRight, boardBottom, backgroundRed, backgroundGreen, backgroundBlue, 255);
  drawGridLines();
  drawMarks();
  drawTurnIndicator();
  drawExitPicture();
  presentFrame();
}

void drawMark(int centreX, int centreY, int width, int height, bool isO, bool half) {
  if (half) {
    width /= 2;
    height /= 2;
  }
  drawPicture(isO ? oImage : xImage, centreX - width / 2, centreY - height / 2, centreX + width / 2,
              centreY + height / 2);
}

void drawExitPicture() {
  const int ew = exitImageWidth;
  const int eh = exitImageHeight;
  exitRect = CellRect{virtualWidth - ew - 2, virtualHeight - eh - 2, virtualWidth - 2, virtualHeight - 2};
  drawPicture(exitImage, exitRect.left, exitRect.top, exitRect.right, exitRect.bottom);
}
