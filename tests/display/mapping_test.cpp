#include "display/mapping.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct MapCase {
  const char* name;
  bool quarterTurn, halfTurn;
  int physicalW, physicalH;
  Point virtualPoint, physical;
};

TEST(MapToPhysicalTest, SamplesTheCentreOfEachVirtualPixel) {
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
  const int64_t sizes[] = {1,          -1,        2,     3,     7,      240,           256,     272,           320,
                           400,        480,       32767, 32768, -32768, (1 << 22) - 1, 1 << 22, (1 << 29) - 1, 1 << 29,
                           2147483647, 4294967295};
  int compared = 0;
  for (const int64_t position : positions)
    for (const int64_t to : sizes)
      for (const int64_t from : sizes) {
        const double exact =
            (static_cast<double>(position) + 0.5) * static_cast<double>(to) / static_cast<double>(from);
        if (!(exact > -2147483648.0 && exact < 2147483648.0)) continue;  // no int holds it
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
  const Point corner = mapToVirtual(479, 271, 480, 272, 400, 256, false, false);
  EXPECT_EQ(corner.x, 399);
  EXPECT_EQ(corner.y, 255);
  const Point turned = mapToVirtual(239, 319, 240, 320, 400, 256, true, false);
  EXPECT_EQ(turned.x, 399);
  EXPECT_EQ(turned.y, 0);
}

}  // namespace
