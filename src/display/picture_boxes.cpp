#include "display/picture_boxes.h"

#include "display/canvas.h"
#include "display/image.h"
#include "display/pixel_format.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace {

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

}  // namespace

void rememberBox(const BoxKey& key, const PictureWalk& walk) {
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

void forgetPictureBoxes() {
  rememberedBoxes.clear();
  boxCopies.clear();
  rememberedBytes = 0;
  std::fill(std::begin(boxIndex), std::end(boxIndex), 0);
}
