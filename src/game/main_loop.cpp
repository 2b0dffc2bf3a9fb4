/*
 * Polls touch samples and hands each to the rules, draining every waiting sample before any
 * redraw, so a burst of samples costs one drawing. processSample writes tapX, tapY and exitTapped,
 * which the loop then reads.
 */
#include "game/main_loop.h"
#include "game/main_loop_internal.h"

#include "display/canvas.h"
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
    // Tested after the redraw and sleep, so the last change is drawn before returning.
    if (exitTapped) return;
  }
}

void mapTapToVirtual() {
  const Point tap = tapToVirtual(touchSample.x, touchSample.y, canvas.virtualWidth, canvas.virtualHeight,
                                 canvas.page.width, canvas.page.height, canvas.rotate90, canvas.rotate180);
  tapX = tap.x;
  tapY = tap.y;
}

void processSample() {
  mapTapToVirtual();
  const bool pressed = touchSample.pressure > 127;
  exitTapped =
      !pressed && tapX >= exitRect.left && tapX <= exitRect.right && tapY >= exitRect.top && tapY <= exitRect.bottom;
  if (applyTouch(tapX, tapY, pressed)) needsRedraw = true;
}
