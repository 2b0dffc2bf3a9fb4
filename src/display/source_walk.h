// What the picture walk and the remembered picture boxes share: a picture's walk over a box of the
// page, each axis of it, the byte offsets of the source pixels it takes, and the arguments of one
// drawImage that name a box.
#pragma once

#include "display/image.h"
#include "display/pixel_format.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

// One picture drawn into a box of the page: the walk of the source positions, already advanced
// to the first column and row on the panel.
struct PictureWalk {
  double uStart, uStep;  // along a physical row
  double vStart, vStep;  // from one physical row to the next
  int firstX, endX;      // physical columns on the panel, the end excluded
  int firstY, endY;      // physical rows on the panel
  int stride;
  bool keyed;
  bool quarterTurn;  // a physical row runs down a source column
  PixelFormat format;
  int bytesPerPixel;
  uint8_t* target;  // physical (0, 0) of the drawing page
  std::ptrdiff_t pitch;
};

// Columns and rows of the widest and tallest panel the tables serve; larger boxes take the
// per-pixel walk.
constexpr int maxWalkLength = 2048;

// One axis of a walk: where it starts, its step, how many pixels it takes and the bytes from one
// source pixel to the next along it.
struct AxisWalk {
  double start = 0, step = 0;
  int count = -1;
  int64_t scale = 0;

  bool operator==(const AxisWalk& other) const {  // bit for bit
    return std::memcmp(&start, &other.start, sizeof start) == 0 && std::memcmp(&step, &other.step, sizeof step) == 0 &&
           count == other.count && scale == other.scale;
  }
};

// The smallest and largest offset of a table, and whether all of them fit 32 bits.
struct OffsetRange {
  int64_t lowest = 0, highest = 0;
  bool fits = false;
};

// The positions the walk takes, by the same repeated addition as the per-pixel form, each
// rounded to a source pixel and scaled to a byte offset. The step never changes sign and rounding
// keeps the order, so the first and last offsets are the extremes.
inline OffsetRange walkOffsets(const AxisWalk& walk, int32_t* offsets) {
  int64_t offset = 0;
  double position = walk.start;
  for (int i = 0; i < walk.count; ++i, position += walk.step) {
    offset = static_cast<int>(position + 0.5) * walk.scale;
    offsets[i] = static_cast<int32_t>(offset);
  }
  const int64_t first = static_cast<int>(walk.start + 0.5) * walk.scale;
  OffsetRange range;
  range.lowest = std::min(first, offset);
  range.highest = std::max(first, offset);
  range.fits = range.lowest >= INT32_MIN && range.highest <= INT32_MAX;
  return range;
}

inline AxisWalk columnWalk(const PictureWalk& walk) {
  return AxisWalk{walk.uStart, walk.uStep, walk.endX - walk.firstX, 2 * int64_t{walk.quarterTurn ? walk.stride : 1}};
}

inline AxisWalk rowWalk(const PictureWalk& walk) {
  return AxisWalk{walk.vStart, walk.vStep, walk.endY - walk.firstY, 2 * int64_t{walk.quarterTurn ? 1 : walk.stride}};
}

inline bool insidePicture(const OffsetRange& columns, const OffsetRange& rows) {
  return columns.lowest >= 0 && rows.lowest >= 0 && columns.highest + rows.highest < 2 * currentImageWords();
}

inline bool samePicture(const Image& a, const Image& b) {
  return a.pixels == b.pixels && a.width == b.width && a.height == b.height;
}

// The arguments of one drawImage, with the picture it draws.
struct BoxKey {
  Image picture;
  int stride, srcX, srcY, srcW, srcH, x0, y0, x1, y1;
  bool keyed;

  bool operator==(const BoxKey& o) const {
    return samePicture(picture, o.picture) && stride == o.stride && srcX == o.srcX && srcY == o.srcY &&
           srcW == o.srcW && srcH == o.srcH && x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1 && keyed == o.keyed;
  }
};
