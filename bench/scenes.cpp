/*
 * Builds the table of benchmark scenes and draws their frames on a 480 x 272 panel whose two pages
 * are held in memory. setUpBench prepares the panel, the default settings and the three pictures,
 * both as Images for the game's drawing and as pixman pictures. startScene then runs a scene's
 * setUp, clears both pages and draws a first frame, after which drawFrame repeats the work in the
 * chosen form. The ours and reference forms call the game's own drawing, the pixman form redoes
 * the same geometry with fills and composites, and the memset form writes one page.
 */
#include "scenes.h"

#include "config/catalogue.h"
#include "display/bmp.h"
#include "display/draw.h"
#include "display/drawing_forms.h"
#include "display/canvas.h"
#include "display/image.h"
#include "display/picture_walk.h"
#include "game/board.h"
#include "game/layout.h"
#include "game/main_loop.h"
#include "game/screen.h"
#include "input/touch.h"
#include "pixman_frame.h"
#include "simdev/memory_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

namespace {

constexpr int panelWidth = 480;
constexpr int panelHeight = 272;
// Two bytes a pixel, so a row is 960 bytes and a page is 261120 bytes.
constexpr int pitch = panelWidth * 2;
constexpr size_t pageBytes = static_cast<size_t>(pitch) * panelHeight;

// The two pages of the panel, page-aligned like a mapped framebuffer.
std::unique_ptr<MemoryPage> memoryPage;
// The start of both pages, with the second pageBytes after the first; set by useMemoryPanel.
uint8_t* pages = nullptr;

// Decoded words of the three pictures. xImage, oImage and exitImage point into them, so they must
// not be resized after setUpBench.
std::vector<uint16_t> xPixels, oPixels, exitPixels;
// Indices returned by pixmanAddPicture, set in setUpBench.
int xPicture, oPicture, exitPicture;  // pixman's copies

void useMemoryPanel() {
  // A panel of 16 bits a pixel with two pages.
  memoryPage = std::make_unique<MemoryPage>(SimPanel{panelWidth, panelHeight, 16, 2});
  pages = memoryPage->pages();
}

// With no device open the game's present does nothing; the pages alternate as they would on one.
void redrawAndFlip() {
  redrawScreen();
  memoryPage->present();
}

void useDefaultSettings() {
  // Fixed values for the settings the redraw reads, so every run draws the same frame.
  backgroundRed = backgroundGreen = backgroundBlue = 240;
  gridRed = gridGreen = gridBlue = 180;
  xImageWidth = xImageHeight = oImageWidth = oImageHeight = 100;
  exitImageWidth = exitImageHeight = 22;
}

void useBoard(int across, int down, const char* marks) {
  cellsAcross = across;
  cellsDown = down;
  allocateBoard();
  layoutBoard();
  rememberScreenPictures();  // as the game does after its layout
  // Copies marks until the string ends or the board is full; any character other than X or O gives
  // an empty cell.
  for (int i = 0; marks[i] && i < across * down; ++i)
    board[i] = marks[i] == 'X' ? CellState::X : marks[i] == 'O' ? CellState::O : CellState::Empty;
  currentPlayer = 1;
}

void setUpFull3x3() { useBoard(3, 3, "XOXXOOOXX"); }
void setUpEmpty3x3() { useBoard(3, 3, ""); }
void setUpFull7x6() {
  static char marks[7 * 6 + 1];
  // Pairs of rows alternate their first mark: i = 0 is X, i = 1 is O, i = 7 (row 1) is X, and i =
  // 14 (row 2) is O. The array is static, so marks[42] stays zero and ends the string.
  for (int i = 0; i < 7 * 6; ++i) marks[i] = (i % 7 + i / 7 / 2) % 2 ? 'O' : 'X';
  useBoard(7, 6, marks);
}

void fillPanel() { fillScreenRect(0, 0, panelWidth - 1, panelHeight - 1, 240, 240, 240, 255); }
// Row 136 is the middle of the 272 rows.
void lineWidth1() { drawScreenLine(0, 136, panelWidth - 1, 136, 180, 180, 180, 1.0, 255); }
void lineWidth7() { drawScreenLine(0, 136, panelWidth - 1, 136, 180, 180, 180, 7.0, 255); }
// The X into the box of cell (0, 0) of the 3 x 3 board: 118 x 72 panel pixels.
void markIntoCell() {
  blitTarget = pages;
  currentImage = xImage;
  drawImageKeyed(100, 0, 0, 100, 100, 12, 8, 111, 76);
}
// Used by the page scene, whose only form is memset.
void noDrawing() {}

// The start-up's decoding of the three shipped pictures, from their files' bytes in memory.
std::vector<uint8_t> pictureFiles[3];
void decodePictures() {
  // The decoded results are discarded, so only the decoding of the bytes setUpBench read is timed.
  for (const std::vector<uint8_t>& file : pictureFiles) decodeBmp(file.data(), file.size());
}
// One touch sample while the pen is down, as the main loop handles it: mapped to the virtual
// screen and given to the rules. The pen moves between two cells, so the preview moves each time.
void penSample() {
  static bool second = false;
  // The flag flips on every call, so successive samples alternate between the two positions.
  second = !second;
  touchSample = second ? TouchSample{255, 330, 200, 0} : TouchSample{255, 170, 60, 0};
  processSample();
}

// pixman doing the work of the frames above, the geometry taken from the same layout.

int backPage() { return memoryPage->drawingPageIndex(); }

void pixmanFillVirtual(int x0, int y0, int x1, int y1, int red, int green, int blue) {
  // Maps both virtual corners to the panel and orders them. pixmanRedraw passes virtualWidth and
  // virtualHeight as inclusive corners, so the far corner is clamped to the last panel row and
  // column.
  const Point a = canvasPoint(x0, y0);
  const Point b = canvasPoint(x1, y1);
  pixmanFill(backPage(), std::min(a.x, b.x), std::min(a.y, b.y), std::min(std::max(a.x, b.x), panelWidth - 1),
             std::min(std::max(a.y, b.y), panelHeight - 1), red, green, blue);
}

void pixmanBevel(int x1, int y1) {
  const Point a = canvasPoint(0, 0);
  const Point b = canvasPoint(x1, y1);
  const int r = backgroundRed, g = backgroundGreen, bl = backgroundBlue;
  // Edges are 20 lighter and 20 darker, clamped to 0..255: a background of 240 gives light 255 and
  // dark 220.
  const int light[3] = {std::min(r + 20, 255), std::min(g + 20, 255), std::min(bl + 20, 255)};
  const int dark[3] = {std::max(r - 20, 0), std::max(g - 20, 0), std::max(bl - 20, 0)};
  const int page = backPage();
  // The interior is filled first, then the edges. The top and bottom rows span the full width and
  // the side columns stop one short of them, so no pixel is filled twice.
  pixmanFill(page, a.x + 1, a.y + 1, b.x - 1, b.y - 1, r, g, bl);
  pixmanFill(page, b.x, a.y + 1, b.x, b.y - 1, dark[0], dark[1], dark[2]);
  pixmanFill(page, a.x, b.y, b.x, b.y, dark[0], dark[1], dark[2]);
  pixmanFill(page, a.x, a.y, b.x, a.y, light[0], light[1], light[2]);
  pixmanFill(page, a.x, a.y + 1, a.x, b.y - 1, light[0], light[1], light[2]);
}

void pixmanGridLine(int x0, int y0, int x1, int y1, int width) {
  const Point a = canvasPoint(x0, y0);
  const Point b = canvasPoint(x1, y1);
  // The band reaches half the width on each side of the mapped line, in panel pixels, so widths 4
  // and 5 both fill 5 rows.
  const int half = width / 2;
  // Equal mapped y means a horizontal line; any other line is drawn vertical.
  if (a.y == b.y)
    pixmanFill(backPage(), a.x, a.y - half, b.x, a.y + half, gridRed, gridGreen, gridBlue);
  else
    pixmanFill(backPage(), a.x - half, a.y, a.x + half, b.y, gridRed, gridGreen, gridBlue);
}

void pixmanPictureBox(int picture, int x0, int y0, int x1, int y1) {
  const Point a = canvasPoint(x0, y0);
  const Point b = canvasPoint(x1, y1);
  // Unlike the fills, the far corner is exclusive here: the box is b.x - a.x wide.
  pixmanComposite(backPage(), picture, a.x, a.y, b.x - a.x, b.y - a.y);
}

// The scenes' boards hold full-size marks only: each fills the box centred on its cell's mark area.
void pixmanMark(int picture, int centreX, int centreY, int halfWidth, int halfHeight) {
  pixmanPictureBox(picture, centreX - halfWidth, centreY - halfHeight, centreX + halfWidth, centreY + halfHeight);
}

void pixmanRedraw() {
  // The board's extent in virtual pixels. The background right of it and below it is filled first,
  // then the bevel over the board itself.
  const int boardRight = cellsAcross * cellWidth;
  const int boardBottom = cellsDown * cellHeight;
  const int virtualWidth = canvas.virtualWidth, virtualHeight = canvas.virtualHeight;
  pixmanFillVirtual(boardRight, 0, virtualWidth, virtualHeight, backgroundRed, backgroundGreen, backgroundBlue);
  pixmanFillVirtual(0, boardBottom, virtualWidth, virtualHeight, backgroundRed, backgroundGreen, backgroundBlue);
  pixmanBevel(boardRight, boardBottom);
  for (int k = 1; k < cellsDown; ++k)
    pixmanGridLine(2, k * cellHeight, boardRight - 2, k * cellHeight, static_cast<int>(cellHeight / 20.0 + 0.5));
  for (int k = 1; k < cellsAcross; ++k)
    pixmanGridLine(k * cellWidth, 2, k * cellWidth, boardBottom - 2, static_cast<int>(cellWidth / 20.0 + 0.5));
  // Only X and O cells draw, each scaled into the full box of its cell rectangle.
  for (int i = 0; i < cellsAcross * cellsDown; ++i) {
    if (board[i] == CellState::Empty) continue;
    const CellRect& r = cellRects[i];
    pixmanMark(board[i] == CellState::O ? oPicture : xPicture, (r.left + r.right) / 2, (r.top + r.bottom) / 2,
               (r.right - r.left) / 2, (r.bottom - r.top) / 2);
  }
  const int ew = exitImageWidth, eh = exitImageHeight;
  // The turn mark at the top right is O when currentPlayer is 1 and X otherwise, in a square as
  // wide as the exit picture and 2 in from the edges.
  pixmanMark(currentPlayer == 1 ? oPicture : xPicture, virtualWidth - ew / 2 - 2, ew / 2 + 2, ew / 2, ew / 2);
  pixmanPictureBox(exitPicture, virtualWidth - ew - 2, virtualHeight - eh - 2, virtualWidth - 2, virtualHeight - 2);
  // Presents like redrawAndFlip, so both forms alternate pages the same way.
  memoryPage->present();
}

void pixmanFillPanel() { pixmanFill(backPage(), 0, 0, panelWidth - 1, panelHeight - 1, 240, 240, 240); }
void pixmanLine1() { pixmanFill(backPage(), 0, 136, panelWidth - 1, 136, 180, 180, 180); }
// Rows 133 to 139 are the seven rows centred on row 136, matching width 7.
void pixmanLine7() { pixmanFill(backPage(), 0, 133, panelWidth - 1, 139, 180, 180, 180); }
// The same virtual box as markIntoCell, mapped through pixmanPictureBox.
void pixmanMarkIntoCell() { pixmanPictureBox(xPicture, 12, 8, 111, 76); }

}  // namespace

