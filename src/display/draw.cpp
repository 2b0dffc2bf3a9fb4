#include "display/draw.h"

#include "display/drawing_forms.h"
#include "display/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool referenceDrawing = false;  // the per-pixel forms for every shape, for the differential tests

uint8_t* pixelAddress(const Page& page, int x, int y) {
  return page.base + static_cast<std::ptrdiff_t>(y) * page.stride +
         static_cast<std::ptrdiff_t>(x) * bytesPerPixel(page.format);
}

// Column 0 and row 0 are never written.
bool isDrawable(const Page& page, int x, int y) {
  return page.base && x > 0 && y > 0 && x < page.width && y < page.height;
}

// Each product is divided on its own before the two are added; in 64 bits, as a colour from the
// settings may be any int.
int blend(int colour, int old, int alpha) {
  return static_cast<int>(int64_t{alpha} * colour / 255 + int64_t{255 - alpha} * old / 255);
}

void blendColour(PixelFormat format, uint8_t* pixel, int red, int green, int blue, int alpha) {
  const Rgb old = loadColour(format, pixel);
  storeColour(format, pixel, blend(red, old.red, alpha), blend(green, old.green, alpha), blend(blue, old.blue, alpha));
}

// The bevel's shades of a colour: 20 lighter or darker, held to 0..255 without overflow at the
// ends of int.
int lighterComponent(int c) { return c > 235 ? 255 : c + 20; }
int darkerComponent(int c) { return c < 20 ? 0 : c - 20; }

Rgb lighter(int red, int green, int blue) {
  return Rgb{lighterComponent(red), lighterComponent(green), lighterComponent(blue)};
}

Rgb darker(int red, int green, int blue) {
  return Rgb{darkerComponent(red), darkerComponent(green), darkerComponent(blue)};
}

void drawWholeLine(int x0, int y0, int x1, int y1, int red, int green, int blue, double width, int alpha);

void drawRun(int x0, int y0, int x1, int y1, const Rgb& colour, int alpha) {
  drawWholeLine(x0, y0, x1, y1, colour.red, colour.green, colour.blue, 1.0, alpha);
}

// The per-pixel forms: every point computed in double precision and written through putPixel.
// The fast forms below must leave the same bytes.

// Walks by 1.0 from start: the first step worth taking for a panel whose pixels begin at 1. Every
// step before it lands below 0.5 (rounded or truncated, off the panel), and these steps are exact,
// since a value below -1 only shrinks in magnitude, so the walk may begin there at once. A start
// so far out that a step no longer moves it (the walk never arrives) gives NaN: nothing to draw.
double firstUsefulStep(double start) {
  if (!(start > -0x1p52)) return start == start ? std::nan("") : start;
  if (start >= -2.0) return start;
  return start + std::floor(-1.0 - start);
}

// Steps from here on are past the panel's far side: end is its width or height.
bool pastPanel(double t, int end) { return t >= end; }

void referenceDrawScreenLine(double x0, double y0, double x1, double y1, int red, int green, int blue, double width,
                             int alpha) {
  const double dx = std::fabs(x0 - x1);
  const double dy = std::fabs(y0 - y1);
  if (dx > dy) {
    const double xs = x0 < x1 ? x0 : x1;
    const double ys = x0 < x1 ? y0 : y1;
    const double xe = x0 < x1 ? x1 : x0;
    const double m = (y0 - y1) / (x0 - x1);
    const int end = canvas.page.width;
    for (double t = firstUsefulStep(xs); t <= xe && !pastPanel(t, end); t += 1.0) {
      const double y = (t - xs) * m + ys;
      if (width > 1.0)
        referenceDrawScreenLine(t, y - width * 0.5, t, y + width * 0.5, red, green, blue, 1.0, alpha);
      else
        putPixel(static_cast<int>(t + 0.5), static_cast<int>(y), red, green, blue, alpha);
    }
    return;
  }
  const double ys = y0 < y1 ? y0 : y1;
  const double xs = y0 < y1 ? x0 : x1;
  const double ye = y0 < y1 ? y1 : y0;
  const double m = y0 == y1 ? 0.0 : (x0 - x1) / (y0 - y1);
  const int end = canvas.page.height;
  for (double t = firstUsefulStep(ys); t <= ye && !pastPanel(t, end); t += 1.0) {
    const double x = (t - ys) * m + xs;
    if (width > 1.0)
      referenceDrawScreenLine(x - width * 0.5, t, x + width * 0.5, t, red, green, blue, 1.0, alpha);
    else
      putPixel(static_cast<int>(x), static_cast<int>(t + 0.5), red, green, blue, alpha);
  }
}

