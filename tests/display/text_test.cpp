/*
 * Checks the text renderer against a 480 x 272 page of 16-bit pixels held in ordinary memory, with
 * fonts copied into the data directory of a simulation root. The fixture drops the cached font
 * face before and after each test, so every test loads its font afresh. It draws white text
 * through drawText and reads pixel words back to find where ink fell. Tests compare ink bounds
 * with alignedBaselineStart's arithmetic, compare whole pages across rotations, outlines and
 * sizes, and check the debug log for the message each refused input leaves. The last test calls
 * drawGlyphBitmap directly on hand-built bitmaps.
 */
#include "display/text.h"
#include "display/text_internal.h"

#include "display/canvas.h"
#include "simdev/memory_page.h"
#include "sim_root.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Corners of a drawing box in panel pixels with y growing downward, passed unchanged to drawText.
struct Box {
  int x1;
  int y1;
  int x2;
  int y2;
};

// Starts inverted so that the first inked pixel sets all four edges; width and height mean
// something only once a pixel has been found.
struct InkBox {
  int left = INT_MAX;
  int top = INT_MAX;
  int right = INT_MIN;
  int bottom = INT_MIN;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// Full intensity for each of red, green and blue; the bitmap test expects it to land as the word
// 0xFFFF.
const int white = 255;

// The 16-bit pixel word at (x, y) of a page width pixels wide.
uint16_t wordAt(const std::vector<uint8_t>& page, int width, int x, int y) {
  // Two bytes per pixel with rows packed and no padding, low byte first; for example (3, 1) on a
  // 480-wide page starts at byte (480 + 3) * 2 = 966.
  const size_t offset = (static_cast<size_t>(y) * width + x) * 2;
  return static_cast<uint16_t>(page[offset] | page[offset + 1] << 8);
}
// Passed as the red component of the outline; the tests show that -1 in any one component leaves
// the outline out.
const int noOutline = -1;

// A 16-bit page in ordinary memory stands in for the framebuffer; the fonts are copied into the
// data directory of a simulation root.
class TextTest : public ::testing::Test {
 protected:
  // Holds the data directory that the fonts are read from and that the debug log, read back by
  // sim.log(), is written to.
  SimRoot sim;
  std::unique_ptr<MemoryPage> page;

  void SetUp() override {
    // fontFace and currentFontName are globals that outlive a test, so a face cached by an earlier
    // test would otherwise be reused.
    forgetFont();
    installFont("DejaVuSans.ttf", "DejaVuSans.ttf");
    usePanel(480, 272);
  }
  void TearDown() override {
    forgetFont();
    page.reset();
  }

  // Clears the name as well as the face, because drawText keeps the face when it is asked for the
  // same name again.
  static void forgetFont() {
    if (fontFace) FT_Done_Face(fontFace);
    fontFace = nullptr;
    currentFontName.clear();
  }
  void installFont(const std::string& file, const std::string& name) {
    const std::string bytes = sourceFile("tests/data/fonts/" + file);
    // An ASSERT inside a void helper ends only the helper, so a font file that cannot be read
    // still lets SetUp go on.
    ASSERT_FALSE(bytes.empty()) << file;
    sim.writeFile("/mnt/sdcard/Tarnok/" + name, bytes);
  }
  void usePanel(int width, int height) {
    // The old page is released before the new one is made, so no two pages exist at the same time.
    page.reset();
    page = std::make_unique<MemoryPage>(SimPanel{width, height, 16, 1});
  }
  std::vector<uint8_t> memory() const {
    return std::vector<uint8_t>(page->pages(), page->pages() + page->pagesLength());
  }
  void clearPage() { std::memset(page->pages(), 0, page->pagesLength()); }
  int panelWidth() const { return page->panel().width; }
  int panelHeight() const { return page->panel().height; }