const std::vector<Scene>& benchScenes() {
  constexpr Compared all = Compared::AllForms;
  // Built once, on the first call. Its order is the order of registration and of the report, and
  // pointers from findScene stay valid for the run. runBenchmarks' table takes the page scene as
  // its memset baseline.
  static const std::vector<Scene> scenes = {
      {"full3x3", "redraw of the full 3 x 3 board XOXXOOOXX", setUpFull3x3, redrawAndFlip, pixmanRedraw, all},
      {"full7x6", "redraw of a full 7 x 6 board", setUpFull7x6, redrawAndFlip, pixmanRedraw, all},
      {"empty3x3", "redraw of an empty 3 x 3 board", setUpEmpty3x3, redrawAndFlip, pixmanRedraw, all},
      {"fill", "fillScreenRect of the whole panel", setUpEmpty3x3, fillPanel, pixmanFillPanel, all},
      {"line1", "drawScreenLine across the panel, width 1", setUpEmpty3x3, lineWidth1, pixmanLine1, all},
      {"line7", "drawScreenLine across the panel, width 7", setUpEmpty3x3, lineWidth7, pixmanLine7, all},
      {"picture", "drawImageKeyed 100 x 100 into 118 x 72", setUpEmpty3x3, markIntoCell, pixmanMarkIntoCell, all},
      {"page", "memset of one page", setUpEmpty3x3, noDrawing, nullptr, Compared::MemsetOnly},
      {"touch", "one touch sample with the pen down", setUpEmpty3x3, penSample, nullptr, Compared::OursOnly},
      {"decode", "decoding the three shipped pictures", setUpEmpty3x3, decodePictures, nullptr, Compared::OursOnly},
  };
  return scenes;
}