// Columns off the panel draw nothing, so the walk covers only those on it.
void referenceFillScreenRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int alpha) {
  const int first = std::max(std::min(x0, x1), 1);
  const int last = std::min(std::max(x0, x1), canvas.page.width - 1);
  for (int c = first; c <= last; ++c) referenceDrawScreenLine(c, y0, c, y1, red, green, blue, 1.0, alpha);
}

// The fast forms write whole rectangles of the page, clipped as putPixel clips each pixel.

struct Span {
  int first;
  int last;  // inclusive; the span is empty when last < first
};

Span clipped(Span span, int end) { return Span{std::max(span.first, 1), std::min(span.last, end - 1)}; }

// How one row of a rectangle is stored in the widest aligned stores it allows: single stores of
// 2, 4 and 8 bytes up to a 16-byte boundary, 16 bytes at a time, then single stores of 8, 4 and 2
// bytes. Rows a multiple of 16 bytes apart share one plan.
struct RowPlan {
  unsigned head;  // sizes stored before the 16-byte boundary, as bits
  size_t chunks;  // 16-byte stores
  unsigned tail;  // sizes stored after them, as bits
};

RowPlan planRow(uintptr_t address, size_t rowBytes, size_t pixelBytes) {
  RowPlan plan{0, 0, 0};
  for (size_t size = pixelBytes; size < 16 && rowBytes >= size; size *= 2) {
    if (!(address & size)) continue;
    plan.head |= size;
    address += size;
    rowBytes -= size;
  }
  plan.chunks = rowBytes / 16;
  plan.tail = static_cast<unsigned>(rowBytes % 16);
  return plan;
}

template <size_t size>
inline void storeIf(unsigned sizes, uint8_t*& target, const uint8_t* pattern) {
  if (!(sizes & size)) return;
  std::memcpy(__builtin_assume_aligned(target, size), pattern, size);
  target += size;
}

// The pattern of a row's 16-byte stores. Where the widest alignment is 16 bytes (x86-64, AArch64)
// the compiler stores it from a vector register. 32-bit ARM has no such register: a copy from the
// pattern in memory loads it again for every store there, so it is held in a register pair for
// one double-word store per 8 bytes; the empty asm hides that its halves are equal, which would
// make the compiler store one register twice instead.
struct Pattern {
  alignas(16) uint8_t bytes[16];
  uint64_t eightBytes;
};

[[gnu::always_inline]] inline uint8_t* storeChunks(uint8_t* target, size_t chunks, const Pattern& pattern) {
  if constexpr (alignof(std::max_align_t) >= 16) {
    for (; chunks >= 4; chunks -= 4, target += 64)
      for (int i = 0; i < 4; ++i) std::memcpy(__builtin_assume_aligned(target + 16 * i, 16), pattern.bytes, 16);
    for (; chunks > 0; --chunks, target += 16) std::memcpy(__builtin_assume_aligned(target, 16), pattern.bytes, 16);
  } else {
    const uint64_t eightBytes = pattern.eightBytes;
    for (; chunks >= 4; chunks -= 4, target += 64)
#pragma GCC unroll 8
      for (int i = 0; i < 8; ++i) std::memcpy(__builtin_assume_aligned(target + 8 * i, 8), &eightBytes, 8);
    for (; chunks > 0; --chunks, target += 16) {
      std::memcpy(__builtin_assume_aligned(target, 8), &eightBytes, 8);
      std::memcpy(__builtin_assume_aligned(target + 8, 8), &eightBytes, 8);
    }
  }
  return target;
}

