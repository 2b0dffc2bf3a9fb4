// The BMP decoder: 8-bit palette and 24-bit files, uncompressed, rows stored either way up,
// decoded into picture words (display/pixel_format.h). Pure: over a buffer that holds exactly
// the file's bytes, without I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// The header read, the words allocated and decoded: pixels holds header.width x header.height
// words when fault is None, nothing otherwise.
struct DecodedBmp {
  BmpFault fault;
  BmpHeader header;
  std::vector<uint16_t> pixels;
  int badIndex;  // on a PaletteIndex fault
};
DecodedBmp decodeBmp(const uint8_t* file, size_t length);
