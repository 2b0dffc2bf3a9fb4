// The arithmetic between the panel and the virtual screen, in plain functions of the values they
// are given: a pixel centre scaled, the turned panel's sides and points, both mappings, the tap
// mapping of a touch sample and its inverse. Under the quarter turn the virtual screen is shown a
// quarter turn clockwise (virtual top-left at the panel's top-right), under the half turn a half
// turn.
#pragma once

#include <cstdint>

struct Point {
  int x;
  int y;
};

// int((position + 0.5) * to / from) as double precision gives it, the scaling of a pixel's centre
// that every mapping between the panel and the virtual screen uses; in whole numbers wherever they
// give the same result, which covers every screen. A size of 0 to scale from gives 0.
int scalePixelCentre(int64_t position, int64_t to, int64_t from);

// int(v), truncating toward zero; a value beyond the range of int is held at its end and NaN gives
// 0, where the conversion itself would be undefined.
int truncatedCoordinate(double v);
// v held to the range of int.
int clampedCoordinate(int64_t v);

// The panel's sides as the quarter-turned picture has them: a quarter turn swaps them.
struct Sides {
  int across;
  int down;
};
inline Sides turnedSides(int panelWidth, int panelHeight, bool quarterTurn) {
  return quarterTurn ? Sides{panelHeight, panelWidth} : Sides{panelWidth, panelHeight};
}

// Panel pixel p in the frame the quarter turn sets up, the one touch samples come in: x runs down
// the panel, y from its right edge leftwards.
inline Point frameOfPanel(Point p, int panelWidth, bool quarterTurn) {
  return quarterTurn ? Point{p.y, panelWidth - 1 - p.x} : p;
}

// The panel pixel shown at pixel p of the upright picture, the panel as a person holds it to see
// the virtual screen upright: the half turn flips within that picture, the quarter turn then
// carries it onto the panel.
inline Point panelOfUpright(Point p, int panelWidth, int panelHeight, bool quarterTurn, bool halfTurn) {
  const Sides upright = turnedSides(panelWidth, panelHeight, quarterTurn);
  if (halfTurn) p = Point{upright.across - 1 - p.x, upright.down - 1 - p.y};
  return quarterTurn ? Point{panelWidth - 1 - p.y, p.x} : p;
}

Point mapToPhysical(int x, int y, int virtualW, int virtualH, int physicalW, int physicalH, bool quarterTurn,
                    bool halfTurn);
Point mapToVirtual(int x, int y, int physicalW, int physicalH, int virtualW, int virtualH, bool quarterTurn,
                   bool halfTurn);

// The main loop's mapping of a touch sample at (x, y) to the virtual screen: the pixel centre
// scaled by the turned panel's sides (under the quarter turn only the divisors trade places),
// then the half turn.
Point tapToVirtual(int x, int y, int virtualW, int virtualH, int physicalW, int physicalH, bool quarterTurn,
                   bool halfTurn);
// Its inverse, for a simulated pen: the first touch position in the panel that tapToVirtual
// takes to virtual point (x, y).
Point firstTouchOfTap(int x, int y, int virtualW, int virtualH, int physicalW, int physicalH, bool quarterTurn,
                      bool halfTurn);
