/*
 * Checks the virtual-to-physical pixel mapping and its inverses against worked points and
 * exhaustive round trips. mapToPhysical scales each virtual pixel's centre through
 * scalePixelCentre, which is compared here with the plain double formula. mapToVirtual must undo
 * mapToPhysical on every pixel of a 400×256 picture. panelOfUpright and frameOfPanel place the
 * upright picture on turned panels, and firstTouchOfTap must give the earliest touch that
 * tapToVirtual carries to a given point.
 */
#include "display/mapping.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// One mapping case: the turn flags, the panel's physical size and a virtual point with the
// physical point it must land on; the round-trip test fills only the flags and sizes.
struct MapCase {
  const char* name;
  bool quarterTurn, halfTurn;
  int physicalW, physicalH;
  Point virtualPoint, physical;
};

TEST(MapToPhysicalTest, SamplesTheCentreOfEachVirtualPixel) {
  // The virtual picture is always 400×256. The last pixel's centre scales to (399.5·480/400,
  // 255.5·272/256) = (479.4, 271.47), truncated to (479, 271). One past the end gives (480.6,
  // 272.53), which becomes (480, 272), so the result is not clamped to the panel. At (-1, -1) x
  // gives -0.6, which truncates to 0.
  const MapCase cases[] = {
      {"origin", false, false, 480, 272, {0, 0}, {0, 0}},
      {"last pixel", false, false, 480, 272, {399, 255}, {479, 271}},
      {"one past the end", false, false, 480, 272, {400, 256}, {480, 272}},
      {"negative truncates toward zero", false, false, 480, 272, {-1, -1}, {0, 0}},
      {"quarter turn origin", true, false, 240, 320, {0, 0}, {239, 0}},
      {"quarter turn last pixel", true, false, 240, 320, {399, 255}, {0, 319}},
      {"half turn origin", false, true, 480, 272, {0, 0}, {479, 271}},
      {"both turns origin", true, true, 240, 320, {0, 0}, {0, 319}},
  };
  for (const MapCase& c : cases) {
    const Point p = mapToPhysical(c.virtualPoint.x, c.virtualPoint.y, 400, 256, c.physicalW, c.physicalH, c.quarterTurn,
                                  c.halfTurn);
    EXPECT_EQ(p.x, c.physical.x) << c.name;
    EXPECT_EQ(p.y, c.physical.y) << c.name;
  }
}

// The whole-number scaling against the double formula it stands for, around every limit where it
// changes its arithmetic and far beyond any screen.
TEST(ScalePixelCentreTest, GivesTheDoubleFormula) {
  // Values on both sides of the 16-bit, 2^30 and 32-bit int limits, plus small ones around zero.
  const int64_t positions[] = {0,
                               1,
                               -1,
                               2,
                               -2,
                               199,
                               200,
                               -200,
                               32766,
                               32767,
                               32768,
                               -32767,
                               -32768,
                               -32769,
                               (1 << 30) - 1,
                               1 << 30,
                               -(1 << 30),
                               2147483647,
                               -2147483647 - 1};
  // Negative sizes and 4294967295, which no int holds, reach the 64-bit parameters well beyond any
  // screen size.
  const int64_t sizes[] = {1,          -1,        2,     3,     7,      240,           256,     272,           320,
                           400,        480,       32767, 32768, -32768, (1 << 22) - 1, 1 << 22, (1 << 29) - 1, 1 << 29,
                           2147483647, 4294967295};
  // 19 positions by 20 sizes by 20 sizes make 7600 triples; the final count shows that the range
  // filter did not skip most of them.
  int compared = 0;
  for (const int64_t position : positions)
    for (const int64_t to : sizes)
      for (const int64_t from : sizes) {
        const double exact =
            (static_cast<double>(position) + 0.5) * static_cast<double>(to) / static_cast<double>(from);
        if (!(exact > -2147483648.0 && exact < 2147483648.0)) continue;  // no int holds it
        // ASSERT stops at the first failing triple instead of printing thousands.
        ASSERT_EQ(scalePixelCentre(position, to, from), static_cast<int>(exact))
            << "(" << position << " + 0.5) * " << to << " / " << from;
        ++compared;
      }
  EXPECT_GT(compared, 4000);
  // Numerators past 2^53, where the double product is rounded and lifts the quotient to the next
  // whole number: the result is still the double formula's.
  EXPECT_EQ(scalePixelCentre(764739127, 57498991, 1188425086742442), 37);
  EXPECT_EQ(scalePixelCentre(631168375, 32941427, 198015113964208), 105);
  EXPECT_EQ(scalePixelCentre(5, 400, 0), 0);  // nothing to scale from
}

TEST(MapToVirtualTest, UndoesMapToPhysicalOnPixelCentres) {
  const MapCase panels[] = {
      {"landscape", false, false, 480, 272, {}, {}},
      {"landscape half turn", false, true, 480, 272, {}, {}},
      {"portrait quarter turn", true, false, 272, 480, {}, {}},
      {"portrait both turns", true, true, 272, 480, {}, {}},
  };
  for (const MapCase& c : panels) {
    // Mismatches are counted rather than asserted, so each panel reports in one line how many of
    // its 102400 pixels failed.
    int mismatches = 0;
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 400; ++x) {
        const Point p = mapToPhysical(x, y, 400, 256, c.physicalW, c.physicalH, c.quarterTurn, c.halfTurn);
        const Point v = mapToVirtual(p.x, p.y, c.physicalW, c.physicalH, 400, 256, c.quarterTurn, c.halfTurn);
        if (v.x != x || v.y != y) ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0) << c.name;
  }
  // The physical corner of the unturned 480×272 panel maps back to the last virtual pixel, the
  // inverse of the "last pixel" case above.
  const Point corner = mapToVirtual(479, 271, 480, 272, 400, 256, false, false);
  EXPECT_EQ(corner.x, 399);
  EXPECT_EQ(corner.y, 255);
  // On the quarter-turned 240×320 panel the physical bottom-right corner comes back as virtual
  // (399, 0).
  const Point turned = mapToVirtual(239, 319, 240, 320, 400, 256, true, false);
  EXPECT_EQ(turned.x, 399);
  EXPECT_EQ(turned.y, 0);
}

