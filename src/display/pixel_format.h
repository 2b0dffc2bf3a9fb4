// How a pixel is stored: the formats of the panel's pages, packed from and unpacked to 8-bit
// components, and the 16-bit words the pictures are decoded to, with their key bit. The only
// place that knows the bits of a pixel.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

struct Rgb {
  int red;
  int green;
  int blue;
};

// The formats the drawing writes. Every switch over them names each one and has no default, so
// a format added here is a compile error wherever it is not handled yet.
enum class PixelFormat {
  Rgb565,    // 16 bits, little-endian: red 15-11, green 10-5, blue 4-0
  Xrgb8888,  // 32 bits: the bytes blue, green, red and 0
};

// The format of a depth in bits per pixel; false for a depth the drawing cannot write.
inline bool pixelFormatOfDepth(int bitsPerPixel, PixelFormat& format) {
  switch (bitsPerPixel) {
    case 16: format = PixelFormat::Rgb565; return true;
    case 32: format = PixelFormat::Xrgb8888; return true;
    default: return false;
  }
}

inline int bytesPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::Rgb565: return 2;
    case PixelFormat::Xrgb8888: return 4;
  }
  std::abort();  // not a format: memory has been overwritten
}

// RGB565: the top 5, 6 and 5 bits of the components.
inline uint16_t packRgb565(int red, int green, int blue) {
  // Unsigned shifts keep the bits of out-of-range components without undefined behaviour.
  return static_cast<uint16_t>(((static_cast<unsigned>(red) << 8) & 0xF800u) |
                               ((static_cast<unsigned>(green) << 3) & 0x07E0u) | ((blue & 0xFFu) >> 3));
}

// Back to 8-bit components, the low bits zero.
inline Rgb expandRgb565(uint16_t word) { return Rgb{(word >> 8) & 0xF8, (word >> 3) & 0xFC, (word << 3) & 0xF8}; }

// Components beyond 0-255 keep their low bits.
inline void storeColour(PixelFormat format, uint8_t* pixel, int red, int green, int blue) {
  switch (format) {
    case PixelFormat::Rgb565: {
      const uint16_t word = packRgb565(red, green, blue);
      pixel[0] = static_cast<uint8_t>(word & 0xFF);
      pixel[1] = static_cast<uint8_t>(word >> 8);
      return;
    }
    case PixelFormat::Xrgb8888:
      pixel[0] = static_cast<uint8_t>(blue);
      pixel[1] = static_cast<uint8_t>(green);
      pixel[2] = static_cast<uint8_t>(red);
      pixel[3] = 0;
      return;
  }
  std::abort();
}

inline Rgb loadColour(PixelFormat format, const uint8_t* pixel) {
  switch (format) {
    case PixelFormat::Rgb565: return expandRgb565(static_cast<uint16_t>(pixel[0] | pixel[1] << 8));
    case PixelFormat::Xrgb8888: return Rgb{pixel[2], pixel[1], pixel[0]};
  }
  std::abort();
}

// Picture words: red in bits 15-11, green in 10-6, blue in 4-0 and in bit 5 the key bit, 0 for
// the key colour (255, 0, 0) and 1 for every other colour.
constexpr uint16_t pictureKeyBit = 0x20;

inline uint16_t pictureWord(uint8_t red, uint8_t green, uint8_t blue) {
  const bool isKey = red == 255 && green == 0 && blue == 0;
  return static_cast<uint16_t>((red >> 3) << 11 | (green >> 3) << 6 | (isKey ? 0 : pictureKeyBit) | blue >> 3);
}

inline bool isKeyColour(uint16_t word) { return !(word & pictureKeyBit); }

// A 16-bit page takes the word as it is, key bit and all; a 32-bit one each component's 5 bits
// shifted up.
inline void storePictureWord(PixelFormat format, uint8_t* pixel, uint16_t word) {
  switch (format) {
    case PixelFormat::Rgb565: std::memcpy(pixel, &word, sizeof word); return;
    case PixelFormat::Xrgb8888:
      pixel[0] = static_cast<uint8_t>((word & 0x1F) << 3);
      pixel[1] = static_cast<uint8_t>(((word >> 6) & 0x1F) << 3);
      pixel[2] = static_cast<uint8_t>((word >> 11) << 3);
      pixel[3] = 0;
      return;
  }
  std::abort();
}
