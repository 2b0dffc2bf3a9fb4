#include "display/mapping.h"

#include <climits>

int truncatedCoordinate(double v) {
  if (!(v == v)) return 0;
  if (v >= INT_MAX) return INT_MAX;
  if (v <= INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

int clampedCoordinate(int64_t v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// (2 position + 1) * to / (2 from), truncated toward zero like the conversion of the double. The
// two agree while that numerator stays below 2^53: the double product is then exact, and the
// double quotient could only round onto a whole number from within 1 / (2 from) of it, which
// needs a larger numerator. 32 bits suffice for every panel, so the device, which has neither an
// FPU nor a divide instruction, needs one call of its integer division for it.
int scalePixelCentre(int64_t position, int64_t to, int64_t from) {
  if (from == 0) return 0;
  if (position > -32768 && position < 32767 && to > -32768 && to < 32768 && from > -(1 << 29) && from < (1 << 29))
    return (2 * static_cast<int>(position) + 1) * static_cast<int>(to) / (2 * static_cast<int>(from));
  if (position > -(1 << 30) && position < (1 << 30) && to > -(1 << 22) && to < (1 << 22))
    return clampedCoordinate((2 * position + 1) * to / (2 * from));
  return truncatedCoordinate((static_cast<double>(position) + 0.5) * static_cast<double>(to) /
                             static_cast<double>(from));
}

namespace {

// The half turn, worked in 64 bits: a coordinate far off the panel turns without overflow.
Point halfTurned(Point p, int width, int height) {
  return Point{clampedCoordinate(static_cast<int64_t>(width) - p.x - 1),
               clampedCoordinate(static_cast<int64_t>(height) - p.y - 1)};
}

// The first touch coordinate whose tap reaches v along one axis; the straight inverse can be a
// pixel off either way because the mapping truncates.
int firstTouchReaching(int v, int virtualSize, int span) {
  int touch = virtualSize == 0 ? 0 : clampedCoordinate(int64_t{v} * span / virtualSize);
  while (touch > 0 && scalePixelCentre(touch - 1, virtualSize, span) >= v) --touch;
  while (touch < span - 1 && scalePixelCentre(touch, virtualSize, span) < v) ++touch;
  return touch;
}

}  // namespace

// The quarter turn's ((vh - y) - 0.5) is the centre of pixel vh - y - 1.
Point mapToPhysical(int x, int y, int vw, int vh, int pw, int ph, bool quarterTurn, bool halfTurn) {
  Point p;
  if (quarterTurn) {
    p.x = scalePixelCentre(static_cast<int64_t>(vh) - y - 1, pw, vh);
    p.y = scalePixelCentre(x, ph, vw);
  } else {
    p.x = scalePixelCentre(x, pw, vw);
    p.y = scalePixelCentre(y, ph, vh);
  }
  return halfTurn ? halfTurned(p, pw, ph) : p;
}

Point mapToVirtual(int x, int y, int pw, int ph, int vw, int vh, bool quarterTurn, bool halfTurn) {
  Point v;
  if (quarterTurn) {
    v.x = scalePixelCentre(y, vw, ph);
    v.y = scalePixelCentre(static_cast<int64_t>(pw) - x - 1, vh, pw);
  } else {
    v.x = scalePixelCentre(x, vw, pw);
    v.y = scalePixelCentre(y, vh, ph);
  }
  return halfTurn ? halfTurned(v, vw, vh) : v;
}

Point tapToVirtual(int x, int y, int vw, int vh, int pw, int ph, bool quarterTurn, bool halfTurn) {
  const Sides sides = turnedSides(pw, ph, quarterTurn);
  Point tap{scalePixelCentre(x, vw, sides.across), scalePixelCentre(y, vh, sides.down)};
  if (halfTurn) tap = Point{vw - tap.x - 1, vh - tap.y - 1};
  return tap;
}

Point firstTouchOfTap(int x, int y, int vw, int vh, int pw, int ph, bool quarterTurn, bool halfTurn) {
  if (halfTurn) {
    x = vw - 1 - x;
    y = vh - 1 - y;
  }
  const Sides sides = turnedSides(pw, ph, quarterTurn);
  return Point{firstTouchReaching(x, vw, sides.across), firstTouchReaching(y, vh, sides.down)};
}
