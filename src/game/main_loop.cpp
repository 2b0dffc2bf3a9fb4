#include "game/main_loop.h"
#include "game/main_loop_internal.h"

#include "display/framebuffer.h"
#include "game/board.h"
#include "game/screen.h"
#include "input/touch.h"

#include <cstdint>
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
  const uint32_t across = rotate90 ? fbVarInfo.yres : fbVarInfo.xres;
  const uint32_t down = rotate90 ? fbVarInfo.xres : fbVarInfo.yres;
  tapX = scalePixelCentre(touchSample.x, virtualWidth, across);
  tapY = scalePixelCentre(touchSample.y, virtualHeight, down);
  // In 64 bits: a sample far off the panel scales to the end of int, which the half turn would
  // take past it on a large virtual screen.
  if (rotate180) {
    tapX = clampedCoordinate(int64_t{virtualWidth} - tapX - 1);
    tapY = clampedCoordinate(int64_t{virtualHeight} - tapY - 1);
  }
}

void processSample() {
  mapTapToVirtual();
  const bool pressed = touchSample.pressure > 127;
  exitTapped =
      !pressed && tapX >= exitRect.left && tapX <= exitRect.right && tapY >= exitRect.top && tapY <= exitRect.bottom;
  if (applyTouch(tapX, tapY, pressed)) needsRedraw = true;
}
