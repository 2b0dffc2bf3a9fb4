/*
 * Tests the pixel formats the drawing writes: which depths are accepted, how colours are packed
 * into each format and read back, and how 16-bit picture words with their key bit are written to
 * 16-bit and 32-bit pages.
 */
#include "display/pixel_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(PixelFormatTest, OnlyTheDepthsTheDrawingWrites) {
  const struct {
    int bitsPerPixel;
    bool known;
    PixelFormat format;
    int bytes;
  } cases[] = {
      {16, true, PixelFormat::Rgb565, 2},
      {32, true, PixelFormat::Xrgb8888, 4},
      {24, false, {}, 0},
      {8, false, {}, 0},
      {0, false, {}, 0},
      {-16, false, {}, 0},
  };
  for (const auto& c : cases) {
    PixelFormat format = PixelFormat::Rgb565;
    ASSERT_EQ(pixelFormatOfDepth(c.bitsPerPixel, format), c.known) << c.bitsPerPixel;
    if (!c.known) continue;
    EXPECT_EQ(format, c.format) << c.bitsPerPixel;
    EXPECT_EQ(bytesPerPixel(format), c.bytes) << c.bitsPerPixel;
  }
}

TEST(PixelFormatTest, ColoursStoredAndReadBackInEachFormat) {
  const struct {
    PixelFormat format;
    std::vector<uint8_t> bytes;
    Rgb readBack;
  } cases[] = {
      {PixelFormat::Rgb565, {0xCB, 0x5A}, {88, 88, 88}},
      {PixelFormat::Xrgb8888, {0x5A, 0x5B, 0x5C, 0x00}, {92, 91, 90}},
  };
  for (const auto& c : cases) {
    uint8_t pixel[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // Every byte starts as 0xEE, so the test shows which bytes were written. Rgb565 keeps 5, 6 and
    // 5 bits of 92, 91, 90, which gives 11, 22, 11, packed as 0x5ACB and stored low byte first.
    // Reading back shifts these up to 88, 88, 88, and the low bits are not refilled.
    storeColour(c.format, pixel, 92, 91, 90);
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + c.bytes.size()), c.bytes);
    const Rgb colour = loadColour(c.format, pixel);
    EXPECT_EQ(colour.red, c.readBack.red);
    EXPECT_EQ(colour.green, c.readBack.green);
    EXPECT_EQ(colour.blue, c.readBack.blue);
  }
}

TEST(PixelFormatTest, PictureWordsCarryTheKeyBitAndExpandOnTrueColour) {
  EXPECT_TRUE(isKeyColour(pictureWord(255, 0, 0)));
  EXPECT_FALSE(isKeyColour(pictureWord(254, 0, 0)));
  const uint16_t word = pictureWord(0xFF, 0x80, 0x08);
  // Red, green and blue keep five bits each, at bits 11, 6 and 0: 0xFF, 0x80 and 0x08 give 31, 16
  // and 1.
  EXPECT_EQ(word, 0xF800 | 16 << 6 | pictureKeyBit | 1);
  uint8_t wide[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  storePictureWord(PixelFormat::Xrgb8888, wide, word);
  // Widening shifts each five-bit field up to eight bits, so red 31 becomes 0xF8, and the key bit
  // is dropped.
  EXPECT_EQ(std::vector<uint8_t>(wide, wide + 4), (std::vector<uint8_t>{0x08, 0x80, 0xF8, 0x00}));
  uint8_t narrow[2];
  storePictureWord(PixelFormat::Rgb565, narrow, word);
  EXPECT_EQ(narrow[0] | narrow[1] << 8, word) << "a 16-bit page takes the word as it is";
}

}  // namespace
