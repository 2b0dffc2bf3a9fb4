#include "display/picture_walk.h"

#include "display/drawing_forms.h"
#include "display/canvas.h"
#include "display/image.h"
#include "display/pixel_format.h"
#include "display/repeated_sum.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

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
  bool quarterTurn;  // a physical row runs down a source column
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
          static_cast<uint64_t>(walk.quarterTurn ? along * walk.stride + across : across * walk.stride + along);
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
OffsetRange walkOffsets(const AxisWalk& walk, int32_t* offsets) {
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

// Byte offsets of the source pixels along one axis of a box: of each physical column's pixel
// within its source row, or of each physical row's source row. A table stays for the next box
// with the same walk.
struct OffsetTable {
  int32_t offsets[maxWalkLength];
  AxisWalk walk;
  OffsetRange range;
};

OffsetTable columnTable;
OffsetTable rowTable;

bool tableFor(OffsetTable& table, const AxisWalk& walk) {
  if (!(table.walk == walk)) {
    table.range = walkOffsets(walk, table.offsets);
    table.walk = walk;
  }
  return table.range.fits;
}

AxisWalk columnWalk(const PictureWalk& walk) {
  return AxisWalk{walk.uStart, walk.uStep, walk.endX - walk.firstX, 2 * int64_t{walk.quarterTurn ? walk.stride : 1}};
}

AxisWalk rowWalk(const PictureWalk& walk) {
  return AxisWalk{walk.vStart, walk.vStep, walk.endY - walk.firstY, 2 * int64_t{walk.quarterTurn ? 1 : walk.stride}};
}

bool insidePicture(const OffsetRange& columns, const OffsetRange& rows) {
  return columns.lowest >= 0 && rows.lowest >= 0 && columns.highest + rows.highest < 2 * currentImageWords();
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
  if (!tableFor(columnTable, columnWalk(walk)) || !tableFor(rowTable, rowWalk(walk))) return false;
  if (!insidePicture(columnTable.range, rowTable.range)) return false;
  if (walk.keyed)
    copyRows<true>(walk);
  else
    copyRows<false>(walk);
  return true;
}

bool samePicture(const Image& a, const Image& b) {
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

// The walk of the source positions over the box's pixels on the page, in double precision;
// false when none of them is on it.
bool planWalk(const BoxKey& box, const Page& page, PictureWalk& walk) {
  const int panelWidth = page.width;
  const int panelHeight = page.height;
  Point p1 = canvasPoint(box.x0, box.y0);
  Point p2 = canvasPoint(box.x1, box.y1);
  double a = box.srcX;
  double b = static_cast<double>(box.srcX) + box.srcW - 1;
  double c = box.srcY;
  double d = static_cast<double>(box.srcY) + box.srcH - 1;
  if (p1.x > p2.x) {
    std::swap(p1.x, p2.x);
    std::swap(a, b);
  }
  if (p1.y > p2.y) {
    std::swap(p1.y, p2.y);
    std::swap(c, d);
  }
  if (p1.x == p2.x || p1.y == p2.y) return false;
  const double columns = static_cast<double>(p2.x) - p1.x;
  const double rows = static_cast<double>(p2.y) - p1.y;
  // u advances along a physical row, v from row to row; with the quarter turn a physical row
  // runs down a source column.
  walk.quarterTurn = canvas.rotate90;
  walk.uStart = walk.quarterTurn ? d : a;
  walk.uStep = walk.quarterTurn ? (c - d) / columns : (b - a) / columns;
  walk.vStart = walk.quarterTurn ? b : c;
  walk.vStep = walk.quarterTurn ? (a - b) / rows : (d - c) / rows;

  walk.firstX = p1.x > 0 ? p1.x : 0;
  walk.endX = p2.x < panelWidth ? p2.x : panelWidth;
  walk.firstY = p1.y > 0 ? p1.y : 0;
  walk.endY = p2.y < panelHeight ? p2.y : panelHeight;
  if (walk.firstX >= walk.endX || walk.firstY >= walk.endY) return false;
  // Columns and rows off the panel still advance the walk, so that every pixel on it samples
  // exactly the source pixel it would sample unclipped; however many there are, the walk is
  // fast-forwarded to the panel's edge in a few steps.
  walk.uStart = repeatedSum(walk.uStart, walk.uStep, static_cast<int64_t>(walk.firstX) - p1.x);
  walk.vStart = repeatedSum(walk.vStart, walk.vStep, static_cast<int64_t>(walk.firstY) - p1.y);

  walk.stride = box.stride;
  walk.keyed = box.keyed;
  walk.format = page.format;
  walk.bytesPerPixel = bytesPerPixel(page.format);
  walk.target = page.base;
  walk.pitch = page.stride;
  return true;
}

// ---- Remembered boxes: the game draws its pictures into the same few boxes in every frame. ----

// A box's copy worked out once: the runs of each physical row that are drawn (the whole row, or
// for a keyed picture the columns whose source pixel is not key colour) and the pixels they get,
// as the page stores them. A run's pixels start at the same place in a 4-byte word as on the
// page, as long as rows are whole words apart, so that copying them is a plain memcpy. Boxes of
// one walk and picture share it.
struct Run {
  uint16_t first, end;  // columns from the box's first one on the panel
  uint32_t at;          // where in pixels its own begin
};

struct BoxCopy {
  Image picture;
  AxisWalk columns, rows;
  bool keyed;
  PixelFormat format;
  int wordPlace;  // of the box's first column: its byte within a 4-byte word
  std::vector<Run> runs;
  std::vector<int> firstRun;  // of each row in runs, and one past the last row's
  std::vector<uint8_t> pixels;
};

struct RememberedBox {
  BoxKey key;
  int firstX, firstY;
  const BoxCopy* copy;
};

// Whether the boxes worked out on canvas a land the same on canvas b: the same panel, pixel
// format, virtual screen and rotations, wherever the page lies.
bool sameMapping(const Canvas& a, const Canvas& b) {
  return a.page.width == b.page.width && a.page.height == b.page.height && a.page.format == b.page.format &&
         a.virtualWidth == b.virtualWidth && a.virtualHeight == b.virtualHeight && a.rotate90 == b.rotate90 &&
         a.rotate180 == b.rotate180;
}

// More boxes or pixels than any board needs are left to the tables.
constexpr int maxRememberedBoxes = 4096;
constexpr size_t maxRememberedBytes = size_t{4} << 20;
constexpr int boxIndexSize = 2 * maxRememberedBoxes;  // at most half full

std::vector<RememberedBox> rememberedBoxes;
std::vector<std::unique_ptr<BoxCopy>> boxCopies;
Canvas rememberedCanvas;     // the canvas they were worked out on
size_t rememberedBytes = 0;  // of the copies' pixels
int boxIndex[boxIndexSize];  // 1 + the place in rememberedBoxes, 0 for none; open addressing by boxHash

uint32_t boxHash(const BoxKey& key) {
  uint32_t hash = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key.picture.pixels));
  for (const int value : {key.stride, key.srcX, key.srcY, key.srcW, key.srcH, key.x0, key.y0, key.x1, key.y1,
                          key.keyed ? 1 : 0, key.picture.width, key.picture.height})
    hash = (hash ^ static_cast<uint32_t>(value)) * 16777619u;
  return hash;
}