template <int bytes>
void fillRow(uint8_t* target, const RowPlan& plan, const Pattern& pattern) {
  if (bytes == 2) storeIf<2>(plan.head, target, pattern.bytes);
  storeIf<4>(plan.head, target, pattern.bytes);
  storeIf<8>(plan.head, target, pattern.bytes);
  target = storeChunks(target, plan.chunks, pattern);
  storeIf<8>(plan.tail, target, pattern.bytes);
  storeIf<4>(plan.tail, target, pattern.bytes);
  if (bytes == 2) storeIf<2>(plan.tail, target, pattern.bytes);
}

// first and pitch are multiples of the pixel size.
template <int bytes>
void writeOpaqueRect(uint8_t* first, std::ptrdiff_t pitch, int columns, int rows, const uint8_t* pixel) {
  if (columns * bytes < 32) {  // a narrow column, as of a grid line: its pixels one by one
    for (int r = 0; r < rows; ++r, first += pitch)
      for (int c = 0; c < columns; ++c) std::memcpy(__builtin_assume_aligned(first + c * bytes, bytes), pixel, bytes);
    return;
  }
  Pattern pattern;
  for (int i = 0; i < 16; i += bytes) std::memcpy(pattern.bytes + i, pixel, bytes);
  std::memcpy(&pattern.eightBytes, pattern.bytes, sizeof pattern.eightBytes);
  asm("" : "+r"(pattern.eightBytes));
  const size_t rowBytes = static_cast<size_t>(columns) * bytes;
  const bool samePlan = pitch % 16 == 0;
  RowPlan plan = planRow(reinterpret_cast<uintptr_t>(first), rowBytes, bytes);
  for (int r = 0; r < rows; ++r, first += pitch) {
    if (!samePlan) plan = planRow(reinterpret_cast<uintptr_t>(first), rowBytes, bytes);
    fillRow<bytes>(first, plan, pattern);
  }
}

// Pixel by pixel: translucent colours, and pages whose pixels do not start at whole multiples of
// their size.
void writeEachPixel(PixelFormat format, uint8_t* first, std::ptrdiff_t pitch, int columns, int rows, int red, int green,
                    int blue, int alpha) {
  const int bytes = bytesPerPixel(format);
  for (int r = 0; r < rows; ++r, first += pitch)
    for (int c = 0; c < columns; ++c) {
      if (alpha >= 255)
        storeColour(format, first + c * bytes, red, green, blue);
      else
        blendColour(format, first + c * bytes, red, green, blue, alpha);
    }
}

// Every pixel of columns x rows that putPixel would draw, each written once.
void writeRect(Span columns, Span rows, int red, int green, int blue, int alpha) {
  if (alpha <= 0) return;
  const Page page = canvas.page;
  if (!page.base) return;
  columns = clipped(columns, page.width);
  rows = clipped(rows, page.height);
  if (columns.last < columns.first || rows.last < rows.first) return;
  uint8_t* first = pixelAddress(page, columns.first, rows.first);
  const std::ptrdiff_t pitch = page.stride;
  const int width = columns.last - columns.first + 1;
  const int height = rows.last - rows.first + 1;
  const int bytes = bytesPerPixel(page.format);
  if (alpha < 255 || reinterpret_cast<uintptr_t>(first) % bytes != 0 || pitch % bytes != 0) {
    writeEachPixel(page.format, first, pitch, width, height, red, green, blue, alpha);
    return;
  }
  uint8_t pixel[4];
  storeColour(page.format, pixel, red, green, blue);
  switch (page.format) {
    case PixelFormat::Rgb565: writeOpaqueRect<2>(first, pitch, width, height, pixel); return;
    case PixelFormat::Xrgb8888: writeOpaqueRect<4>(first, pitch, width, height, pixel); return;
  }
}

