// Pictures: BMP files (8-bit palette or 24-bit) and headerless raw files loaded into 16-bit
// pixel words, and a rectangle of a picture drawn scaled into a rectangle of the virtual screen,
// optionally leaving out the pixels of the key colour.
#pragma once

#include <cstddef>
#include <cstdint>

// A picture in memory: width words a row, rows from the top, no padding. A word holds red in
// bits 15-11, green in 10-6, blue in 4-0 and in bit 5 the key bit: 0 for the key colour
// (255, 0, 0 in the file), 1 for every other pixel.
struct Image {
  uint16_t* pixels;
  int width;
  int height;
};

extern Image currentImage;   // filled by the loaders; drawImage reads its pixels; never freed here
extern uint8_t* blitTarget;  // where drawImage writes: pages of yres rows of xres pixels; set by the caller
// drawImage looks up each box's source columns and rows once; with this set it walks them pixel
// by pixel in double precision, the form the fast one is checked against.
extern bool referenceImageDrawing;  // false: the fast form; true: the per-pixel walk

// Decodes a BMP file of the data directory into a new buffer at currentImage. The caller owns it.
bool loadBmp(const char* name);
// Reads a headerless file of RGB565 words into a new buffer at currentImage.pixels; the caller
// sets the width and height.
bool loadRawImage(const char* name);

// Draws srcW x srcH pixels from (srcX, srcY) of currentImage (rows stride pixels apart) scaled
// into the virtual rectangle from corner (x0, y0) to corner (x1, y1), the far corner excluded;
// keyed leaves out the pixels whose key bit is 0. Pixels off the panel are dropped; a source
// rectangle outside the picture draws nothing.
void drawImage(int stride, int srcX, int srcY, int srcW, int srcH, int x0, int y0, int x1, int y1, bool keyed);
void drawImageOpaque(int stride, int srcX, int srcY, int srcW, int srcH, int x0, int y0, int x1, int y1);
void drawImageKeyed(int stride, int srcX, int srcY, int srcW, int srcH, int x0, int y0, int x1, int y1);

// The BMP decoder over a buffer that holds exactly the file's bytes, without I/O.
enum class BmpFault {
  None,
  NotBmp,       // no "BM" signature
  ShortHeader,  // fewer bytes than the two headers
  Depth,        // neither 8 nor 24 bits per pixel
  Compressed,
  BadSize,        // width or height 0, or a negative width
  TooLarge,       // the pixel buffer would not fit an int
  OffsetPastEnd,  // the pixel data would begin past the end of the file
  ShortRows,      // the file ends before the last row it promises
  PaletteIndex,   // an 8-bit pixel names an entry outside the palette
};

struct BmpHeader {
  int width;             // pixels a row
  int storedHeight;      // as in the file: positive when the rows are stored bottom-up
  int height;            // rows
  int bitsPerPixel;      // 8 or 24
  uint32_t dataOffset;   // first byte of the pixel data; the palette ends here
  int64_t rowLength;     // bytes a stored row, padding included
  int64_t paletteCount;  // 4-byte palette entries between the headers and the pixel data
};

// Checks everything the decoding relies on against the file's length; header is filled as far
// as it was read.
BmpFault readBmpHeader(const uint8_t* file, size_t length, BmpHeader& header);
// Decodes a file whose header readBmpHeader accepted into header.width x header.height words,
// the top row first. On a PaletteIndex fault badIndex tells the index.
BmpFault decodeBmpPixels(const uint8_t* file, const BmpHeader& header, uint16_t* pixels, int& badIndex);
