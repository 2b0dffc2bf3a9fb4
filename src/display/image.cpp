#include "display/image.h"

#include "device/data_file.h"
#include "device/log.h"
#include "display/framebuffer.h"
#include "platform/platform.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>

Image currentImage = {nullptr, 0, 0};
uint8_t* blitTarget = nullptr;
bool referenceImageDrawing = false;

namespace {

constexpr uint32_t bmpHeadersLength = 54;  // BITMAPFILEHEADER and a 40-byte BITMAPINFOHEADER
constexpr uint16_t keyBit = 0x20;

// The buffer of the last successful load and the words it holds: a picture drawn from it is
// never read past its end, whatever width and height the caller put into currentImage.
const uint16_t* loadedPixels = nullptr;
int64_t loadedWords = 0;

// Pictures are read whole into memory, and their sizes are ints.
constexpr int64_t maxPictureFileLength = INT_MAX - 1;

void logBmpFault(BmpFault fault, const char* name, const BmpHeader& header, int badIndex) {
  switch (fault) {
    case BmpFault::None: break;
    case BmpFault::NotBmp: logFormatted("%s: Doesn't look like a BMP-file...?", name); break;
    case BmpFault::ShortHeader: logFormatted("%s: File too short for a BMP header!", name); break;
    case BmpFault::Depth: logFormatted("%s: This depth is not supportet, use 8 or 24 bit!", name); break;
    case BmpFault::Compressed: logFormatted("%s: Compressed bmps are not supportet!", name); break;
    case BmpFault::BadSize:
      logFormatted("%s: Size %i x %i has no pixels or a negative width!", name, header.width, header.storedHeight);
      break;
    case BmpFault::TooLarge:
      logFormatted("%s: Size %i x %i is too large!", name, header.width, header.storedHeight);
      break;
    case BmpFault::OffsetPastEnd:
      logFormatted("%s: Pixel data offset %u lies past the end of the file!", name, header.dataOffset);
      break;
    case BmpFault::ShortRows: logFormatted("%s: File ends before the last row of pixels!", name); break;
    case BmpFault::PaletteIndex: logFormatted("%s: Palette index %i lies outside the palette!", name, badIndex); break;
  }
}

uint16_t read16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

uint32_t read32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint16_t pixelWord(uint8_t red, uint8_t green, uint8_t blue) {
  const bool isKey = red == 255 && green == 0 && blue == 0;
  return static_cast<uint16_t>((red >> 3) << 11 | (green >> 3) << 6 | (isKey ? 0 : keyBit) | blue >> 3);
}

// Decodes the checked file into a new pixel buffer at currentImage.
bool decodeIntoCurrentImage(const char* name, const uint8_t* file, size_t length) {
  BmpHeader header;
  BmpFault fault = readBmpHeader(file, length, header);
  if (fault != BmpFault::None) {
    logBmpFault(fault, name, header, 0);
    return false;
  }
  const Image previous = currentImage;
  currentImage.width = header.width;
  currentImage.height = header.height;
  // The buffer always holds 16-bit words, whatever the display's depth (checked to fit an int).
  const int bufferBytes = header.width * header.height * 2 + 1;
  uint16_t* pixels = static_cast<uint16_t*>(std::malloc(static_cast<size_t>(bufferBytes)));
  currentImage.pixels = pixels;
  if (!pixels) {
    logFormatted("%s: Got NULL while trying to allocate %i bytes for image-buffer!", name, bufferBytes);
    return false;
  }
  int badIndex = 0;
  fault = decodeBmpPixels(file, header, pixels, badIndex);
  if (fault != BmpFault::None) {
    std::free(pixels);
    currentImage = previous;
    logBmpFault(fault, name, header, badIndex);
    return false;
  }
  loadedPixels = pixels;
  loadedWords = static_cast<int64_t>(header.width) * header.height;
  return true;
}

// Words of currentImage that a drawing may read.
int64_t currentImageWords() {
  if (!currentImage.pixels || currentImage.width <= 0 || currentImage.height <= 0) return 0;
  int64_t words = static_cast<int64_t>(currentImage.width) * currentImage.height;
  if (currentImage.pixels == loadedPixels && loadedWords < words) words = loadedWords;
  return words;
}

bool sourceInsidePicture(int stride, int srcX, int srcY, int srcW, int srcH) {
  if (stride <= 0 || srcX < 0 || srcY < 0 || srcW <= 0 || srcH <= 0) return false;
  if (static_cast<int64_t>(srcX) + srcW > stride) return false;
  const int64_t end = (static_cast<int64_t>(srcY) + srcH - 1) * stride + srcX + srcW;
  return end <= currentImageWords();
}

// A 32-bit page gets blue, green, red and a zero byte, each component its 5 bits shifted up.
void writePixel(uint8_t* target, uint16_t word, int bytesPerPixel) {
  if (bytesPerPixel == 2) {
    std::memcpy(target, &word, sizeof word);
    return;
  }
  target[0] = static_cast<uint8_t>((word & 0x1F) << 3);
  target[1] = static_cast<uint8_t>(((word >> 6) & 0x1F) << 3);
  target[2] = static_cast<uint8_t>((word >> 11) << 3);
  target[3] = 0;
}

// One picture drawn into a box of the page: the walk of the source positions, already advanced
// to the first column and row on the panel.
struct PictureWalk {
  double uStart, uStep;  // along a physical row
  double vStart, vStep;  // from one physical row to the next
  int firstX, endX;      // physical columns on the panel, the end excluded
  int firstY, endY;      // physical rows on the panel
  int stride;
  bool keyed;
  int bytesPerPixel;
  uint8_t* target;  // physical (0, 0) of the drawing page
  std::ptrdiff_t pitch;
};

// The per-pixel form: u and v carried forward in double precision pixel by pixel, each source
// index checked against the picture. The table form below must leave the same bytes.
void referenceWalk(const PictureWalk& walk) {
  const uint16_t* source = currentImage.pixels;
  const uint64_t sourceWords = static_cast<uint64_t>(currentImageWords());
  double v = walk.vStart;
  for (int y = walk.firstY; y < walk.endY; ++y) {
    uint8_t* target = walk.target + y * walk.pitch + static_cast<std::ptrdiff_t>(walk.firstX) * walk.bytesPerPixel;
    double u = walk.uStart;
    for (int x = walk.firstX; x < walk.endX; ++x, target += walk.bytesPerPixel, u += walk.uStep) {
      const int64_t along = static_cast<int>(u + 0.5);
      const int64_t across = static_cast<int>(v + 0.5);
      const uint64_t index =
          static_cast<uint64_t>(rotate90 ? along * walk.stride + across : across * walk.stride + along);
      if (index >= sourceWords) continue;  // only the rounding of a very long walk could get here
      const uint16_t word = source[index];
      if (walk.keyed && !(word & keyBit)) continue;
      writePixel(target, word, walk.bytesPerPixel);
    }
    v += walk.vStep;
  }
}

// Columns and rows of the widest and tallest panel the tables serve; larger boxes take the
// per-pixel walk.
constexpr int maxWalkLength = 2048;

// Byte offsets of the source pixels along one axis of a box: of each physical column's pixel
// within its source row, or of each physical row's source row. A table stays for the next box
// with the same walk, as the marks of a board are all drawn into boxes of one size.
struct OffsetTable {
  int32_t offsets[maxWalkLength];
  double start = 0, step = 0;  // the walk the table holds, compared bit for bit
  int count = -1;
  int64_t scale = 0;
  int64_t lowest = 0, highest = 0;
  bool fits = false;  // every offset fits the table
};

OffsetTable columnTable;
OffsetTable rowTable;

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The positions the walk takes, by the same repeated addition as the per-pixel form, each
// rounded to a source pixel and scaled to a byte offset. The step never changes sign and rounding
// keeps the order, so the first and last offsets are the extremes; false when they do not fit.
bool walkOffsets(OffsetTable& table, double start, double step, int count, int64_t scale) {
  if (sameBits(table.start, start) && sameBits(table.step, step) && table.count == count && table.scale == scale)
    return table.fits;
  int64_t offset = 0;
  double position = start;
  for (int i = 0; i < count; ++i, position += step) {
    offset = static_cast<int>(position + 0.5) * scale;
    table.offsets[i] = static_cast<int32_t>(offset);
  }
  const int64_t first = static_cast<int>(start + 0.5) * scale;
  table.start = start;
  table.step = step;
  table.count = count;
  table.scale = scale;
  table.lowest = std::min(first, offset);
  table.highest = std::max(first, offset);
  table.fits = table.lowest >= INT32_MIN && table.highest <= INT32_MAX;
  return table.fits;
}

// Offsets into the picture are even and the 16-bit page is checked to be: each copy is one
// halfword load and store, also on cores without unaligned access.
template <bool keyed>
inline void copyWord(uint8_t* target, const uint8_t* row, int32_t offset) {
  uint16_t word;
  std::memcpy(&word, __builtin_assume_aligned(row + offset, 2), 2);
  if (keyed && !(word & keyBit)) return;
  std::memcpy(__builtin_assume_aligned(target, 2), &word, 2);
}

template <bool keyed>
void copyRow16(uint8_t* target, const uint8_t* row, int columns) {
  const int32_t* offsets = columnTable.offsets;
  int x = 0;
  for (; x + 16 <= columns; x += 16, target += 32, offsets += 16)
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) copyWord<keyed>(target + 2 * i, row, offsets[i]);
  for (; x < columns; ++x, target += 2, ++offsets) copyWord<keyed>(target, row, offsets[0]);
}

