/*
 * Checks the drawing primitives pixel by pixel and byte by byte on pages in ordinary memory. Each
 * case builds its own TestPage, whose virtual screen is the panel's size, so the screen and
 * virtual forms map one to one. Tests that need scaling or rotation set canvas fields after
 * building the page. changed() and columnSpan find what a call drew by comparing against the fill
 * byte. The far-off tests run every case in both the fast and the per-pixel form and switch back
 * to the fast form at the end.
 */
#include "display/draw.h"

#include "display/drawing_forms.h"
#include "display/canvas.h"
#include "simdev/memory_page.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Pixels = std::set<std::pair<int, int>>;

// The framebuffer pointed at pages in ordinary memory, with the virtual screen the size of the
// panel, so the drawing can be checked byte by byte without a device.
class TestPage {
 public:
  TestPage(int width, int height, int bitsPerPixel, int pages = 1, int extraColumns = 0, int xoffset = 0)
      : page_(panelOf(width, height, bitsPerPixel, pages, extraColumns, xoffset)), bytesPerPixel_(bitsPerPixel / 8) {}

  void present() { page_.present(); }

  uint8_t* at(int x, int y, int page = 0) { return page_.at(x, y, page); }
  // Low byte first, whatever the host's byte order.
  uint16_t word(int x, int y, int page = 0) {
    const uint8_t* p = at(x, y, page);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
  }
  void setWord(int x, int y, uint16_t value, int page = 0) {
    uint8_t* p = at(x, y, page);
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>(value >> 8);
  }
  std::vector<uint8_t> bytes(int x, int y) {
    const uint8_t* p = at(x, y);
    return std::vector<uint8_t>(p, p + bytesPerPixel_);
  }
  // Covers every page, extra columns included.
  void fill(uint8_t value) { std::memset(page_.pages(), value, page_.pagesLength()); }

  // Every pixel of page 0 that no longer holds the fill byte.
  Pixels changed(uint8_t fillValue = 0) {
    Pixels result;
    for (int y = 0; y < page_.panel().height; ++y)
      for (int x = 0; x < page_.panel().width + page_.panel().extraColumns; ++x)
        for (int b = 0; b < bytesPerPixel_; ++b)
          if (at(x, y)[b] != fillValue) result.insert({x, y});
    return result;
  }
  // First and last row drawn in column x, or (-1, -1).
  std::pair<int, int> columnSpan(int x) {
    std::pair<int, int> span{-1, -1};
    for (int y = 0; y < page_.panel().height; ++y) {
      if (word(x, y) == 0) continue;
      if (span.first == -1) span.first = y;
      span.second = y;
    }
    return span;
  }

 private:
  static SimPanel panelOf(int width, int height, int bitsPerPixel, int pages, int extraColumns, int xoffset) {
    SimPanel panel{width, height, bitsPerPixel, pages};
    panel.extraColumns = extraColumns;
    panel.xoffset = xoffset;
    panel.virtualWidth = width;
    panel.virtualHeight = height;
    return panel;
  }

  MemoryPage page_;
  int bytesPerPixel_;
};

// Inclusive on both ends: runOf(10, 9, 12, 11) is 9 pixels. It is empty when x1 < x0 or y1 < y0.
Pixels runOf(int x0, int y0, int x1, int y1) {
  Pixels pixels;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) pixels.insert({x, y});
  return pixels;
}

// Each component is shifted down to its 5, 6 or 5 bits and masked. For (264, -1, 7): red 264 >> 3
// = 33, masked to 1; green -1 keeps all six ones; blue 7 >> 3 = 0. That packs to 0x0FE0.
TEST(PackingTest, KeepsTheTopBitsOfEachComponent) {
  const struct {
    int red, green, blue;
    uint16_t word;
  } cases[] = {
      {255, 255, 255, 0xFFFF}, {255, 0, 0, 0xF800},     {0, 255, 0, 0x07E0},
      {0, 0, 255, 0x001F},     {128, 128, 128, 0x8410}, {256 + 8, -1, 7, 0x0FE0},
  };
  for (const auto& c : cases) {
    TestPage page(8, 8, 16);
    putPixel(3, 4, c.red, c.green, c.blue, 255);
    EXPECT_EQ(page.word(3, 4), c.word) << c.red << "," << c.green << "," << c.blue;
    EXPECT_EQ(*page.at(3, 4), c.word & 0xFF) << "low byte first";
  }
  // Shifted back up with the low bits zero: 31 << 3 = 248 and 63 << 2 = 252.
  const Rgb expanded = expandRgb565(0xFFFF);
  EXPECT_EQ(expanded.red, 248);
  EXPECT_EQ(expanded.green, 252);
  EXPECT_EQ(expanded.blue, 248);
}