// Beyond this the walks are left to the per-pixel form; no panel comes near it.
constexpr double modestLimit = 16777216.0;

bool isModest(double v) { return v >= -modestLimit && v <= modestLimit; }  // false for NaN too

bool isWhole(double v) { return std::floor(v) == v; }

// The pixels a walk from a whole number s by 1.0 while t <= e lands on: s, s + 1, ... up to
// floor(e), whether each step is rounded (a thin line) or truncated (a wide line's runs). Below 1
// the two differ, but putPixel drops those pixels.
Span wholeWalk(double s, double e) { return Span{static_cast<int>(s), static_cast<int>(std::floor(e))}; }

// A run across a wide line, as the per-pixel form walks it: from centre - width / 2 by 1.0 while
// at most centre + width / 2, each step rounded. False when the pixels it lands on inside
// 1 .. end - 1 are not consecutive, each once; the per-pixel form then draws the line.
bool acrossWalk(double centre, double width, int end, Span& span) {
  const double last = centre + width * 0.5;
  span = Span{0, -1};
  for (double t = firstUsefulStep(centre - width * 0.5); t <= last; t += 1.0) {
    const int pixel = static_cast<int>(t + 0.5);
    if (pixel < 1) continue;
    if (pixel >= end) break;  // the walk only grows
    if (span.last < span.first)
      span = Span{pixel, pixel};
    else if (pixel == span.last + 1)
      span.last = pixel;
    else
      return false;
  }
  return true;
}

// The spans of a line along one axis whose other coordinate stays the same: along, the walk from
// the lower end, which must be a whole number; across, the run of a wide line or the one pixel of
// a thin one. False for any other line.
bool straightSpans(double along0, double along1, double across0, double across1, double width, int acrossEnd,
                   Span& along, Span& across) {
  if (across0 != across1) return false;
  const double start = along0 < along1 ? along0 : along1;
  if (!isWhole(start)) return false;
  along = wholeWalk(start, along0 < along1 ? along1 : along0);
  if (width > 1.0) return acrossWalk(across0, width, acrossEnd, across);
  across = Span{static_cast<int>(across0), static_cast<int>(across0)};
  return true;
}

// Horizontal and vertical lines whose walk along the line starts at a whole number: the walk
// then steps through whole numbers and the line is a rectangle. False for any other line.
bool drawStraightLine(double x0, double y0, double x1, double y1, int red, int green, int blue, double width,
                      int alpha) {
  if (!isModest(x0) || !isModest(y0) || !isModest(x1) || !isModest(y1) || !(width <= modestLimit)) return false;
  Span columns;
  Span rows;
  const bool straight = std::fabs(x0 - x1) > std::fabs(y0 - y1)
                            ? straightSpans(x0, x1, y0, y1, width, canvas.page.height, columns, rows)
                            : straightSpans(y0, y1, x0, x1, width, canvas.page.width, rows, columns);
  if (!straight) return false;
  writeRect(columns, rows, red, green, blue, alpha);
  return true;
}

constexpr int modestWhole = 16777216;  // modestLimit as a whole number

// A whole number of at most modestLimit in size, read from the bits of the double, so that the
// FPU-less device tells a line's width without a call into software floating point.
bool modestWholeNumber(double v, int64_t& whole) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int exponent = static_cast<int>(bits >> 52 & 0x7FF) - 1023;
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (exponent == -1023 && fraction == 0) {
    whole = 0;  // either zero
    return true;
  }
  if (exponent < 0 || exponent > 24) return false;
  const uint64_t mantissa = fraction | uint64_t{1} << 52;
  const int fractionBits = 52 - exponent;
  if (mantissa & ((uint64_t{1} << fractionBits) - 1)) return false;
  const int64_t magnitude = static_cast<int64_t>(mantissa >> fractionBits);
  if (magnitude > modestWhole) return false;
  whole = bits >> 63 ? -magnitude : magnitude;
  return true;
}