template <bool keyed>
void copyRow32(uint8_t* target, const uint8_t* row, int columns) {
  for (int x = 0; x < columns; ++x, target += 4) {
    uint16_t word;
    std::memcpy(&word, row + columnTable.offsets[x], 2);
    if (keyed && !(word & keyBit)) continue;
    writePixel(target, word, 4);
  }
}

template <bool keyed>
void copyRows(const PictureWalk& walk) {
  const int columns = walk.endX - walk.firstX;
  const uint8_t* source = reinterpret_cast<const uint8_t*>(currentImage.pixels);
  uint8_t* target =
      walk.target + walk.firstY * walk.pitch + static_cast<std::ptrdiff_t>(walk.firstX) * walk.bytesPerPixel;
  for (int y = walk.firstY; y < walk.endY; ++y, target += walk.pitch) {
    const uint8_t* row = source + rowTable.offsets[y - walk.firstY];
    if (walk.bytesPerPixel == 2)
      copyRow16<keyed>(target, row, columns);
    else
      copyRow32<keyed>(target, row, columns);
  }
}

// The source column of each physical column and the source row of each physical row computed
// once per box, then copied with integer offsets. False, with nothing drawn, when the box is
// larger than the tables, some pixel would fall outside the picture or the page is not aligned
// for halfwords; the per-pixel walk then draws it.
bool copyThroughTables(const PictureWalk& walk) {
  const int columns = walk.endX - walk.firstX;
  const int rows = walk.endY - walk.firstY;
  if (columns > maxWalkLength || rows > maxWalkLength) return false;
  if (reinterpret_cast<uintptr_t>(walk.target) % 2 != 0) return false;
  const int64_t alongScale = 2 * (rotate90 ? walk.stride : 1);
  const int64_t acrossScale = 2 * (rotate90 ? 1 : walk.stride);
  if (!walkOffsets(columnTable, walk.uStart, walk.uStep, columns, alongScale) ||
      !walkOffsets(rowTable, walk.vStart, walk.vStep, rows, acrossScale))
    return false;
  if (columnTable.lowest < 0 || rowTable.lowest < 0) return false;
  if (columnTable.highest + rowTable.highest >= 2 * currentImageWords()) return false;
  if (walk.keyed)
    copyRows<true>(walk);
  else
    copyRows<false>(walk);
  return true;
}

}  // namespace