  void draw(const Box& box, const char* text, int align, double size = 20, int outlineR = noOutline,
            const char* font = "DejaVuSans.ttf") {
    // The outline colour is outlineR for red and 0 for green and blue.
    drawText(box.x1, box.y1, box.x2, box.y2, text, font, size, align, white, white, white, outlineR, 0, 0);
  }
  uint16_t at(int x, int y) const {
    const uint8_t* pixel = page->at(x, y);
    return static_cast<uint16_t>(pixel[0] | pixel[1] << 8);
  }
  bool blank() const {
    for (uint8_t byte : memory())
      if (byte != 0) return false;
    return true;
  }
  // Scans the whole panel, so the result covers whatever has been drawn since the page was last
  // cleared.
  InkBox ink() const {
    InkBox box;
    for (int y = 0; y < panelHeight(); ++y)
      for (int x = 0; x < panelWidth(); ++x)
        if (at(x, y) != 0) {
          box.left = std::min(box.left, x);
          box.right = std::max(box.right, x);
          box.top = std::min(box.top, y);
          box.bottom = std::max(box.bottom, y);
        }
    return box;
  }
  InkBox inkOf(const Box& box, const char* text, int align, double size = 20) {
    // Clearing first means that only this drawing counts towards the ink box.
    clearPage();
    draw(box, text, align, size);
    return ink();
  }
};

TEST_F(TextTest, LeftTopPutsBaselineOneStringHeightBelowTheTopEdge) {
  // "H" stands on the baseline, so its lowest row is the one just above it.
  const InkBox h = inkOf(Box{10, 20, 200, 60}, "H", TextAlignLeft | TextAlignTop);
  // With left-top alignment the top of the string box, here the top of the "H", lies on y1.
  EXPECT_EQ(h.top, 20);
  EXPECT_EQ(h.bottom + 1, 20 + h.height());
  EXPECT_GE(h.left, 10);  // the pen starts at x = 10; the glyph's own left bearing follows
  EXPECT_LE(h.left, 13);
  // An empty log means no error message was written.
  EXPECT_EQ(sim.log(), "");
}

struct AlignCase {
  int align;
  int x;
  int y;
};

TEST(AlignedBaselineStartTest, WorkedByHand) {
  // The box from x 10 to 200 and, y up, from 252 down to 212; a string box 50 wide, 14 high.
  const AlignCase cases[] = {
      {0, 79, 225},  // (10 + 200 - 50) / 2 - 1 and (252 + 212 - 14) / 2
      {TextAlignLeft | TextAlignTop, 10, 238},
      {TextAlignRight | TextAlignBottom, 150, 212},
      {TextAlignRight, 150, 225},
      {TextAlignTop, 79, 238},
      {TextAlignLeft | TextAlignRight | TextAlignTop | TextAlignBottom, 10, 238},
  };
  // Traced: Right|Bottom gives x = 200 - 50 = 150 with the baseline on the lower edge, 212;
  // Left|Top gives x = 10 and y = 252 - 14 = 238; TextAlignTop alone keeps the centred x of 79.
  // With all four flags set the result equals Left|Top, so left and top win.
  for (const AlignCase& c : cases) {
    // Arguments are x1, y1, x2, y2 with y measured upward, then the string box's width and height,
    // then the flags.
    const Point start = alignedBaselineStart(10, 252, 200, 212, 50, 14, c.align);
    EXPECT_EQ(start.x, c.x) << "align " << c.align;
    EXPECT_EQ(start.y, c.y) << "align " << c.align;
  }
  // A string wider and taller than its box: the centring divisions truncate toward zero,
  // (0 + 1 - 4) / 2 - 1 = -2 and (1 + 0 - 4) / 2 = -1.
  const Point start = alignedBaselineStart(0, 1, 1, 0, 4, 4, 0);
  EXPECT_EQ(start.x, -2);
  EXPECT_EQ(start.y, -1);
}

TEST_F(TextTest, EachAlignmentPlacesTheStringBoxInTheBox) {
  // The third box is smaller than the string, so the placement has to hang over its edges.
  const Box boxes[] = {{10, 20, 200, 60}, {31, 41, 301, 122}, {100, 100, 101, 101}};
  const int aligns[] = {0,
                        TextAlignRight | TextAlignBottom,
                        TextAlignRight,
                        TextAlignBottom,
                        TextAlignLeft,
                        TextAlignTop,
                        TextAlignLeft | TextAlignRight | TextAlignTop | TextAlignBottom};
  const int frameHeight = panelHeight();
  for (const Box& box : boxes) {
    // The glyphs' own offsets from the start of the baseline, learnt from the left-top placement,
    // where the pen starts at x1 and the string box's top lies at y1.
    const InkBox reference = inkOf(box, "Hag", TextAlignLeft | TextAlignTop);
    const int width = reference.width();
    const int height = reference.height();
    // The distance from the pen start to the first inked column.
    const int xMin = reference.left - box.x1;
    // The height of the ink above the baseline: the left-top baseline in y-up terms is frameHeight
    // - y1 - height, the ink's top in y-up terms is frameHeight - reference.top, and this is their
    // difference.
    const int yMax = frameHeight - (frameHeight - box.y1 - height) - reference.top;
    // alignedBaselineStart works with y up, so the edges of the box are flipped against the frame
    // height.
    const int yUp1 = frameHeight - box.y1;
    const int yUp2 = frameHeight - box.y2;
    for (int align : aligns) {
      const Point start = alignedBaselineStart(box.x1, yUp1, box.x2, yUp2, width, height, align);
      const InkBox placed = inkOf(box, "Hag", align);
      EXPECT_EQ(placed.left, start.x + xMin) << "align " << align << " in box " << box.x1 << "," << box.y1;
      // The expected ink top lies yMax above the baseline and is turned back into y-down terms.
      EXPECT_EQ(placed.top, frameHeight - start.y - yMax) << "align " << align << " in box " << box.x1 << "," << box.y1;
      // The string box here is the ink's own size, so no alignment may change it.
      EXPECT_EQ(placed.width(), width);
      EXPECT_EQ(placed.height(), height);
    }
  }
}

TEST_F(TextTest, RotationsTurnTheDrawnPage) {
  const Box box{40, 60, 300, 120};
  draw(box, "Turn 90", 0);
  const std::vector<uint8_t> upright = memory();
  ASSERT_FALSE(blank());

  // A quarter turn: the caller names the corners on the turned panel, and the text runs down it.
  usePanel(272, 480);
  canvas.rotate90 = true;
  // On the turned 272 x 480 panel a point (x, y) of the upright page maps to (271 - y, x), so the
  // box's corners are mapped the same way.
  draw(Box{271 - box.y1, box.x1, 271 - box.y2, box.x2}, "Turn 90", 0);
  for (int y = 1; y < 272; ++y)
    for (int x = 1; x < 480; ++x) ASSERT_EQ(at(271 - y, x), wordAt(upright, 480, x, y)) << x << "," << y;
  // Kept so that the combined turn can be checked as a half turn of this page.
  const std::vector<uint8_t> quarter = memory();

  usePanel(480, 272);
  canvas.rotate180 = true;
  draw(box, "Turn 90", 0);
  for (int y = 1; y < 271; ++y)
    for (int x = 1; x < 479; ++x) ASSERT_EQ(at(479 - x, 271 - y), wordAt(upright, 480, x, y)) << x << "," << y;

  // Both: the half turn of the quarter-turned page.
  usePanel(272, 480);
  canvas.rotate90 = canvas.rotate180 = true;
  draw(Box{271 - box.y1, box.x1, 271 - box.y2, box.x2}, "Turn 90", 0);
  for (int y = 1; y < 479; ++y)
    for (int x = 1; x < 271; ++x) ASSERT_EQ(at(271 - x, 479 - y), wordAt(quarter, 272, x, y)) << x << "," << y;
}

TEST_F(TextTest, OutlineIsAHaloAroundEveryCoveredPixel) {
  const Box box{40, 60, 300, 120};
  draw(box, "Hag", 0, 20, noOutline);
  const std::vector<uint8_t> plain = memory();
  const auto plainAt = [&](int x, int y) { return wordAt(plain, 480, x, y); };
  clearPage();
  // Red outline component 255 with green and blue 0.
  drawText(box.x1, box.y1, box.x2, box.y2, "Hag", "DejaVuSans.ttf", 20, 0, white, white, white, 255, 0, 0);
  int haloPixels = 0;
  // The margin of two pixels keeps each neighbour looked at inside the page.
  for (int y = 2; y < 270; ++y)
    for (int x = 2; x < 478; ++x) {
      // Fully covered pixels keep the full text colour on top of the outline.
      if (plainAt(x, y) == 0xFFFF) {
        EXPECT_EQ(at(x, y), 0xFFFF) << x << "," << y;
      }
      // Every neighbour of any covered pixel must be inked, which gives a ring one pixel wide.
      for (int dy = -1; dy <= 1 && plainAt(x, y) != 0; ++dy)
        for (int dx = -1; dx <= 1; ++dx) EXPECT_NE(at(x + dx, y + dy), 0) << x + dx << "," << y + dy;
      if (plainAt(x, y) == 0 && at(x, y) != 0) {
        // A pixel that the plain drawing left black and that is now inked comes only from the
        // outline, so its red field, the top five bits, must be full.
        EXPECT_EQ(at(x, y) & 0xF800, 0xF800) << x << "," << y;
        ++haloPixels;
      }
    }
  EXPECT_GT(haloPixels, 0);
}

TEST_F(TextTest, OutlineComponentOfMinusOneDrawsNone) {
  const Box box{40, 60, 300, 120};
  draw(box, "Hag", 0);
  const std::vector<uint8_t> plain = memory();
  // Each component is set to -1 in turn while the other two are 0, and each time the page must
  // equal the drawing without an outline.
  for (int missing = 0; missing < 3; ++missing) {
    clearPage();
    int outline[3] = {0, 0, 0};
    outline[missing] = -1;
    drawText(box.x1, box.y1, box.x2, box.y2, "Hag", "DejaVuSans.ttf", 20, 0, white, white, white, outline[0],
             outline[1], outline[2]);
    EXPECT_EQ(memory(), plain) << "component " << missing;
  }
}

TEST_F(TextTest, KernedPairIsDrawnCloserThanItsAdvances) {
  const Box box{20, 20, 460, 200};
  const int leftTop = TextAlignLeft | TextAlignTop;
  // The right edge of a pair minus that of its second glyph alone is where the second glyph starts.
  const int unkerned = inkOf(box, "AA", leftTop, 40).right - inkOf(box, "A", leftTop, 40).right;
  const int kerned = inkOf(box, "AV", leftTop, 40).right - inkOf(box, "V", leftTop, 40).right;
  // This holds only if the font kerns V closer to A than a second A.
  EXPECT_LT(kerned, unkerned);
}

TEST_F(TextTest, AtMostSeventyGlyphsAreDrawnAndLongerTextIsReported) {
  const Box box{10, 10, 470, 100};
  const int leftTop = TextAlignLeft | TextAlignTop;
  const std::string seventy(70, 'l');
  // Exactly 70 glyphs already produce the too-big message; size 8 keeps them inside the box.
  draw(box, seventy.c_str(), leftTop, 8);
  const std::vector<uint8_t> seventyDrawn = memory();
  EXPECT_EQ(sim.log(), "### string too big: " + seventy + "\n");

  clearPage();
  draw(box, std::string(100, 'l').c_str(), leftTop, 8);
  // A 100-character string draws the same pixels as 70, so drawing stops after 70 glyphs.
  EXPECT_EQ(memory(), seventyDrawn);

  // Removing the log file empties what sim.log() returns.
  sim.remove("/mnt/sdcard/Tarnok/Debug.log");
  draw(box, std::string(69, 'l').c_str(), leftTop, 8);
  EXPECT_EQ(sim.log(), "");

  // A message longer than the shared text buffer is cut to it.
  const std::string huge(300, 'x');
  draw(box, huge.c_str(), leftTop, 8);
  // The test expects 255 - 16 = 239 characters of the text to survive in the message.
  EXPECT_EQ(sim.log(), "### string too big: " + huge.substr(0, 255 - 16) + "\n");
}

TEST_F(TextTest, CharacterTheFontLacksShowsItsMissingGlyph) {
  const Box box{10, 10, 470, 100};
  const int leftTop = TextAlignLeft | TextAlignTop;
  // Byte 0x01 has no glyph in this font, yet something is still drawn for it.
  inkOf(box, "\x01", leftTop);
  EXPECT_FALSE(blank());
  // The missing glyph also moves the pen on, so the string gets wider.
  EXPECT_GT(inkOf(box, "H\x01H", leftTop).width(), inkOf(box, "HH", leftTop).width());
  EXPECT_EQ(sim.log(), "");
}

TEST_F(TextTest, FractionalSizeIsRoundedNotCut) {
  const Box box{10, 10, 470, 100};
  const auto drawnAt = [&](double size) {
    clearPage();
    draw(box, "MMMMMMMMMM", TextAlignLeft | TextAlignTop, size);
    return memory();
  };
  const std::vector<uint8_t> size20 = drawnAt(20);
  // 20.6 rounds to 21 rather than being cut to 20, so it draws differently from 20.
  EXPECT_NE(drawnAt(20.6), size20);
  EXPECT_EQ(drawnAt(20.999), drawnAt(21));  // 20.999 x 64 + 0.5 = 1344.4, and 21 x 64 = 1344
}

TEST_F(TextTest, EmptyTextDrawsNothing) {
  draw(Box{10, 10, 200, 60}, "", 0);
  EXPECT_TRUE(blank());
  // Nothing is drawn, and the empty string box is logged.
  EXPECT_EQ(sim.log(), "### Error growing string box for: \n");
}

TEST_F(TextTest, EmptyFontNameAtFirstLoadsAndDrawsNothing) {
  // With no face loaded yet an empty name loads nothing, so setting the pixel size fails and
  // nothing is drawn.
  draw(Box{10, 10, 200, 60}, "Hag", 0, 20, noOutline, "");
  EXPECT_TRUE(blank());
  EXPECT_EQ(fontFace, nullptr);
  EXPECT_EQ(sim.log(), "### Error setting pixel size\n");
}

TEST_F(TextTest, FaceIsKeptForTheSameNameAndReplacedForAnother) {
  // The same font bytes under a second name, so a change of face can show only through the pointer
  // and the name.
  installFont("DejaVuSans.ttf", "Other.ttf");
  const Box box{10, 10, 200, 60};
  draw(box, "a", 0);
  const FT_Face first = fontFace;
  ASSERT_NE(first, nullptr);
  draw(box, "b", 0);
  // The same name keeps the same face pointer without loading again.
  EXPECT_EQ(fontFace, first);
  draw(box, "c", 0, 20, noOutline, "Other.ttf");
  EXPECT_NE(fontFace, nullptr);
  EXPECT_EQ(currentFontName, "Other.ttf");
  EXPECT_EQ(sim.log(), "");
}

TEST_F(TextTest, MissingFontKeepsThePreviousFaceAndIsNotRetried) {
  const Box box{10, 10, 200, 60};
  draw(box, "a", 0);
  const FT_Face previous = fontFace;
  clearPage();
  draw(box, "a", 0, 20, noOutline, "Missing.ttf");
  // The second attempt adds no second load error: the name is recorded even though loading failed.
  draw(box, "a", 0, 20, noOutline, "Missing.ttf");
  EXPECT_EQ(fontFace, previous);
  EXPECT_EQ(currentFontName, "Missing.ttf");
  // The previous face is still used for drawing.
  EXPECT_FALSE(blank());
  EXPECT_EQ(sim.log(), "### Error loading font face!\n");
}

TEST_F(TextTest, FontNamesStayInsideTheDataDirectory) {
  // A font outside the data directory, one in a subdirectory, and one whose name only starts with
  // dots.
  sim.writeFile("/mnt/sdcard/DejaVuSans.ttf", sim.readFile("/mnt/sdcard/Tarnok/DejaVuSans.ttf"));
  sim.writeFile("/mnt/sdcard/Tarnok/fonts/Sub.ttf", sim.readFile("/mnt/sdcard/Tarnok/DejaVuSans.ttf"));
  sim.writeFile("/mnt/sdcard/Tarnok/..dots.ttf", sim.readFile("/mnt/sdcard/Tarnok/DejaVuSans.ttf"));
  struct NameCase {
    std::string name;
    bool refused;
  };
  const NameCase cases[] = {
      {"../DejaVuSans.ttf", true},
      {"fonts/../../DejaVuSans.ttf", true},
      {sim.root() + "/mnt/sdcard/DejaVuSans.ttf", true},
      {"fonts/..", true},
      {"fonts/Sub.ttf", false},
      {"..dots.ttf", false},
  };
  for (const NameCase& c : cases) {
    // Without a cached face a refused name cannot be hidden by a face that is already loaded.
    forgetFont();
    sim.remove("/mnt/sdcard/Tarnok/Debug.log");
    clearPage();
    draw(Box{10, 10, 200, 60}, "Hag", 0, 20, noOutline, c.name.c_str());
    if (c.refused) {
      EXPECT_TRUE(blank()) << c.name;
      EXPECT_EQ(sim.log(),
                "### Font name leads outside the data directory: " + c.name + "\n### Error setting pixel size\n");
    } else {
      EXPECT_FALSE(blank()) << c.name;
      EXPECT_EQ(sim.log(), "") << c.name;
    }
  }
}

TEST_F(TextTest, FontPathLongerThanTheTextBufferIsCut) {
  const std::string name(400, 'f');
  draw(Box{10, 10, 200, 60}, "Hag", 0, 20, noOutline, name.c_str());
  EXPECT_TRUE(blank());
  // The cut path names no file, so no face loads and setting the pixel size fails too.
  EXPECT_EQ(sim.log(), "### Error loading font face!\n### Error setting pixel size\n");
}

TEST_F(TextTest, SizeWithoutAnIntCharacterHeightIsRefused) {
  const Box box{10, 10, 200, 60};
  // The first drawing loads the face, so the later failures come from the size alone.
  draw(box, "a", 0);
  sim.remove("/mnt/sdcard/Tarnok/Debug.log");
  // NaN and both huge values have no character height that fits an int, and each draws once and
  // logs once.
  for (double size : {std::nan(""), 1e300, -1e300}) draw(box, "a", 0, size);
  EXPECT_EQ(sim.log(), "### Error setting pixel size\n### Error setting pixel size\n### Error setting pixel size\n");
}

TEST_F(TextTest, EmbeddedBitmapFontIsPlacedInTheBoxToo) {
  // Bitmap glyphs are not moved by rendering: the placement must still move them into the box.
  installFont("5x7.pcf.gz", "5x7.pcf.gz");
  const Box box{100, 50, 200, 90};
  const int aligns[] = {TextAlignLeft | TextAlignTop, TextAlignRight | TextAlignBottom};
  for (int align : aligns) {
    clearPage();
    // Drawn at size 7, the size this bitmap font is built for.
    draw(box, "HH", align, 7, noOutline, "5x7.pcf.gz");
    const InkBox drawn = ink();
    ASSERT_FALSE(blank()) << sim.log();
    EXPECT_GE(drawn.left, box.x1) << align;
    EXPECT_LE(drawn.right, box.x2) << align;
    EXPECT_GE(drawn.top, box.y1) << align;
    EXPECT_LE(drawn.bottom, box.y2) << align;
    // Two glyphs of this bitmap font together take at most 12 columns.
    EXPECT_LE(drawn.width(), 12) << align;
    // The side named by the alignment lies within two pixels of its edge of the box.
    EXPECT_EQ(align & TextAlignLeft ? drawn.left - box.x1 <= 2 : box.x2 - drawn.right <= 2, true) << align;
  }
}

// Coverage bitmaps drawn one by one: '.' untouched, 'O' outline, 'W' full text colour, 'F' text at
// coverage 128 over the outline, 'h' text at coverage 128 over the black page.
struct BitmapCase {
  const char* what;
  unsigned char pixelMode;
  // Bytes per bitmap row; it can exceed the width, and the extra bytes are padding.
  int pitch;
  std::vector<unsigned char> buffer;
  int outlineR;
  std::vector<std::string> expected;
};

uint16_t pixelOf(char symbol) {
  switch (symbol) {
    case 'O': return 0xF800;
    case 'W': return 0xFFFF;
    case 'F': return 0xFC10;
    // Half coverage of white over the red outline, per the legend above.
    case 'h': return 0x8410;
    // Half coverage of white over black.
    default: return 0;
  }
}

TEST_F(TextTest, GlyphBitmapGetsCoverageAndOneRingOfOutline) {
  // Three columns, two rows: full and half coverage on top, half coverage at the bottom right.
  const std::vector<unsigned char> gray = {255, 128, 0, 0, 0, 128};
  // The pitch is 4, so the fourth byte of each row, 77, is padding that must not be drawn.
  const std::vector<unsigned char> padded = {255, 128, 0, 77, 0, 0, 128, 77};
  // One bit per pixel, highest bit first: 0xC0 sets the first two pixels of row 0 and 0x20 sets
  // the third pixel of row 1.
  const std::vector<unsigned char> mono = {0xC0, 0x20};
  // A 5 x 4 window starting one pixel up and left of the bitmap; the ring surrounds only the
  // covered pixels, so the top-right and bottom-left corners stay untouched.
  const std::vector<std::string> outlined = {"OOOO.", "OWFOO", "OOOFO", "..OOO"};
  const BitmapCase cases[] = {
      {"gray", FT_PIXEL_MODE_GRAY, 3, gray, 255, outlined},
      {"gray, rows padded", FT_PIXEL_MODE_GRAY, 4, padded, 255, outlined},
      {"gray without outline", FT_PIXEL_MODE_GRAY, 3, gray, noOutline, {".....", ".Wh..", "...h.", "....."}},
      {"one bit per pixel", FT_PIXEL_MODE_MONO, 1, mono, 255, {"OOOO.", "OWWOO", "OOOWO", "..OOO"}},
  };
  for (const BitmapCase& c : cases) {
    clearPage();
    std::vector<unsigned char> buffer = c.buffer;
    FT_Bitmap bitmap = {};
    bitmap.rows = 2;
    bitmap.width = 3;
    bitmap.pitch = c.pitch;
    bitmap.buffer = buffer.data();
    bitmap.pixel_mode = c.pixelMode;
    // The bitmap's top-left pixel goes to (10, 20), which is why the window starts at (9, 19).
    drawGlyphBitmap(bitmap, 10, 20, white, white, white, c.outlineR, 0, 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x)
        EXPECT_EQ(at(9 + x, 19 + y), pixelOf(c.expected[y][x])) << c.what << " at " << x - 1 << "," << y - 1;
    // The outline widens the ink by one pixel on each side, from 3 to 5.
    EXPECT_EQ(ink().width(), c.outlineR == noOutline ? 3 : 5) << c.what;
  }
}

}  // namespace
