// The fast drawing primitives against the per-pixel form on random shapes, colours, alphas and
// panels: every byte of the page must come out the same.
#include "display/draw.h"
#include "display/drawing_forms.h"

#include "diff_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>

namespace {

// Every value comes from the one generator it refers to, which also picks each case's panel and
// noise, so a seed replays the whole run case by case. Being a reference, the generator must
// outlive the Shapes.
class Shapes {
 public:
  explicit Shapes(std::mt19937& random) : random_(random) {}

  // Both ends are included: between(-2, 2) gives one of five values.
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  // True about once in n calls: oneIn(6) holds with chance 1/6.
  bool oneIn(int n) { return between(1, n) == 1; }

  // Mostly proper components, sometimes ones the packing must cut to its bits.
  int component() { return oneIn(8) ? between(-40, 300) : between(0, 255); }
  // Half of the calls give 255 and a quarter take one of the listed values, which include ones
  // below 0 and above 255. The last quarter is any value from 0 to 255.
  int alpha() {
    static const int special[] = {-5, 0, 1, 2, 127, 128, 253, 254, 255, 256, 300};
    return oneIn(2) ? 255 : oneIn(2) ? special[between(0, static_cast<int>(std::size(special)) - 1)] : between(0, 255);
  }
  // A coordinate on the panel or a little past either edge.
  int coordinate(int size) { return between(-12, size + 12); }
  // Whole numbers, halves and quarters, and arbitrary fractions.
  double position(int size) {
    const int whole = coordinate(size);
    // Case 0 adds 0, 0.25, 0.5 or 0.75 and case 1 adds a fraction in [0, 1). Cases 2 and 3 both
    // fall to the default, so half of all positions stay whole.
    switch (between(0, 3)) {
      case 0: return whole + between(0, 3) * 0.25;
      case 1: return whole + std::uniform_real_distribution<double>(0.0, 1.0)(random_);
      default: return whole;
    }
  }
  double width() {
    static const double widths[] = {-1.0, 0.0, 0.5, 1.0, 1.0000001, 1.5, 2.0, 2.3, 2.5, 3.0, 3.7, 4.0, 6.0, 7.0};
    // Three calls in four take a listed width, among them -1, 0 and one just above 1. The fourth
    // is any width in [0, 14).
    return oneIn(4) ? std::uniform_real_distribution<double>(0.0, 14.0)(random_)
                    : widths[between(0, static_cast<int>(std::size(widths)) - 1)];
  }