BmpFault readBmpHeader(const uint8_t* file, size_t length, BmpHeader& header) {
  header = BmpHeader{};
  if (length < 2 || file[0] != 'B' || file[1] != 'M') return BmpFault::NotBmp;
  if (length < bmpHeadersLength) return BmpFault::ShortHeader;
  header.bitsPerPixel = read16(file + 28);
  if (header.bitsPerPixel != 8 && header.bitsPerPixel != 24) return BmpFault::Depth;
  if (read32(file + 30) != 0) return BmpFault::Compressed;

  header.width = static_cast<int32_t>(read32(file + 18));
  header.storedHeight = static_cast<int32_t>(read32(file + 22));
  if (header.width <= 0 || header.storedHeight == 0) return BmpFault::BadSize;
  const int64_t rows = header.storedHeight < 0 ? -static_cast<int64_t>(header.storedHeight) : header.storedHeight;
  if (static_cast<int64_t>(header.width) * rows * 2 + 1 > INT_MAX) return BmpFault::TooLarge;
  header.height = static_cast<int>(rows);

  header.dataOffset = read32(file + 10);
  if (header.dataOffset > length) return BmpFault::OffsetPastEnd;
  header.paletteCount = header.dataOffset > bmpHeadersLength ? (header.dataOffset - bmpHeadersLength) / 4 : 0;
  const int64_t bytesPerPixel = header.bitsPerPixel / 8;
  header.rowLength = (header.width * bytesPerPixel + 3) / 4 * 4;
  // The padding of the last row is not read, so a file that leaves it out is still whole.
  const int64_t end = header.dataOffset + header.rowLength * (rows - 1) + header.width * bytesPerPixel;
  if (end > static_cast<int64_t>(length)) return BmpFault::ShortRows;
  return BmpFault::None;
}