// Each channel is new*alpha/255 + old*(255-alpha)/255, each product truncated. For black at 128
// over 0xFFFF: 248*127/255 = 123 and 252*127/255 = 125. That packs to 0x7BEF.
TEST(PutPixelTest, BlendsEachProductTruncatedOnItsOwn) {
  const struct {
    uint16_t below;
    int red, green, blue, alpha;
    uint16_t word;
  } cases[] = {
      {0x0000, 255, 255, 255, 128, 0x8410},  // (128, 128, 128)
      {0xFFFF, 0, 0, 0, 128, 0x7BEF},        // (123, 125, 123)
      {0x001F, 255, 0, 0, 64, 0x4017},       // (64, 0, 185)
      {0x1234, 255, 255, 255, 0, 0x1234},    // nothing
      {0x1234, 255, 255, 255, -5, 0x1234},   // nothing
      {0x1234, 255, 0, 0, 300, 0xF800},      // opaque
  };
  for (const auto& c : cases) {
    TestPage page(8, 8, 16);
    page.setWord(2, 2, c.below);
    putPixel(2, 2, c.red, c.green, c.blue, c.alpha);
    EXPECT_EQ(page.word(2, 2), c.word) << "alpha " << c.alpha << " over " << c.below;
  }
}

TEST(PutPixelTest, NeverWritesColumnZeroOrRowZero) {
  TestPage page(16, 8, 16);
  // Only (15, 7) and (1, 1) land. The rest are in row 0, in column 0, or past the 16 by 8 panel.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 3}, {3, 0}, {-1, 3}, {16, 3}, {3, 8}, {15, 7}, {1, 1}})
    putPixel(x, y, 255, 255, 255, 255);
  EXPECT_EQ(page.changed(), (Pixels{{15, 7}, {1, 1}}));
}

TEST(PutPixelTest, BlendsWithTheDrawingPageNotThePageOnShow) {
  // Blending with page 0's white would give 0xFFFF, so 0x8410 shows the blend read black from page
  // 1.
  TestPage page(8, 8, 16, 2);  // page 0 on show, drawing goes to page 1
  page.setWord(4, 4, 0xFFFF, 0);
  page.setWord(4, 4, 0x0000, 1);
  putPixel(4, 4, 255, 255, 255, 128);
  EXPECT_EQ(page.word(4, 4, 1), 0x8410);
  EXPECT_EQ(page.word(4, 4, 0), 0xFFFF);

  page.present();  // page 1 on show: drawing goes to page 0
  putPixel(4, 4, 0, 0, 0, 128);
  EXPECT_EQ(page.word(4, 4, 0), 0x7BEF);
  EXPECT_EQ(page.word(4, 4, 1), 0x8410);
}

TEST(PutPixelTest, WritesBlueGreenRedAndZeroOnA32BitPage) {
  TestPage page(8, 8, 32);
  page.fill(0xFF);
  putPixel(1, 1, 10, 20, 30, 255);
  EXPECT_EQ(page.bytes(1, 1), (std::vector<uint8_t>{30, 20, 10, 0}));

  // 255*127/255 = 127. Read back from a 32-bit page, it keeps all eight bits.
  putPixel(2, 2, 0, 0, 0, 128);  // over (255, 255, 255): 127 each, no 565 rounding
  EXPECT_EQ(page.bytes(2, 2), (std::vector<uint8_t>{127, 127, 127, 0}));
  const Rgb read = readPixel(2, 2);
  EXPECT_EQ(read.red, 127);
  EXPECT_EQ(read.blue, 127);

  putPixel(3, 3, 200, 200, 200, 255);
  putPixel(3, 3, 200, 200, 200, 100);  // 78 + 121: one sum of the products would give 200
  EXPECT_EQ(page.bytes(3, 3), (std::vector<uint8_t>{199, 199, 199, 0}));
}

TEST(PutPixelTest, AddressHonoursLineLengthAndPanOffset) {
  // Rows are 16 pixels long and panned by 8, so x = 1 lands in memory column 9.
  TestPage page(8, 4, 32, 1, 8, 8);  // a panel half as wide as the driver's rows, panned to their right half
  putPixel(1, 2, 255, 255, 255, 255);
  EXPECT_EQ(page.changed(), (Pixels{{9, 2}}));
}

