#include "display/picture_walk.h"

#include "display/drawing_forms.h"
#include "display/framebuffer.h"
#include "display/image.h"
#include "display/pixel_format.h"
#include "display/repeated_sum.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>

uint8_t* blitTarget = nullptr;

namespace {

bool referenceImageDrawing = false;  // the per-pixel walk for every box, for the differential tests

bool sourceInsidePicture(int stride, int srcX, int srcY, int srcW, int srcH) {
  if (stride <= 0 || srcX < 0 || srcY < 0 || srcW <= 0 || srcH <= 0) return false;
  if (static_cast<int64_t>(srcX) + srcW > stride) return false;
  const int64_t end = (static_cast<int64_t>(srcY) + srcH - 1) * stride + srcX + srcW;
  return end <= currentImageWords();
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
  PixelFormat format;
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
      if (walk.keyed && isKeyColour(word)) continue;
      storePictureWord(walk.format, target, word);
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

// Offsets into the picture are even and the RGB565 page is checked to be: each copy is one
// halfword load and store, also on cores without unaligned access.
template <bool keyed>
inline void copyWord(uint8_t* target, const uint8_t* row, int32_t offset) {
  uint16_t word;
  std::memcpy(&word, __builtin_assume_aligned(row + offset, 2), 2);
  if (keyed && isKeyColour(word)) return;
  std::memcpy(__builtin_assume_aligned(target, 2), &word, 2);
}

// An RGB565 page takes the picture's words as they are.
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
    if (keyed && isKeyColour(word)) continue;
    storePictureWord(PixelFormat::Xrgb8888, target, word);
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
    switch (walk.format) {
      case PixelFormat::Rgb565: copyRow16<keyed>(target, row, columns); break;
      case PixelFormat::Xrgb8888: copyRow32<keyed>(target, row, columns); break;
    }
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

void useReferencePictureWalk(bool on) { referenceImageDrawing = on; }

void drawImage(int stride, int srcX, int srcY, int srcW, int srcH, int x0, int y0, int x1, int y1, bool keyed) {
  if (!blitTarget) return;
  // blitTarget is any memory of pages of xres x yres pixels, not necessarily fbMemory, so its
  // rows are xres pixels apart and the driver's line_length and xoffset do not apply to it. On
  // the device's panels the lines are not padded and the screen is never panned sideways, so
  // there this is where putPixel writes too; on a panel with padded lines it is not.
  const Page page = packedPage(blitTarget);
  if (!page.base || !sourceInsidePicture(stride, srcX, srcY, srcW, srcH)) return;
  const int panelWidth = page.width;
  const int panelHeight = page.height;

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
  // exactly the source pixel it would sample unclipped; however many there are, the walk is
  // fast-forwarded to the panel's edge in a few steps.
  walk.uStart = repeatedSum(walk.uStart, walk.uStep, static_cast<int64_t>(walk.firstX) - p1.x);
  walk.vStart = repeatedSum(walk.vStart, walk.vStep, static_cast<int64_t>(walk.firstY) - p1.y);

  walk.stride = stride;
  walk.keyed = keyed;
  walk.format = page.format;
  walk.bytesPerPixel = bytesPerPixel(page.format);
  walk.target = page.base;
  walk.pitch = page.stride;
  if (referenceImageDrawing || !copyThroughTables(walk)) referenceWalk(walk);
}

void drawImageOpaque(int stride, int srcX, int srcY, int srcW, int srcH, int x0, int y0, int x1, int y1) {
  drawImage(stride, srcX, srcY, srcW, srcH, x0, y0, x1, y1, false);
}

void drawImageKeyed(int stride, int srcX, int srcY, int srcW, int srcH, int x0, int y0, int x1, int y1) {
  drawImage(stride, srcX, srcY, srcW, srcH, x0, y0, x1, y1, true);
}