BmpFault decodeBmpPixels(const uint8_t* file, const BmpHeader& header, uint16_t* pixels, int& badIndex) {
  const uint8_t* palette = file + bmpHeadersLength;
  for (int r = 0; r < header.height; ++r) {
    const uint8_t* stored = file + header.dataOffset + r * header.rowLength;
    const int row = header.storedHeight > 0 ? header.height - 1 - r : r;
    uint16_t* out = pixels + static_cast<int64_t>(row) * header.width;
    for (int x = 0; x < header.width; ++x) {
      const uint8_t* bgr = stored + 3 * x;
      if (header.bitsPerPixel == 8) {
        const int index = stored[x];
        if (index >= header.paletteCount) {
          badIndex = index;
          return BmpFault::PaletteIndex;
        }
        bgr = palette + 4 * index;
      }
      out[x] = pixelWord(bgr[2], bgr[1], bgr[0]);
    }
  }
  return BmpFault::None;
}

bool loadBmp(const char* requestedName) {
  char name[sizeof scratchText];
  OpenedFile opened;
  const FileFault fault = openDataFileToRead(requestedName, name, maxPictureFileLength, opened);
  if (fault != FileFault::None) {
    logFileFault(fault, name, maxPictureFileLength);
    return false;
  }
  const int fd = opened.fd;
  const int64_t length = opened.length;
  // Exactly the file's bytes, so that a read past the end is a read past the buffer.
  const size_t bufferBytes = length > 0 ? static_cast<size_t>(length) : 1;
  uint8_t* file = static_cast<uint8_t*>(std::malloc(bufferBytes));
  if (!file) {
    platformClose(fd);
    logFormatted("%s: Got NULL while trying to allocate %i bytes for read-file!", name, static_cast<int>(bufferBytes));
    return false;
  }
  const ssize_t got = read(fd, file, static_cast<size_t>(length));
  platformClose(fd);
  bool loaded = false;
  if (got != length)
    logFormatted("%s: Unexpected end of file! Requested %i bytes, got %i.", name, static_cast<int>(length),
                 static_cast<int>(got));
  else
    loaded = decodeIntoCurrentImage(name, file, static_cast<size_t>(length));
  std::free(file);
  return loaded;
}

bool loadRawImage(const char* requestedName) {
  char name[sizeof scratchText];
  OpenedFile opened;
  if (openDataFileToRead(requestedName, name, maxPictureFileLength, opened) != FileFault::None) {
    logMessage("Error opening image!");
    return false;
  }
  const int fd = opened.fd;
  const int64_t length = opened.length;
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length) + 1));
  currentImage.pixels = reinterpret_cast<uint16_t*>(buffer);
  if (!buffer) {
    logMessage("Memory-allocation for file returned NULL");
    platformClose(fd);
    return false;
  }
  const ssize_t got = read(fd, buffer, static_cast<size_t>(length));
  platformClose(fd);
  if (got != length) return false;
  loadedPixels = currentImage.pixels;
  loadedWords = length / 2;
  return true;
}