struct LineCase {
  const char* name;
  double x0, y0, x1, y1, width;
  Pixels pixels;
};

// Ends are rounded to the nearest pixel: 10.6 and 13.6 give columns 11 to 14. Width 1.5 adds the
// row above, and width 2 one row on each side.
TEST(DrawScreenLineTest, DrawsExactlyThesePixels) {
  const LineCase cases[] = {
      {"x-major", 10, 10, 13, 11, 1.0, {{10, 10}, {11, 10}, {12, 10}, {13, 11}}},
      {"x-major swapped", 13, 11, 10, 10, 1.0, {{10, 10}, {11, 10}, {12, 10}, {13, 11}}},
      {"y-major", 10, 10, 11, 14, 1.0, {{10, 10}, {10, 11}, {10, 12}, {10, 13}, {11, 14}}},
      {"diagonal is y-major", 10, 10, 12, 12, 1.0, {{10, 10}, {11, 11}, {12, 12}}},
      {"one point", 7, 7, 7, 7, 1.0, {{7, 7}}},
      {"fractional start", 10.6, 10, 13.6, 10, 1.0, {{11, 10}, {12, 10}, {13, 10}, {14, 10}}},
      {"width 0.5 is one pixel", 10, 10, 12, 10, 0.5, runOf(10, 10, 12, 10)},
      {"width 1.5", 10, 10, 11, 10, 1.5, runOf(10, 9, 11, 10)},
      {"width 2", 10, 10, 12, 10, 2.0, runOf(10, 9, 12, 11)},
      {"width 2 vertical", 10, 10, 10, 12, 2.0, runOf(9, 10, 11, 12)},
  };
  for (const LineCase& c : cases) {
    TestPage page(32, 32, 16);
    drawScreenLine(c.x0, c.y0, c.x1, c.y1, 255, 255, 255, c.width, 255);
    EXPECT_EQ(page.changed(), c.pixels) << c.name;
  }
}

TEST(DrawLineTest, MapsBothEndsToThePanel) {
  TestPage page(480, 272, 16);
  canvas.virtualWidth = 400;
  canvas.virtualHeight = 256;
  // 12.6, 24.6 and 106.78 truncate to 12, 24 and 106. The scales come from 480/400 and 272/256.
  drawLine(10, 100, 20, 100, 255, 255, 255, 1.0, 255);  // x 10.5 and 20.5 scale by 1.2, y 100.5 by 1.0625
  EXPECT_EQ(page.changed(), runOf(12, 106, 24, 106));
}

TEST(FillRectTest, SameRectangleFromEitherCorner) {
  const Pixels expected = runOf(3, 4, 6, 9);
  // All four orders of the corners must fill the same inclusive block.
  for (const auto& [x0, y0, x1, y1] :
       std::vector<std::tuple<int, int, int, int>>{{3, 4, 6, 9}, {6, 9, 3, 4}, {3, 9, 6, 4}, {6, 4, 3, 9}}) {
    TestPage page(16, 16, 16);
    fillScreenRect(x0, y0, x1, y1, 255, 255, 255, 255);
    EXPECT_EQ(page.changed(), expected) << x0 << "," << y0 << " " << x1 << "," << y1;
  }
}

TEST(FillRectTest, VirtualFormMapsTheCorners) {
  TestPage page(480, 272, 16);
  canvas.virtualWidth = 400;
  canvas.virtualHeight = 256;
  // x 20 and 10 map to 24.6 and 12.6, and y 10 and 20 to 11.16 and 21.78. Truncated, that gives
  // columns 12..24 and rows 11..21.
  fillRect(20, 10, 10, 20, 255, 255, 255, 255);
  EXPECT_EQ(page.changed(), runOf(12, 11, 24, 21));
}

TEST(FillBorderedRectTest, FillAndBorderWithTheirOwnAlphaCornersUntouched) {
  // The border is the one-pixel ring without its four corners. The fill covers only the inside,
  // columns 3..7 and rows 4..6.
  const Pixels corners{{2, 3}, {8, 3}, {2, 7}, {8, 7}};
  Pixels border = runOf(3, 3, 7, 3);
  for (const Pixels& edge : {runOf(3, 7, 7, 7), runOf(2, 4, 2, 6), runOf(8, 4, 8, 6)})
    border.insert(edge.begin(), edge.end());
  for (bool reversed : {false, true}) {
    TestPage page(16, 16, 16);
    if (reversed)
      fillScreenBorderedRect(8, 7, 2, 3, 255, 255, 255, 255, 0);
    else
      fillScreenBorderedRect(2, 3, 8, 7, 255, 255, 255, 255, 0);
    EXPECT_EQ(page.changed(), runOf(3, 4, 7, 6)) << "interior only, reversed " << reversed;

    page.fill(0);
    if (reversed)
      fillScreenBorderedRect(8, 7, 2, 3, 255, 255, 255, 0, 255);
    else
      fillScreenBorderedRect(2, 3, 8, 7, 255, 255, 255, 0, 255);
    EXPECT_EQ(page.changed(), border) << "border only, reversed " << reversed;
    for (const auto& [x, y] : corners) EXPECT_EQ(page.word(x, y), 0) << x << "," << y;
  }
}