struct TurnCase {
  int panelWidth, panelHeight;
  bool quarterTurn, halfTurn;
};

// Shared by the two tests below; the tiny odd-sized 7×3 panel is walked only in the upright test,
// and the tap test's width check skips it.
const TurnCase turns[] = {
    {480, 272, false, false}, {480, 272, false, true}, {240, 320, true, false},
    {240, 320, true, true},   {7, 3, true, true},
};

// The upright picture's corners land on the panel's: under the quarter turn its top-left is the
// panel's top-right, under both turns the panel's bottom-left.
TEST(TurnedPanelTest, UprightCornersAndTheTouchFrame) {
  const struct {
    TurnCase turn;
    Point topLeft;
  } cases[] = {{turns[0], {0, 0}}, {turns[1], {479, 271}}, {turns[2], {239, 0}}, {turns[3], {0, 319}}};
  for (const auto& c : cases) {
    const Point p =
        panelOfUpright(Point{0, 0}, c.turn.panelWidth, c.turn.panelHeight, c.turn.quarterTurn, c.turn.halfTurn);
    EXPECT_EQ(p.x, c.topLeft.x) << c.turn.quarterTurn << c.turn.halfTurn;
    EXPECT_EQ(p.y, c.topLeft.y) << c.turn.quarterTurn << c.turn.halfTurn;
  }
  // Without the half turn the touch frame is the upright picture: each undoes the other.
  for (const TurnCase& t : turns) {
    // turnedSides gives the across and down extent of the upright picture; the loop visits each of
    // its pixels and requires each to land inside the panel.
    const Sides upright = turnedSides(t.panelWidth, t.panelHeight, t.quarterTurn);
    for (int y = 0; y < upright.down; ++y)
      for (int x = 0; x < upright.across; ++x) {
        const Point panel = panelOfUpright(Point{x, y}, t.panelWidth, t.panelHeight, t.quarterTurn, false);
        ASSERT_TRUE(panel.x >= 0 && panel.x < t.panelWidth && panel.y >= 0 && panel.y < t.panelHeight);
        // frameOfPanel takes only the panel width, and it must return the upright position the
        // panel point came from.
        const Point frame = frameOfPanel(panel, t.panelWidth, t.quarterTurn);
        ASSERT_EQ(frame.x, x);
        ASSERT_EQ(frame.y, y);
      }
  }
}

// The inverse of the tap mapping: the touch it gives taps the virtual point, and the touch one
// before it along each axis falls short.
TEST(TapMappingTest, FirstTouchOfTapIsTheFirstThatReachesThePoint) {
  // Sizes both smaller and larger than the panels, so some virtual grids are finer than the touch
  // frame.
  const int virtualSizes[][2] = {{400, 256}, {480, 272}, {200, 150}, {640, 480}};
  for (const TurnCase& t : turns) {
    if (t.panelWidth < 16) continue;
    // Every 7th row and every 5th column are sampled, which keeps the run short across four panels
    // and four sizes.
    for (const auto& size : virtualSizes)
      for (int vy = 0; vy < size[1]; vy += 7)
        for (int vx = 0; vx < size[0]; vx += 5) {
          const Point touch =
              firstTouchOfTap(vx, vy, size[0], size[1], t.panelWidth, t.panelHeight, t.quarterTurn, t.halfTurn);
          const Point tap =
              tapToVirtual(touch.x, touch.y, size[0], size[1], t.panelWidth, t.panelHeight, t.quarterTurn, t.halfTurn);
          const Sides sides = turnedSides(t.panelWidth, t.panelHeight, t.quarterTurn);
          const bool coarse = size[0] > sides.across || size[1] > sides.down;  // not every point is reachable
          // When the virtual picture is larger than the upright panel along an axis, several
          // virtual points share one touch, so only the falls-short checks below apply.
          if (!coarse) {
            ASSERT_EQ(tap.x, vx) << size[0] << "x" << size[1] << " touch " << touch.x << "," << touch.y;
            ASSERT_EQ(tap.y, vy) << size[0] << "x" << size[1] << " touch " << touch.x << "," << touch.y;
          }
          // Steps back one touch on both axes together; each axis is then checked on its own, and
          // only when the touch is not already at 0.
          const Point before = tapToVirtual(touch.x - 1, touch.y - 1, size[0], size[1], t.panelWidth, t.panelHeight,
                                            t.quarterTurn, t.halfTurn);
          // Under the half turn the taps run backwards.
          if (touch.x > 0) {
            ASSERT_TRUE(t.halfTurn ? before.x > vx : before.x < vx) << vx << " touch " << touch.x;
          }
          if (touch.y > 0) {
            ASSERT_TRUE(t.halfTurn ? before.y > vy : before.y < vy) << vy << " touch " << touch.y;
          }
        }
  }
}

}  // namespace