const RememberedBox* findBox(const BoxKey& key) {
  for (uint32_t slot = boxHash(key);; ++slot) {
    const int place = boxIndex[slot % boxIndexSize];
    if (place == 0) return nullptr;
    const RememberedBox& box = rememberedBoxes[static_cast<size_t>(place - 1)];
    if (box.key == key) return &box;
  }
}

// The runs of one row, every column or those whose source pixel is not key colour, and their
// pixels.
void addRuns(BoxCopy& copy, const uint8_t* row, const int32_t* columnOffsets) {
  const int columns = copy.columns.count;
  const int pixelBytes = bytesPerPixel(copy.format);
  const auto word = [&](int column) {
    uint16_t value;
    std::memcpy(&value, row + columnOffsets[column], sizeof value);
    return value;
  };
  const auto drawn = [&](int column) { return !copy.keyed || !isKeyColour(word(column)); };
  for (int x = 0; x < columns;) {
    while (x < columns && !drawn(x)) ++x;
    if (x == columns) break;
    Run run{static_cast<uint16_t>(x), 0, 0};
    const size_t place = (static_cast<size_t>(copy.wordPlace) + static_cast<size_t>(x) * pixelBytes) % 4;
    while (copy.pixels.size() % 4 != place) copy.pixels.push_back(0);
    run.at = static_cast<uint32_t>(copy.pixels.size());
    for (; x < columns && drawn(x); ++x) {
      uint8_t pixel[4];
      storePictureWord(copy.format, pixel, word(x));
      copy.pixels.insert(copy.pixels.end(), pixel, pixel + pixelBytes);
    }
    run.end = static_cast<uint16_t>(x);
    copy.runs.push_back(run);
  }
}

// The copy of the walk, found among those worked out before or made now; null when the walk
// leaves the picture or the tables, or the memory kept for copies is used up.
const BoxCopy* copyFor(const PictureWalk& walk) {
  const AxisWalk columns = columnWalk(walk);
  const AxisWalk rows = rowWalk(walk);
  if (columns.count > maxWalkLength || rows.count > maxWalkLength) return nullptr;
  const int wordPlace = walk.firstX * walk.bytesPerPixel % 4;
  for (const auto& copy : boxCopies)
    if (samePicture(copy->picture, currentImage) && copy->keyed == walk.keyed && copy->columns == columns &&
        copy->rows == rows && copy->format == walk.format && copy->wordPlace == wordPlace)
      return copy.get();
  std::vector<int32_t> columnOffsets(static_cast<size_t>(columns.count));
  std::vector<int32_t> rowOffsets(static_cast<size_t>(rows.count));
  const OffsetRange columnRange = walkOffsets(columns, columnOffsets.data());
  const OffsetRange rowRange = walkOffsets(rows, rowOffsets.data());
  if (!columnRange.fits || !rowRange.fits || !insidePicture(columnRange, rowRange)) return nullptr;
  auto copy = std::make_unique<BoxCopy>();
  copy->picture = currentImage;
  copy->columns = columns;
  copy->rows = rows;
  copy->keyed = walk.keyed;
  copy->format = walk.format;
  copy->wordPlace = wordPlace;
  const uint8_t* source = reinterpret_cast<const uint8_t*>(currentImage.pixels);
  for (const int32_t rowOffset : rowOffsets) {
    copy->firstRun.push_back(static_cast<int>(copy->runs.size()));
    addRuns(*copy, source + rowOffset, columnOffsets.data());
  }
  copy->firstRun.push_back(static_cast<int>(copy->runs.size()));
  if (rememberedBytes + copy->pixels.size() > maxRememberedBytes) return nullptr;
  rememberedBytes += copy->pixels.size();
  boxCopies.push_back(std::move(copy));
  return boxCopies.back().get();
}

