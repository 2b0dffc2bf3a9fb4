// The picture walk through tables of source columns and rows against the per-pixel walk, on
// random pictures, boxes and panels: every byte of the page must come out the same.
#include "display/drawing_forms.h"
#include "display/image.h"
#include "display/picture_boxes.h"
#include "display/picture_walk.h"

#include "diff_page.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Random words, about a third of them with the key bit clear.
std::vector<uint16_t> randomPicture(std::mt19937& random, int words) {
  std::vector<uint16_t> pixels(static_cast<size_t>(words));
  std::uniform_int_distribution<int> word(0, 0xFFFF);
  std::uniform_int_distribution<int> third(0, 2);
  for (uint16_t& p : pixels) p = static_cast<uint16_t>(third(random) == 0 ? word(random) & ~0x20 : word(random) | 0x20);
  return pixels;
}

struct Box {
  int stride, srcX, srcY, srcW, srcH, x0, y0, x1, y1;
  bool keyed;

  std::string describe() const {
    std::ostringstream text;
    text << (keyed ? "keyed" : "opaque") << " stride " << stride << " source " << srcX << "," << srcY << " " << srcW
         << "x" << srcH << " into " << x0 << "," << y0 << " " << x1 << "," << y1;
    return text.str();
  }
  void draw() const { drawImage(stride, srcX, srcY, srcW, srcH, x0, y0, x1, y1, keyed); }
  void remember() const { rememberPictureBox(stride, srcX, srcY, srcW, srcH, x0, y0, x1, y1, keyed); }
};

// Whether a box is drawn as it comes, remembered first as the game remembers its own, or
// remembered and then drawn after the panel has turned, which must leave the memory unused.
enum class Memory { None, Remembered, TurnedSince };

void prepare(const Box& box, Memory memory) {
  forgetPictureBoxes();
  if (memory != Memory::None) box.remember();
  if (memory == Memory::TurnedSince) canvas.rotate180 = !canvas.rotate180;
}

const char* describe(Memory memory) {
  return memory == Memory::None ? "" : memory == Memory::Remembered ? ", remembered" : ", remembered, then turned";
}

TEST(ImageDiffTest, RandomBoxesMirroredTurnedAndPartlyOffThePanel) {
  std::mt19937 random(11);
  const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  int drew = 0;
  const int cases = 400;
  for (int i = 0; i < cases; ++i) {
    const SimPanel panel = randomPanel(random);
    DiffPage page(panel, random, useReferencePictureWalk);
    const int pictureWidth = between(1, 120);
    const int pictureHeight = between(1, 120);
    Box box;
    box.stride = pictureWidth + (between(0, 3) == 0 ? between(1, 9) : 0);
    std::vector<uint16_t> picture = randomPicture(random, box.stride * pictureHeight);
    currentImage = {picture.data(), box.stride, pictureHeight};
    box.srcW = between(1, pictureWidth);
    box.srcH = between(1, pictureHeight);
    box.srcX = between(0, pictureWidth - box.srcW);
    box.srcY = between(0, pictureHeight - box.srcH);
    // Boxes from a pixel to larger than the screen, in any corner order (mirrored), some reaching
    // past the panel's edges.
    const int across = panel.virtualWidth, down = panel.virtualHeight;
    box.x0 = between(-across / 4, across);
    box.y0 = between(-down / 4, down);
    box.x1 = box.x0 + (between(0, 1) ? 1 : -1) * between(0, between(0, 1) ? 40 : across + across / 2);
    box.y1 = box.y0 + (between(0, 1) ? 1 : -1) * between(0, between(0, 1) ? 40 : down + down / 2);
    box.keyed = between(0, 1);
    const Memory memory = static_cast<Memory>(between(0, 2));
    prepare(box, memory);
    ASSERT_TRUE(page.sameBytes([&] { box.draw(); }))
        << "case " << i << ": " << box.describe() << describe(memory) << " on " << describePanel(panel);
    drew += page.changed();
  }
  forgetPictureBoxes();
  EXPECT_GT(drew, cases / 2) << "most cases must draw something";
}

// Pictures drawn the size the game draws them, quarter and half turns included, on each panel.
TEST(ImageDiffTest, GameSizedPicturesOnEveryPanelAndTurn) {
  std::mt19937 random(12);
  std::vector<uint16_t> mark = randomPicture(random, 100 * 100);
  const struct {
    int width, height;
    bool quarter;
  } panels[] = {{480, 272, false}, {320, 240, false}, {240, 320, true}, {272, 480, true}};
  for (const auto& shape : panels)
    for (const bool half : {false, true})
      for (const bool keyed : {false, true})
        for (const int bits : {16, 32})
          for (const Memory memory : {Memory::None, Memory::Remembered}) {
            SimPanel panel{shape.width, shape.height, bits};
            panel.rotate90 = shape.quarter;
            panel.rotate180 = half;
            DiffPage page(panel, random, useReferencePictureWalk);
            currentImage = {mark.data(), 100, 100};
            const Box boxes[] = {{100, 0, 0, 100, 100, 12, 8, 111, 76, keyed},
                                 {100, 0, 0, 100, 100, 260, 178, 359, 246, keyed},
                                 {100, 0, 0, 100, 100, 376, 232, 398, 254, keyed},
                                 {100, 0, 0, 100, 100, 398, 254, 376, 232, keyed},
                                 {100, 0, 0, 100, 100, 300, 200, 420, 300, keyed}};
            for (const Box& box : boxes) {
              prepare(box, memory);
              ASSERT_TRUE(page.sameBytes([&] { box.draw(); }))
                  << box.describe() << describe(memory) << " on " << describePanel(panel);
            }
            EXPECT_TRUE(page.changed());
          }
  forgetPictureBoxes();
}

// A panel wider than the walk's tables: the per-pixel walk draws it.
TEST(ImageDiffTest, PanelWiderThanTheTables) {
  std::mt19937 random(13);
  std::vector<uint16_t> picture = randomPicture(random, 30 * 2);
  SimPanel panel{2500, 3, 16};
  panel.virtualWidth = 2500;
  panel.virtualHeight = 3;
  DiffPage page(panel, random, useReferencePictureWalk);
  currentImage = {picture.data(), 30, 2};
  const Box box{30, 0, 0, 30, 2, 0, 0, 2500, 3, true};
  EXPECT_TRUE(page.sameBytes([&] { box.draw(); }));
  EXPECT_TRUE(page.changed());
}

}  // namespace