TEST(FillBevelRectTest, LighterTopAndLeftDarkerBottomAndRight) {
  TestPage page(16, 16, 32);
  // Light adds 20, capped at 255 (250 to 255), and dark takes 20 away, floored at 0 (10 to 0). The
  // top row and left column are light, the bottom row and right column dark. The top-right corner
  // is light and the bottom-left dark.
  fillScreenBevelRect(2, 3, 8, 7, 10, 250, 128, 255);
  const std::vector<uint8_t> colour{128, 250, 10, 0};
  const std::vector<uint8_t> light{148, 255, 30, 0};
  const std::vector<uint8_t> dark{108, 230, 0, 0};
  for (int x = 2; x <= 8; ++x) {
    EXPECT_EQ(page.bytes(x, 3), light) << "top " << x;
    EXPECT_EQ(page.bytes(x, 7), dark) << "bottom " << x;
  }
  for (int y = 4; y <= 6; ++y) {
    EXPECT_EQ(page.bytes(2, y), light) << "left " << y;
    EXPECT_EQ(page.bytes(8, y), dark) << "right " << y;
    for (int x = 3; x <= 7; ++x) EXPECT_EQ(page.bytes(x, y), colour) << x << "," << y;
  }
  EXPECT_EQ(page.changed(), runOf(2, 3, 8, 7));
}

TEST(FillBevelRectTest, CornersGivenBottomRightFirstTurnTheLight) {
  TestPage page(16, 16, 32);
  fillScreenBevelRect(8, 7, 2, 3, 100, 100, 100, 255);
  // The edges at the first corner given are lit: row 7 and column 8 get 100 + 20, the others 100 -
  // 20.
  EXPECT_EQ(page.bytes(5, 7)[0], 120) << "edge at y0 is the lighter one";
  EXPECT_EQ(page.bytes(8, 5)[0], 120) << "edge at x0 is the lighter one";
  EXPECT_EQ(page.bytes(5, 3)[0], 80);
  EXPECT_EQ(page.bytes(2, 5)[0], 80);
}

struct EllipseCase {
  const char* name;
  int width, height;
  std::vector<int> halfHeights;  // per column from the leftmost; rows are 50 +- each
};

// Widths 10 and 11 both span eleven columns, 45..55. A half height of 0 is just row 50. Width 0
// still draws the centre column, and a negative width draws nothing.
TEST(FillEllipseTest, ColumnsAndTheirRows) {
  const EllipseCase cases[] = {
      {"even", 10, 6, {0, 2, 2, 3, 3, 3, 3, 3, 2, 2, 0}},
      {"odd", 11, 7, {1, 2, 3, 3, 3, 4, 3, 3, 3, 2, 1}},
      {"one column", 1, 6, {3}},
      {"width zero is the centre column", 0, 6, {3}},
      {"negative width", -4, 6, {}},
  };
  for (const EllipseCase& c : cases) {
    TestPage page(100, 100, 16);
    fillScreenEllipse(50, 50, c.width, c.height, 255, 255, 255, 255);
    Pixels expected;
    const int first = 50 - static_cast<int>(c.halfHeights.size()) / 2;
    for (size_t k = 0; k < c.halfHeights.size(); ++k) {
      const int x = first + static_cast<int>(k);
      const Pixels column = runOf(x, 50 - c.halfHeights[k], x, 50 + c.halfHeights[k]);
      expected.insert(column.begin(), column.end());
    }
    EXPECT_EQ(page.changed(), expected) << c.name;
  }
}

