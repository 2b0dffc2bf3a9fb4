#include "game/startup.h"
#include "game/startup_internal.h"

#include "config/catalogue.h"
#include "config/properties.h"
#include "device/log.h"
#include "device/process.h"
#include "display/framebuffer.h"
#include "display/image.h"
#include "game/board.h"
#include "game/layout.h"
#include "game/main_loop.h"
#include "game/screen.h"
#include "input/touch.h"

NavigationSession* navigationSession = nullptr;

namespace {

void playDefaultBoard() {
  cellsAcross = 3;
  cellsDown = 3;
  neededToWin = 3;
  gravity = false;
}

void refuseBoard(const char* reason) {
  logFormatted("Wrong parameters: a board of %d x %d cells %s, playing 3 x 3.", cellsAcross, cellsDown, reason);
  playDefaultBoard();
}

// Keeps the picture at pixels of its own size; a size other than its settings is worth a line.
bool loadPicture(const char* name, int settingWidth, int settingHeight, const char* brokenMessage, Image& picture) {
  if (!loadBmp(name)) {
    logMessage(brokenMessage);
    return false;
  }
  picture = currentImage;
  if (picture.width != settingWidth || picture.height != settingHeight) {
    logFormatted("%.64s: picture is %dx%d, settings say %dx%d; drawn at its own size.", name, picture.width,
                 picture.height, settingWidth, settingHeight);
  }
  return true;
}

bool loadPictures() {
  return loadPicture(exitImageName, exitImageWidth, exitImageHeight, "exit-img broken!", exitImage) &&
         loadPicture(xImageName, xImageWidth, xImageHeight, "x-img broken!", xImage) &&
         loadPicture(oImageName, oImageWidth, oImageHeight, "o-img broken!", oImage);
}

bool boardFitsScreen() { return layoutCellWidth() >= 1 && layoutCellHeight() >= 1; }

}  // namespace

// A board that cannot be laid out or allocated is refused like wrong arguments; false when not
// even the 3 x 3 board fits, because the exit picture or the virtual screen leaves no room.
bool prepareBoard() {
  bool allocated = false;
  if (!boardFitsScreen())
    refuseBoard("does not fit on the screen");
  else if (!(allocated = allocateBoard()))
    refuseBoard("cannot be allocated");
  if (!allocated && boardFitsScreen()) allocated = allocateBoard();
  if (allocated) return true;
  logFormatted("No room for the board beside a %d pixels wide exit picture!", exitImageWidth);
  return false;
}

void initialiseProcess() {
  watchdogTime = clockMs();
  createPropertyTables();
  canvas.rotate180 = readRotate180Setting();
  // The text renderer's font name is a process-wide string of its own, empty from the start.
  navigationSession = createNavigationSession("height", navigationServerName, -1);
  readPictureAndColourSettings();
  exitRect = CellRect{0, 0, 0, 0};
}

void parseArguments(int argc, char** argv) {
  if (argc == 5) {
    cellsAcross = leadingNumber(argv[1]);
    cellsDown = leadingNumber(argv[2]);
    neededToWin = leadingNumber(argv[3]);
    gravity = leadingNumber(argv[4]) > 0;
  } else {
    logFormatted("Wrong parameters: Rows Cols NeededToWin Gravity, got %d", argc);
    playDefaultBoard();
  }
  if (cellsAcross < 1 || cellsDown < 1) refuseBoard("has no cells");
}

int runGame(int argc, char** argv) {
  parseArguments(argc, argv);
  if (!openFramebuffer(true)) return 0;
  if (!openTouch()) return 0;
  if (!loadPictures()) return -1;
  if (!prepareBoard()) return -1;
  layoutBoard();
  rememberScreenPictures();
  resetGame();
  runMainLoop();
  return 0;
}