void remember(const BoxKey& key, const PictureWalk& walk) {
  if (!rememberedBoxes.empty() && !sameMapping(canvas, rememberedCanvas)) forgetPictureBoxes();
  if (rememberedBoxes.size() >= maxRememberedBoxes || findBox(key)) return;
  const BoxCopy* copy = copyFor(walk);
  if (!copy) return;
  rememberedCanvas = canvas;
  rememberedBoxes.push_back(RememberedBox{key, walk.firstX, walk.firstY, copy});
  uint32_t slot = boxHash(key);
  while (boxIndex[slot % boxIndexSize] != 0) ++slot;
  boxIndex[slot % boxIndexSize] = static_cast<int>(rememberedBoxes.size());
}

void copyRuns(const BoxCopy& copy, uint8_t* target, std::ptrdiff_t pitch) {
  const Run* run = copy.runs.data();
  const uint8_t* pixels = copy.pixels.data();
  const int pixelBytes = bytesPerPixel(copy.format);
  for (int y = 0; y < copy.rows.count; ++y, target += pitch) {
    const Run* end = copy.runs.data() + copy.firstRun[static_cast<size_t>(y) + 1];
    for (; run != end; ++run)
      std::memcpy(target + run->first * pixelBytes, pixels + run->at,
                  static_cast<size_t>(run->end - run->first) * pixelBytes);
  }
}

bool drawRememberedBox(const BoxKey& key, const Page& page) {
  if (rememberedBoxes.empty() || !sameMapping(canvas, rememberedCanvas)) return false;
  const RememberedBox* box = findBox(key);
  if (!box) return false;
  copyRuns(
      *box->copy,
      page.base + box->firstY * page.stride + static_cast<std::ptrdiff_t>(box->firstX) * bytesPerPixel(page.format),
      page.stride);
  return true;
}

}  // namespace

void useReferencePictureWalk(bool on) { referenceImageDrawing = on; }

// blitTarget is any memory of pages of xres x yres pixels, not necessarily fbMemory, so its rows
// are xres pixels apart and the driver's line_length and xoffset do not apply to it. On the
// device's panels the lines are not padded and the screen is never panned sideways, so there this
// is where putPixel writes too; on a panel with padded lines it is not.
void drawImage(int stride, int srcX, int srcY, int srcW, int srcH, int x0, int y0, int x1, int y1, bool keyed) {
  if (!blitTarget) return;
  const Page page = packedPage(blitTarget);
  if (!page.base || !sourceInsidePicture(stride, srcX, srcY, srcW, srcH)) return;
  const BoxKey key{currentImage, stride, srcX, srcY, srcW, srcH, x0, y0, x1, y1, keyed};
  if (!referenceImageDrawing && drawRememberedBox(key, page)) return;
  PictureWalk walk;
  if (!planWalk(key, page, walk)) return;
  if (referenceImageDrawing || !copyThroughTables(walk)) referenceWalk(walk);
}

void rememberPictureBox(int stride, int srcX, int srcY, int srcW, int srcH, int x0, int y0, int x1, int y1,
                        bool keyed) {
  if (!blitTarget) return;
  const Page page = packedPage(blitTarget);
  if (!page.base || !sourceInsidePicture(stride, srcX, srcY, srcW, srcH)) return;
  const BoxKey key{currentImage, stride, srcX, srcY, srcW, srcH, x0, y0, x1, y1, keyed};
  PictureWalk walk;
  if (planWalk(key, page, walk)) remember(key, walk);
}

void forgetPictureBoxes() {
  rememberedBoxes.clear();
  boxCopies.clear();
  rememberedBytes = 0;
  std::fill(std::begin(boxIndex), std::end(boxIndex), 0);
}

void drawImageOpaque(int stride, int srcX, int srcY, int srcW, int srcH, int x0, int y0, int x1, int y1) {
  drawImage(stride, srcX, srcY, srcW, srcH, x0, y0, x1, y1, false);
}

void drawImageKeyed(int stride, int srcX, int srcY, int srcW, int srcH, int x0, int y0, int x1, int y1) {
  drawImage(stride, srcX, srcY, srcW, srcH, x0, y0, x1, y1, true);
}