TEST(FillEllipseTest, QuarterTurnTradesWidthAndHeight) {
  TestPage page(100, 200, 16);
  canvas.virtualWidth = 200;  // a portrait panel showing a landscape virtual screen pixel for pixel
  canvas.virtualHeight = 100;
  canvas.rotate90 = true;
  // The virtual width of 10 becomes 11 rows (45..55) in column 49, and the height of 6 becomes 7
  // columns (46..52).
  fillEllipse(50, 50, 10, 6, 255, 255, 255, 255);  // corners land at (52, 45) and (46, 55)
  EXPECT_EQ(page.columnSpan(49), std::make_pair(45, 55));
  EXPECT_EQ(page.columnSpan(46), std::make_pair(50, 50));
  EXPECT_EQ(page.columnSpan(52), std::make_pair(50, 50));
  EXPECT_EQ(page.columnSpan(45), std::make_pair(-1, -1));
  EXPECT_EQ(page.columnSpan(53), std::make_pair(-1, -1));
}

}  // namespace

namespace {

// Shapes reaching far past the panel: each draws what the same shape draws on the panel, in
// the per-pixel form too, whose walks start at the panel's edge instead of the far end.
struct FarCase {
  const char* name;
  std::function<void()> draw;
  Pixels pixels;
};

TEST(FarOffThePanelTest, ShapesDrawOnlyTheirPartOnThePanelInEveryForm) {
  // Just inside int's range, so a conversion to int does not overflow.
  const double far = -2147483000.0;
  // No expected run starts below 1, because row 0 and column 0 are never written. A start of -2^60
  // cannot move by a step of 1, since doubles that large lie 256 apart; the shape then draws
  // nothing. The bevel case checks only which pixels change with components at the ends of int.
  const FarCase cases[] = {
      {"thin line from far left", [&] { drawScreenLine(far, 5, 10, 5, 255, 255, 255, 1.0, 255); }, runOf(1, 5, 10, 5)},
      {"thin line to far right", [&] { drawScreenLine(20, 6, -far, 6, 255, 255, 255, 1.0, 255); }, runOf(20, 6, 31, 6)},
      {"wide line from far above", [&] { drawScreenLine(8, far, 8, 4, 255, 255, 255, 3.0, 255); }, runOf(7, 1, 10, 4)},
      {"column from far to far", [&] { drawScreenLine(3, far, 3, -far, 255, 255, 255, 1.0, 255); }, runOf(3, 1, 3, 31)},
      {"line wider than the panel by far", [&] { drawScreenLine(2, 9, 6, 9, 255, 255, 255, -far, 255); },
       runOf(2, 1, 6, 31)},
      {"a start a step cannot move", [&] { drawScreenLine(-0x1p60, 7, 5, 7, 255, 255, 255, 1.0, 255); }, Pixels{}},
      {"rectangle", [&] { fillScreenRect(INT_MIN, 2, 4, INT_MAX, 255, 255, 255, 255); }, runOf(1, 2, 4, 31)},
      {"ellipse", [&] { fillScreenEllipse(16, 10, INT_MAX, 4, 255, 255, 255, 255); }, runOf(1, 8, 31, 12)},
      {"bevel with the ends of int as colours", [&] { fillScreenBevelRect(1, 1, 3, 3, INT_MAX, INT_MIN, 0, 255); },
       runOf(1, 1, 3, 3)},
  };
  // Failures here are EXPECTs, so the switch back to the fast form after the loop always runs.
  for (const bool perPixel : {false, true}) {
    useReferenceDrawing(perPixel);
    for (const FarCase& c : cases) {
      TestPage page(32, 32, 16);
      c.draw();
      EXPECT_EQ(page.changed(), c.pixels) << c.name << (perPixel ? ", per pixel" : "");
    }
  }
  useReferenceDrawing(false);
}

TEST(FarOffThePanelTest, MappingHoldsItsResultsToTheRangeOfInt) {
  // Results held at the ends of int instead of wrapping. The NaN from 0/0 comes out as 0, and with
  // the last flag set INT_MIN maps to INT_MAX.
  const Point far = mapToPhysical(INT_MAX, INT_MIN, 16, 16, 4096, 4096, false, false);
  EXPECT_EQ(far.x, INT_MAX);
  EXPECT_EQ(far.y, INT_MIN);
  EXPECT_EQ(mapToPhysical(0, 0, 0, 0, 0, 0, false, false).x, 0);  // 0.5 * 0 / 0 is NaN
  EXPECT_EQ(mapToPhysical(INT_MIN, 0, 16, 16, 4096, 4096, false, true).x, INT_MAX);
  EXPECT_EQ(mapToVirtual(INT_MIN, 0, 1, 1, 400, 256, false, true).x, INT_MAX);
}

}  // namespace