void drawImage(int stride, int srcX, int srcY, int srcW, int srcH, int x0, int y0, int x1, int y1, bool keyed) {
  const int bitsPerPixel = static_cast<int>(fbVarInfo.bits_per_pixel);
  if (!blitTarget || (bitsPerPixel != 16 && bitsPerPixel != 32)) return;
  if (!sourceInsidePicture(stride, srcX, srcY, srcW, srcH)) return;
  const int bytesPerPixel = bitsPerPixel / 8;
  const int panelWidth = static_cast<int>(fbVarInfo.xres);
  const int panelHeight = static_cast<int>(fbVarInfo.yres);
  const int pageRow = drawRowOffset();
  if ((static_cast<int64_t>(pageRow) + panelHeight) * panelWidth * bytesPerPixel > fbMemoryLength) return;

  Point p1 = mapToPhysical(x0, y0, virtualWidth, virtualHeight, panelWidth, panelHeight);
  Point p2 = mapToPhysical(x1, y1, virtualWidth, virtualHeight, panelWidth, panelHeight);
  double a = srcX;
  double b = static_cast<double>(srcX) + srcW - 1;
  double c = srcY;
  double d = static_cast<double>(srcY) + srcH - 1;
  if (p1.x > p2.x) {
    std::swap(p1.x, p2.x);
    std::swap(a, b);
  }
  if (p1.y > p2.y) {
    std::swap(p1.y, p2.y);
    std::swap(c, d);
  }
  if (p1.x == p2.x || p1.y == p2.y) return;
  const double columns = static_cast<double>(p2.x) - p1.x;
  const double rows = static_cast<double>(p2.y) - p1.y;
  // u advances along a physical row, v from row to row; with the quarter turn a physical row
  // runs down a source column.
  PictureWalk walk;
  walk.uStart = rotate90 ? d : a;
  walk.uStep = rotate90 ? (c - d) / columns : (b - a) / columns;
  walk.vStart = rotate90 ? b : c;
  walk.vStep = rotate90 ? (a - b) / rows : (d - c) / rows;

  walk.firstX = p1.x > 0 ? p1.x : 0;
  walk.endX = p2.x < panelWidth ? p2.x : panelWidth;
  walk.firstY = p1.y > 0 ? p1.y : 0;
  walk.endY = p2.y < panelHeight ? p2.y : panelHeight;
  if (walk.firstX >= walk.endX || walk.firstY >= walk.endY) return;
  // Columns and rows off the panel still advance the walk, so that every pixel on it samples
  // exactly the source pixel it would sample unclipped.
  for (int x = p1.x; x < walk.firstX; ++x) walk.uStart += walk.uStep;
  for (int y = p1.y; y < walk.firstY; ++y) walk.vStart += walk.vStep;

  walk.stride = stride;
  walk.keyed = keyed;
  walk.bytesPerPixel = bytesPerPixel;
  // blitTarget is any memory of pages of xres x yres pixels, not necessarily fbMemory, so its
  // rows are xres pixels apart and the driver's line_length and xoffset do not apply to it. On
  // the device's panels the lines are not padded and the screen is never panned sideways, so
  // there this is where putPixel writes too; on a panel with padded lines it is not.
  walk.target = blitTarget + (static_cast<int64_t>(pageRow) * panelWidth) * bytesPerPixel;
  walk.pitch = static_cast<std::ptrdiff_t>(panelWidth) * bytesPerPixel;
  if (referenceImageDrawing || !copyThroughTables(walk)) referenceWalk(walk);
}

void drawImageOpaque(int stride, int srcX, int srcY, int srcW, int srcH, int x0, int y0, int x1, int y1) {
  drawImage(stride, srcX, srcY, srcW, srcH, x0, y0, x1, y1, false);
}

void drawImageKeyed(int stride, int srcX, int srcY, int srcW, int srcH, int x0, int y0, int x1, int y1) {
  drawImage(stride, srcX, srcY, srcW, srcH, x0, y0, x1, y1, true);
}
