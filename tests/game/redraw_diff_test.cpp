// Whole redraws of the game screen, fast forms against the per-pixel forms, on random boards,
// colours, panels and virtual screens: every byte of the page must come out the same.
#include "config/catalogue.h"
#include "display/bmp.h"
#include "display/draw.h"
#include "display/drawing_forms.h"
#include "display/picture_boxes.h"
#include "display/picture_walk.h"
#include "game/board.h"
#include "game/layout.h"
#include "game/screen.h"

#include "diff_page.h"
#include "sim_root.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Owns the decoded pixels. image() returns a view into the vector, so the Picture must outlive any
// global holding that view, and its pixels must not be resized in the meantime.
struct Picture {
  std::vector<uint16_t> pixels;
  int width = 0;
  int height = 0;

  Image image() { return Image{pixels.data(), width, height}; }
};

// Reads the asset file and decodes it as a BMP. SetUp treats empty pixels as an unreadable
// picture.
Picture shipped(const std::string& name) {
  const std::string file = sourceFile("assets/" + name);
  DecodedBmp decoded = decodeBmp(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  return Picture{std::move(decoded.pixels), decoded.header.width, decoded.header.height};
}

// A picture of another size than the shipped ones, about half of it key colour.
Picture randomPicture(std::mt19937& random) {
  Picture picture;
  picture.width = std::uniform_int_distribution<int>(5, 130)(random);
  picture.height = std::uniform_int_distribution<int>(5, 130)(random);
  // Each pixel is drawn independently from every possible 16-bit value.
  std::uniform_int_distribution<int> word(0, 0xFFFF);
  for (int i = 0; i < picture.width * picture.height; ++i)
    picture.pixels.push_back(static_cast<uint16_t>(word(random)));
  return picture;
}

class RedrawDiffTest : public ::testing::Test {
 protected:
  Picture x = shipped("x.bmp");
  Picture o = shipped("o.bmp");
  Picture exitPicture = shipped("exit.bmp");

  void SetUp() override {
    ASSERT_FALSE(x.pixels.empty() || o.pixels.empty() || exitPicture.pixels.empty()) << "shipped pictures unreadable";
  }
  // The pictures die with the fixture, so the image globals are cleared and keep no pointers into
  // them.
  void TearDown() override {
    forgetPictureBoxes();  // boxes of pictures that end with the test
    xImage = oImage = exitImage = Image{nullptr, 0, 0};
  }

  // Points the image globals at the pictures and sets the separate width and height globals to
  // match. The exit picture is always the shipped one.
  void usePictures(Picture& xPicture, Picture& oPicture) {
    xImage = xPicture.image();
    oImage = oPicture.image();
    exitImage = exitPicture.image();
    xImageWidth = xPicture.width;
    xImageHeight = xPicture.height;
    oImageWidth = oPicture.width;
    oImageHeight = oPicture.height;
    exitImageWidth = exitPicture.width;
    exitImageHeight = exitPicture.height;
  }
};

TEST_F(RedrawDiffTest, RandomBoardsOnEveryPanel) {
  // A fixed seed keeps the 30 cases the same on every run, so a failing case number can be
  // replayed.
  std::mt19937 random(21);
  const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const struct {
    int width, height;
    bool quarter;
  } panels[] = {{480, 272, false}, {320, 240, false}, {240, 320, true}};
  const int virtualSizes[][2] = {{400, 256}, {480, 272}, {320, 240}, {256, 400}, {300, 180}};
  for (int i = 0; i < 30; ++i) {
    const auto& shape = panels[i % 3];
    // One panel in four uses 32 bits per pixel.
    SimPanel panel{shape.width, shape.height, between(0, 3) == 0 ? 32 : 16};
    // In one case of six, the page start is moved by 1 byte on 16-bit panels, or by 1 to 3 bytes
    // on 32-bit ones.
    if (between(0, 5) == 0) panel.misalignment = between(1, panel.bitsPerPixel / 8 - 1);
    panel.rotate90 = shape.quarter;
    panel.rotate180 = between(0, 3) == 0;
    panel.showingSecondPage = between(0, 1);
    const auto& size = virtualSizes[between(0, 4)];
    panel.virtualWidth = size[0];
    panel.virtualHeight = size[1];
    DiffPage page(panel, random, useReferenceForms);

    Picture otherX = randomPicture(random);
    Picture otherO = randomPicture(random);
    // A third of the cases draw random pictures of other sizes.
    if (between(0, 2) == 0)
      usePictures(otherX, otherO);
    else
      usePictures(x, o);
    backgroundRed = between(0, 255);
    backgroundGreen = between(0, 255);
    backgroundBlue = between(0, 255);
    gridRed = between(0, 255);
    gridGreen = between(0, 255);
    gridBlue = between(0, 255);
    cellsAcross = between(1, 8);
    cellsDown = between(1, 7);
    ASSERT_TRUE(allocateBoard());
    // Layout empties the board, so the cells are filled only after it.
    layoutBoard();
    if (between(0, 3) != 0) rememberScreenPictures();  // as the game does; the rest draws without
    for (int cell = 0; cell < cellsAcross * cellsDown; ++cell) board[cell] = static_cast<CellState>(between(0, 4));
    currentPlayer = between(0, 1);

    std::ostringstream what;
    what << "case " << i << ": " << cellsAcross << "x" << cellsDown << " board, pictures " << xImage.width << "x"
         << xImage.height << " and " << oImage.width << "x" << oImage.height << " on " << describePanel(panel);
    // ASSERT stops at the first case that differs, and its description names the board, the
    // pictures and the panel.
    ASSERT_TRUE(page.sameBytes(redrawScreen)) << what.str();
    // Equal bytes alone would also hold if neither redraw touched the page.
    EXPECT_TRUE(page.changed()) << what.str();
  }
}

}  // namespace