int64_t floorHalf(int64_t n) { return n >= 0 ? n / 2 : -((1 - n) / 2); }

// The run across a wide line of whole centre and width, as acrossWalk finds it: its steps from
// centre - width / 2 land on consecutive pixels, the first and the last rounded.
Span wholeAcross(int64_t centre, int64_t width) {
  if (width <= 1) return Span{static_cast<int>(centre), static_cast<int>(centre)};
  return Span{static_cast<int>(floorHalf(2 * centre - width + 1)), static_cast<int>(floorHalf(2 * centre + width + 1))};
}

bool isModest(int v) { return v >= -modestWhole && v <= modestWhole; }

// drawStraightLine for whole ends and a whole width, in whole numbers: the same rectangle without
// a double operation. False for anything else.
bool drawWholeStraightLine(int x0, int y0, int x1, int y1, int red, int green, int blue, double width, int alpha) {
  int64_t wholeWidth;
  if (!isModest(x0) || !isModest(y0) || !isModest(x1) || !isModest(y1) || !modestWholeNumber(width, wholeWidth))
    return false;
  Span columns;
  Span rows;
  if (std::abs(static_cast<int64_t>(x0) - x1) > std::abs(static_cast<int64_t>(y0) - y1)) {
    if (y0 != y1) return false;
    columns = Span{std::min(x0, x1), std::max(x0, x1)};
    rows = wholeAcross(y0, wholeWidth);
  } else {
    if (x0 != x1) return false;
    rows = Span{std::min(y0, y1), std::max(y0, y1)};
    columns = wholeAcross(x0, wholeWidth);
  }
  writeRect(columns, rows, red, green, blue, alpha);
  return true;
}

void drawWholeLine(int x0, int y0, int x1, int y1, int red, int green, int blue, double width, int alpha) {
  if (referenceDrawing || !drawWholeStraightLine(x0, y0, x1, y1, red, green, blue, width, alpha))
    drawScreenLine(x0, y0, x1, y1, red, green, blue, width, alpha);
}

// v + by, held to the range of int: a coordinate mapped from far off the panel may be at its end.
int nudged(int v, int by) { return clampedCoordinate(int64_t{v} + by); }

}  // namespace

void useReferenceDrawing(bool on) { referenceDrawing = on; }

void putPixel(int x, int y, int red, int green, int blue, int alpha) {
  if (alpha <= 0) return;
  const Page page = canvas.page;
  if (!isDrawable(page, x, y)) return;
  uint8_t* pixel = pixelAddress(page, x, y);
  if (alpha >= 255)
    storeColour(page.format, pixel, red, green, blue);
  else
    blendColour(page.format, pixel, red, green, blue, alpha);
}

Rgb readPixel(int x, int y) {
  const Page page = canvas.page;
  if (!page.base) return Rgb{0, 0, 0};
  return loadColour(page.format, pixelAddress(page, x, y));
}

void drawScreenLine(double x0, double y0, double x1, double y1, int red, int green, int blue, double width, int alpha) {
  if (referenceDrawing || !drawStraightLine(x0, y0, x1, y1, red, green, blue, width, alpha))
    referenceDrawScreenLine(x0, y0, x1, y1, red, green, blue, width, alpha);
}

void drawLine(int x0, int y0, int x1, int y1, int red, int green, int blue, double width, int alpha) {
  const Point start = canvasPoint(x0, y0);
  const Point end = canvasPoint(x1, y1);
  drawWholeLine(start.x, start.y, end.x, end.y, red, green, blue, width, alpha);
}

void fillScreenRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int alpha) {
  if (referenceDrawing)
    referenceFillScreenRect(x0, y0, x1, y1, red, green, blue, alpha);
  else
    writeRect(Span{std::min(x0, x1), std::max(x0, x1)}, Span{std::min(y0, y1), std::max(y0, y1)}, red, green, blue,
              alpha);
}

void fillRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int alpha) {
  const Point a = canvasPoint(x0, y0);
  const Point b = canvasPoint(x1, y1);
  fillScreenRect(a.x, a.y, b.x, b.y, red, green, blue, alpha);
}

void fillScreenBorderedRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int fillAlpha,
                            int borderAlpha) {
  const int minX = std::min(x0, x1);
  const int maxX = std::max(x0, x1);
  const int minY = std::min(y0, y1);
  const int maxY = std::max(y0, y1);
  const Rgb colour{red, green, blue};
  fillScreenRect(nudged(minX, 1), nudged(minY, 1), nudged(maxX, -1), nudged(maxY, -1), red, green, blue, fillAlpha);
  drawRun(x1, nudged(minY, 1), x1, nudged(maxY, -1), colour, borderAlpha);
  drawRun(nudged(minX, 1), y1, nudged(maxX, -1), y1, colour, borderAlpha);
  drawRun(nudged(minX, 1), y0, nudged(maxX, -1), y0, colour, borderAlpha);
  drawRun(x0, nudged(minY, 1), x0, nudged(maxY, -1), colour, borderAlpha);
}

void fillBorderedRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int fillAlpha, int borderAlpha) {
  const Point a = canvasPoint(x0, y0);
  const Point b = canvasPoint(x1, y1);
  fillScreenBorderedRect(a.x, a.y, b.x, b.y, red, green, blue, fillAlpha, borderAlpha);
}

void fillScreenBevelRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int alpha) {
  const Rgb light = lighter(red, green, blue);
  const Rgb dark = darker(red, green, blue);
  const int minY = std::min(y0, y1);
  const int maxY = std::max(y0, y1);
  fillScreenRect(nudged(std::min(x0, x1), 1), nudged(minY, 1), nudged(std::max(x0, x1), -1), nudged(maxY, -1), red,
                 green, blue, alpha);
  drawRun(x1, nudged(minY, 1), x1, nudged(maxY, -1), dark, alpha);
  drawRun(x0, y1, x1, y1, dark, alpha);
  drawRun(x0, y0, x1, y0, light, alpha);
  drawRun(x0, nudged(minY, 1), x0, nudged(maxY, -1), light, alpha);
}

void fillBevelRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int alpha) {
  const Point a = canvasPoint(x0, y0);
  const Point b = canvasPoint(x1, y1);
  fillScreenBevelRect(a.x, a.y, b.x, b.y, red, green, blue, alpha);
}

// A width of 0 draws the single centre column, as any width does at its centre. Only the columns
// on the panel are walked: the others draw nothing.
void fillScreenEllipse(int cx, int cy, int w, int h, int red, int green, int blue, int alpha) {
  const int64_t first = std::max(int64_t{-(w / 2)}, int64_t{1} - cx);
  const int64_t last = std::min(int64_t{w / 2}, int64_t{canvas.page.width} - 1 - cx);
  for (int64_t i = first; i <= last; ++i) {
    const double s = i == 0 ? 1.0 : std::sqrt(1 - 2 * (2 * (static_cast<double>(i) / w) * i / w));
    const int d = truncatedCoordinate(s * h * 0.5 + 0.5);
    const double x = static_cast<double>(cx + i);
    drawScreenLine(x, static_cast<double>(cy) - d, x, static_cast<double>(cy) + d, red, green, blue, 1.0, alpha);
  }
}

void fillEllipse(int cx, int cy, int w, int h, int red, int green, int blue, int alpha) {
  const Point p1 = canvasPoint(nudged(cx, -(w / 2)), nudged(cy, -(h / 2)));
  const Point p2 = canvasPoint(nudged(cx, w / 2), nudged(cy, h / 2));
  fillScreenEllipse(static_cast<int>((int64_t{p1.x} + p2.x) / 2), static_cast<int>((int64_t{p1.y} + p2.y) / 2),
                    clampedCoordinate(std::abs(int64_t{p2.x} - p1.x)),
                    clampedCoordinate(std::abs(int64_t{p2.y} - p1.y)), red, green, blue, alpha);
}
