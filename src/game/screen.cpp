#include "game/screen.h"

#include "config/catalogue.h"
#include "display/draw.h"
#include "display/framebuffer.h"
#include "display/picture_boxes.h"
#include "display/picture_walk.h"
#include "game/layout.h"

#include <initializer_list>

CellRect exitRect = {0, 0, 0, 0};
Image exitImage = {nullptr, 0, 0};
Image xImage = {nullptr, 0, 0};
Image oImage = {nullptr, 0, 0};

namespace {

// drawImage, or rememberPictureBox to work a box out once.
using PictureOperation = void (*)(int, int, int, int, int, int, int, int, int, bool);

// The settings give the size the layout reserves for a picture; the walk reads the picture at
// the size it was decoded at, so a picture file of another size never reads past its pixels.
void onPicture(PictureOperation operation, const Image& picture, int x0, int y0, int x1, int y1) {
  blitTarget = fbMemory;
  currentImage = picture;
  operation(picture.width, 0, 0, picture.width, picture.height, x0, y0, x1, y1, true);
}

void onMark(PictureOperation operation, int centreX, int centreY, int width, int height, bool isO, bool half) {
  if (half) {
    width /= 2;
    height /= 2;
  }
  onPicture(operation, isO ? oImage : xImage, centreX - width / 2, centreY - height / 2, centreX + width / 2,
            centreY + height / 2);
}

void onCellMark(PictureOperation operation, int cell, CellState state) {
  const int s = static_cast<int>(state);
  if (s <= 0) return;
  const CellRect& r = cellRects[cell];
  onMark(operation, (r.left + r.right) / 2, (r.top + r.bottom) / 2, r.right - r.left, r.bottom - r.top,
         (s - 1) % 2 == 1, s > 2);
}

void onTurnIndicator(PictureOperation operation, int player) {
  const int ew = exitImageWidth;
  onMark(operation, canvas.virtualWidth - ew / 2 - 2, ew / 2 + 2, ew, ew, player == 1, false);
}

CellRect exitBox() {
  const int ew = exitImageWidth;
  const int eh = exitImageHeight;
  return CellRect{canvas.virtualWidth - ew - 2, canvas.virtualHeight - eh - 2, canvas.virtualWidth - 2,
                  canvas.virtualHeight - 2};
}

// The width of the grid lines across cells of one size, a twentieth of it rounded, kept as the
// double the lines take: worked out again at every redraw it would cost the FPU-less device calls
// into software floating point.
struct GridLineWidth {
  int cellSize = -1;
  double width = 0;

  double of(int size) {
    if (size != cellSize) {
      cellSize = size;
      width = static_cast<int>(size / 20.0 + 0.5);
    }
    return width;
  }
};

GridLineWidth rowLineWidth;
GridLineWidth columnLineWidth;

void drawGridLines() {
  const int boardRight = cellsAcross * cellWidth;
  const int boardBottom = cellsDown * cellHeight;
  if (cellsDown > 1) {
    const double width = rowLineWidth.of(cellHeight);
    for (int k = 1; k < cellsDown; ++k)
      drawLine(2, k * cellHeight, boardRight - 2, k * cellHeight, gridRed, gridGreen, gridBlue, width, 255);
  }
  if (cellsAcross > 1) {
    const double width = columnLineWidth.of(cellWidth);
    for (int k = 1; k < cellsAcross; ++k)
      drawLine(k * cellWidth, 2, k * cellWidth, boardBottom - 2, gridRed, gridGreen, gridBlue, width, 255);
  }
}

void drawMarks() {
  for (int cell = 0; cell < cellsAcross * cellsDown; ++cell) onCellMark(drawImage, cell, board[cell]);
}

}  // namespace

void rememberScreenPictures() {
  forgetPictureBoxes();
  for (int cell = 0; cell < cellsAcross * cellsDown; ++cell)
    for (const CellState state : {CellState::X, CellState::O, CellState::PreviewX, CellState::PreviewO})
      onCellMark(rememberPictureBox, cell, state);
  for (const int player : {0, 1}) onTurnIndicator(rememberPictureBox, player);
  const CellRect exit = exitBox();
  onPicture(rememberPictureBox, exitImage, exit.left, exit.top, exit.right, exit.bottom);
}

void redrawScreen() {
  const int boardRight = cellsAcross * cellWidth;
  const int boardBottom = cellsDown * cellHeight;
  fillRect(boardRight, 0, canvas.virtualWidth, canvas.virtualHeight, backgroundRed, backgroundGreen, backgroundBlue,
           255);
  fillRect(0, boardBottom, canvas.virtualWidth, canvas.virtualHeight, backgroundRed, backgroundGreen, backgroundBlue,
           255);
  fillBevelRect(0, 0, boardRight, boardBottom, backgroundRed, backgroundGreen, backgroundBlue, 255);
  drawGridLines();
  drawMarks();
  onTurnIndicator(drawImage, currentPlayer);
  drawExitPicture();
  presentFrame();
}

void drawMark(int centreX, int centreY, int width, int height, bool isO, bool half) {
  onMark(drawImage, centreX, centreY, width, height, isO, half);
}

void drawExitPicture() {
  exitRect = exitBox();
  onPicture(drawImage, exitImage, exitRect.left, exitRect.top, exitRect.right, exitRect.bottom);
}
