// Pictures: BMP files (8-bit palette or 24-bit) and headerless raw files of the data directory
// loaded into 16-bit picture words (display/pixel_format.h); the picture walk draws them.
#pragma once

#include <cstdint>

// A picture in memory: width picture words a row, rows from the top, no padding.
struct Image {
  uint16_t* pixels;
  int width;
  int height;
};

extern Image currentImage;  // filled by the loaders; drawImage reads its pixels; never freed here

// Decodes a BMP file of the data directory into a new buffer at currentImage. The caller owns it.
bool loadBmp(const char* name);
// Reads a headerless file of RGB565 words into a new buffer at currentImage.pixels; the caller
// sets the width and height.
bool loadRawImage(const char* name);

// Words of currentImage that a drawing may read: its width times its height, but no more than
// the last load decoded when its pixels are that load's.
int64_t currentImageWords();