 private:
  std::mt19937& random_;
};

// Components stay int so that values outside 0..255 reach the drawing functions as they are.
struct Colour {
  int red, green, blue, alpha;
};

// Starts with a space so it can follow a shape's text directly.
std::string describe(const Colour& c) {
  std::ostringstream text;
  text << " colour " << c.red << "," << c.green << "," << c.blue << " alpha " << c.alpha;
  return text.str();
}

// Runs cases random shapes on random panels; each case draws one shape both ways.
void compareOnRandomPanels(unsigned seed, int cases,
                           const std::function<std::string(Shapes&, const SimPanel&, std::function<void()>&)>& shape) {
  // ASSERT_TRUE returns from this function at the first case that differs, and its message holds
  // the case number, shape and panel. drew counts the cases that changed any byte: with 400 cases
  // it must reach at least 201.
  std::mt19937 random(seed);
  Shapes shapes(random);
  int drew = 0;
  for (int i = 0; i < cases; ++i) {
    const SimPanel panel = randomPanel(random);
    // A new page, with fresh noise, for every case. Its destructor switches the module back to the
    // fast form.
    DiffPage page(panel, random, useReferenceDrawing);
    std::function<void()> draw;
    // The callback fills draw and returns the text used only in failure messages.
    const std::string what = shape(shapes, panel, draw);
    ASSERT_TRUE(page.sameBytes(draw)) << "case " << i << ": " << what << " on " << describePanel(panel);
    // changed() runs after sameBytes, so it looks at the page the fast form left.
    drew += page.changed();
  }
  EXPECT_GT(drew, cases / 2) << "most cases must draw something";
}

Colour randomColour(Shapes& shapes) {
  return Colour{shapes.component(), shapes.component(), shapes.component(), shapes.alpha()};
}

TEST(DrawDiffTest, Rectangles) {
  compareOnRandomPanels(1, 400, [](Shapes& s, const SimPanel& panel, std::function<void()>& draw) {
    const Colour c = randomColour(s);
    // Even kinds are the screen forms, sized by the panel; odd kinds are the virtual forms, sized
    // by the virtual screen. names follows the same order as the switch.
    const int kind = s.between(0, 5);
    const bool screen = kind % 2 == 0;
    const int width = screen ? panel.width : panel.virtualWidth;
    const int height = screen ? panel.height : panel.virtualHeight;
    const int x0 = s.coordinate(width), y0 = s.coordinate(height);
    // Thin and flat rectangles too, where the bevel's and border's edges cross.
    const int x1 = s.oneIn(6) ? x0 + s.between(-2, 2) : s.coordinate(width);
    const int y1 = s.oneIn(6) ? y0 + s.between(-2, 2) : s.coordinate(height);
    // Drawn for every kind and printed in every description, though only kinds 2 and 3 pass it on.
    const int borderAlpha = s.alpha();
    static const char* const names[] = {"fillScreenRect",         "fillRect",
                                        "fillScreenBorderedRect", "fillBorderedRect",
                                        "fillScreenBevelRect",    "fillBevelRect"};
    // Captures by value, because sameBytes runs draw twice after this callback has returned.
    draw = [=] {
      switch (kind) {
        case 0: fillScreenRect(x0, y0, x1, y1, c.red, c.green, c.blue, c.alpha); break;
        case 1: fillRect(x0, y0, x1, y1, c.red, c.green, c.blue, c.alpha); break;
        case 2: fillScreenBorderedRect(x0, y0, x1, y1, c.red, c.green, c.blue, c.alpha, borderAlpha); break;
        case 3: fillBorderedRect(x0, y0, x1, y1, c.red, c.green, c.blue, c.alpha, borderAlpha); break;
        case 4: fillScreenBevelRect(x0, y0, x1, y1, c.red, c.green, c.blue, c.alpha); break;
        default: fillBevelRect(x0, y0, x1, y1, c.red, c.green, c.blue, c.alpha); break;
      }
    };
    std::ostringstream text;
    text << names[kind] << " " << x0 << "," << y0 << " " << x1 << "," << y1 << describe(c) << " border alpha "
         << borderAlpha;
    return text.str();
  });
}

TEST(DrawDiffTest, LinesWithFractionalWidthsAndEnds) {
  compareOnRandomPanels(2, 600, [](Shapes& s, const SimPanel& panel, std::function<void()>& draw) {
    const Colour c = randomColour(s);
    const double width = s.width();
    std::ostringstream text;
    if (s.oneIn(4)) {
      const int x0 = s.coordinate(panel.virtualWidth), y0 = s.coordinate(panel.virtualHeight);
      // x and y are kept independently, so a quarter of these drawLine cases have both ends equal.
      const int x1 = s.oneIn(2) ? x0 : s.coordinate(panel.virtualWidth);
      const int y1 = s.oneIn(2) ? y0 : s.coordinate(panel.virtualHeight);
      draw = [=] { drawLine(x0, y0, x1, y1, c.red, c.green, c.blue, width, c.alpha); };
      text << "drawLine " << x0 << "," << y0 << " " << x1 << "," << y1;
    } else {
      // Mostly horizontal and vertical lines, the kind the fast form takes, with sloped ones between.
      const double x0 = s.position(panel.width), y0 = s.position(panel.height);
      // Direction 0 is vertical and 1 horizontal. Direction 4 moves each end only half a pixel or
      // a quarter from the start, or not at all, each half the time; 2 and 3 take free ends.
      const int direction = s.between(0, 4);
      const double x1 = direction == 0 ? x0 : direction == 4 && s.oneIn(2) ? x0 + 0.5 : s.position(panel.width);
      const double y1 = direction == 1 ? y0 : direction == 4 && s.oneIn(2) ? y0 - 0.25 : s.position(panel.height);
      draw = [=] { drawScreenLine(x0, y0, x1, y1, c.red, c.green, c.blue, width, c.alpha); };
      // Seventeen significant digits print each double exactly enough to rebuild the case from the
      // message.
      text.precision(17);
      text << "drawScreenLine " << x0 << "," << y0 << " " << x1 << "," << y1;
    }
    text << " width " << width << describe(c);
    return text.str();
  });
}

TEST(DrawDiffTest, Ellipses) {
  compareOnRandomPanels(3, 300, [](Shapes& s, const SimPanel& panel, std::function<void()>& draw) {
    const Colour c = randomColour(s);
    const bool screen = s.oneIn(2);
    const int cx = s.coordinate(screen ? panel.width : panel.virtualWidth);
    const int cy = s.coordinate(screen ? panel.height : panel.virtualHeight);
    // The range starts at -3, so zero and negative sizes are drawn too.
    const int w = s.between(-3, 90), h = s.between(-3, 90);
    if (screen)
      draw = [=] { fillScreenEllipse(cx, cy, w, h, c.red, c.green, c.blue, c.alpha); };
    else
      draw = [=] { fillEllipse(cx, cy, w, h, c.red, c.green, c.blue, c.alpha); };
    std::ostringstream text;
    text << (screen ? "fillScreenEllipse " : "fillEllipse ") << cx << "," << cy << " " << w << "x" << h << describe(c);
    return text.str();
  });
}

// Alphas 0 and below draw nothing, 255 and above are opaque, every value between blends.
TEST(DrawDiffTest, EveryAlpha) {
  std::mt19937 random(4);
  Shapes s(random);
  // 263 alphas times two depths: 526 pages on a 37 by 23 panel whose virtual screen is the same
  // size.
  for (int alpha = -2; alpha <= 260; ++alpha) {
    for (int bits : {16, 32}) {
      SimPanel panel{37, 23, bits};
      panel.virtualWidth = 37;
      panel.virtualHeight = 23;
      DiffPage page(panel, random, useReferenceDrawing);
      const Colour c{s.component(), s.component(), s.component(), alpha};
      // Captures by reference, which holds because draw runs only inside this iteration.
      const auto draw = [&] {
        fillScreenRect(0, 0, 20, 15, c.red, c.green, c.blue, c.alpha);
        drawScreenLine(3, 18, 30, 18, c.red, c.green, c.blue, 3.0, c.alpha);
        fillScreenBevelRect(22, 2, 35, 12, c.red, c.green, c.blue, c.alpha);
      };
      ASSERT_TRUE(page.sameBytes(draw)) << bits << " bits," << describe(c);
      // Even alpha 1 must change at least one byte.
      EXPECT_EQ(page.changed(), alpha > 0) << "alpha " << alpha;
    }
  }
}

}  // namespace
