#include "game/main_loop.h"
#include "game/main_loop_internal.h"

#include "display/framebuffer.h"
#include "game/board.h"
#include "game/screen.h"
#include "input/touch.h"

#include <unistd.h>

bool needsRedraw = true;
bool exitTapped = false;
int tapX = 0;
int tapY = 0;

void runMainLoop() {
  needsRedraw = true;
  exitTapped = false;
  for (;;) {
    if (readTouch()) {
      processSample();
      continue;
    }
    if (needsRedraw) {
      redrawScreen();
      needsRedraw = false;
    }
    usleep(150000);
    if (exitTapped) return;
  }
}

void mapTapToVirtual() {
  const double across = rotate90 ? fbVarInfo.yres : fbVarInfo.xres;
  const double down = rotate90 ? fbVarInfo.xres : fbVarInfo.yres;
  tapX = static_cast<int>((touchSample.x + 0.5) * virtualWidth / across);
  tapY = static_cast<int>((touchSample.y + 0.5) * virtualHeight / down);
  if (rotate180) {
    tapX = virtualWidth - tapX - 1;
    tapY = virtualHeight - tapY - 1;
  }
}

void processSample() {
  mapTapToVirtual();
  const bool pressed = touchSample.pressure > 127;
  exitTapped =
      !pressed && tapX >= exitRect.left && tapX <= exitRect.right && tapY >= exitRect.top && tapY <= exitRect.bottom;
  if (applyTouch(tapX, tapY, pressed)) needsRedraw = true;
}
