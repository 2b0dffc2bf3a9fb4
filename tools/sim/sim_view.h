// The panel as a person sees it, and where the pen lands. Under "P_ROT90" the game draws its
// virtual screen a quarter turn clockwise onto the panel (virtual top-left at the panel's
// top-right), under "P_ROT180" a half turn; a person turns the device back so that the game
// stands upright. The view is that upright picture: the panel turned a quarter turn
// counter-clockwise, a half turn, or both.
//
// The touch screen reports in the frame that the game's tap mapping expects: panel pixels,
// except under the quarter turn, where x runs down the panel (its row) and y runs from the
// panel's right edge leftwards (its column counted from the right).
#pragma once

#include "display/mapping.h"
#include "simdev/page_png.h"
#include "simdev/sim_framebuffer.h"

struct SimView {
  int panelWidth = 480;
  int panelHeight = 272;
  bool rotate90 = false;
  bool rotate180 = false;
  int virtualWidth = 400;  // the game's virtual screen
  int virtualHeight = 256;

  int width() const { return turnedSides(panelWidth, panelHeight, rotate90).across; }  // of the upright picture
  int height() const { return turnedSides(panelWidth, panelHeight, rotate90).down; }
};

struct ViewPoint {
  int x;
  int y;
};

// The panel pixel shown at view pixel (x, y).
ViewPoint panelAtView(const SimView& view, int x, int y);
// The touch coordinates that the panel reports when view pixel (x, y) is pressed.
ViewPoint touchAtView(const SimView& view, int x, int y);
// The first touch coordinates that the game's tap mapping takes to virtual point (x, y).
ViewPoint touchAtVirtual(const SimView& view, int x, int y);

// The page as the view shows it, each pixel repeated scale times across and down.
RgbImage viewImage(const SimView& view, const SimPage& page, int scale);