const Scene* findScene(const std::string& name) {
  for (const Scene& scene : benchScenes())
    if (name == scene.name) return &scene;
  return nullptr;
}

const char* formName(Form form) {
  switch (form) {
    case Form::Ours: return "ours";
    case Form::Reference: return "reference";
    case Form::Pixman: return "pixman";
    case Form::Memset: return "memset";
  }
  // Reached only for a value outside the four enumerators.
  return "";
}

std::vector<Form> formsOf(const Scene& scene) {
  if (scene.compared == Compared::MemsetOnly) return {Form::Memset};
  if (scene.compared == Compared::OursOnly) return {Form::Ours};
  // Without pixman, a drawing scene is measured in the ours and reference forms only.
  if (!pixmanAvailable()) return {Form::Ours, Form::Reference};
  return {Form::Ours, Form::Reference, Form::Pixman};
}

bool parseForm(const std::string& name, Form& form) {
  // form is left unchanged when no name matches.
  for (Form f : {Form::Ours, Form::Reference, Form::Pixman, Form::Memset})
    if (name == formName(f)) {
      form = f;
      return true;
    }
  return false;
}

bool setUpBench(const std::string& assetsDir) {
  // The panel comes first, since pixmanUsePages below needs pages.
  useMemoryPanel();
  useDefaultSettings();
  const std::pair<const char*, std::vector<uint16_t>*> files[] = {
      {"x.bmp", &xPixels}, {"o.bmp", &oPixels}, {"exit.bmp", &exitPixels}};
  for (int i = 0; i < 3; ++i) {
    const auto& [name, pixels] = files[i];
    std::ifstream in(assetsDir + "/" + name, std::ios::binary);
    // The file's bytes stay in pictureFiles for the decode scene. The check below fails setup when
    // no pixels come out.
    pictureFiles[i].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    *pixels = decodeBmp(pictureFiles[i].data(), pictureFiles[i].size()).pixels;
    if (pixels->empty()) {
      std::fprintf(stderr, "inarow_bench: cannot read the picture %s/%s\n", assetsDir.c_str(), name);
      return false;
    }
  }
  // The Images point into the vectors, which must keep their buffers for the rest of the run.
  xImage = Image{xPixels.data(), 100, 100};
  oImage = Image{oPixels.data(), 100, 100};
  exitImage = Image{exitPixels.data(), 22, 22};
  pixmanUsePages(pages, panelWidth, panelHeight, pitch);
  // Indices into pixman's picture list: 0, 1 and 2 with pixman built in, and 0 each without it.
  xPicture = pixmanAddPicture(xPixels.data(), 100, 100);
  oPicture = pixmanAddPicture(oPixels.data(), 100, 100);
  exitPicture = pixmanAddPicture(exitPixels.data(), 22, 22);
  return true;
}

void startScene(const Scene& scene, Form form) {
  scene.setUp();
  // Both pages are cleared so each scene starts from the same bytes, whichever scene ran before.
  // The frame drawn next warms the pages.
  std::memset(pages, 0, 2 * pageBytes);
  drawFrame(scene, form);
}

void drawFrame(const Scene& scene, Form form) {
  switch (form) {
    case Form::Ours: scene.drawOurs(); break;
    case Form::Reference:
      // The reference forms are on only for this call, so other forms and later frames use ours.
      useReferenceForms(true);
      scene.drawOurs();
      useReferenceForms(false);
      break;
    case Form::Pixman:
      // Scenes without a pixman frame draw nothing here; formsOf never offers this form for them.
      if (scene.drawPixman) scene.drawPixman();
      break;
    case Form::Memset:
      // Fills the current back page and then presents, so memset frames alternate pages like a
      // redraw.
      std::memset(pages + backPage() * pageBytes, 0xA5, pageBytes);
      memoryPage->present();
      break;
  }
}
