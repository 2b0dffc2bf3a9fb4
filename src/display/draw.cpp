#include "display/draw.h"

#include "display/framebuffer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace {

// The framebuffer opens 16- and 32-bit pages only.
bool isTrueColour() { return fbVarInfo.bits_per_pixel == 32; }

uint8_t* pixelAddress(int x, int y) {
  const std::ptrdiff_t bytesPerPixel = isTrueColour() ? 4 : 2;
  const std::ptrdiff_t row = y + drawRowOffset();
  const std::ptrdiff_t column = x + static_cast<std::ptrdiff_t>(fbVarInfo.xoffset);
  return fbMemory + row * static_cast<std::ptrdiff_t>(fbFixInfo.line_length) + column * bytesPerPixel;
}

// Column 0 and row 0 are never written.
bool isDrawable(int x, int y) {
  return fbMemory && x > 0 && y > 0 && x < static_cast<int>(fbVarInfo.xres) && y < static_cast<int>(fbVarInfo.yres);
}

void writeColour(uint8_t* pixel, int red, int green, int blue) {
  if (isTrueColour()) {
    pixel[0] = static_cast<uint8_t>(blue);
    pixel[1] = static_cast<uint8_t>(green);
    pixel[2] = static_cast<uint8_t>(red);
    pixel[3] = 0;
    return;
  }
  const uint16_t word = packRgb565(red, green, blue);
  pixel[0] = static_cast<uint8_t>(word & 0xFF);
  pixel[1] = static_cast<uint8_t>(word >> 8);
}

// Each product is divided on its own before the two are added.
int blend(int colour, int old, int alpha) { return alpha * colour / 255 + (255 - alpha) * old / 255; }

Rgb lighter(int red, int green, int blue) {
  return Rgb{std::min(red + 20, 255), std::min(green + 20, 255), std::min(blue + 20, 255)};
}

Rgb darker(int red, int green, int blue) {
  return Rgb{std::max(red - 20, 0), std::max(green - 20, 0), std::max(blue - 20, 0)};
}

Point toPhysical(int x, int y) {
  return mapToPhysical(x, y, virtualWidth, virtualHeight, static_cast<int>(fbVarInfo.xres),
                       static_cast<int>(fbVarInfo.yres));
}

void drawRun(double x0, double y0, double x1, double y1, const Rgb& colour, int alpha) {
  drawScreenLine(x0, y0, x1, y1, colour.red, colour.green, colour.blue, 1.0, alpha);
}

}  // namespace

void putPixel(int x, int y, int red, int green, int blue, int alpha) {
  if (alpha <= 0 || !isDrawable(x, y)) return;
  uint8_t* pixel = pixelAddress(x, y);
  if (alpha >= 255) {
    writeColour(pixel, red, green, blue);
    return;
  }
  const Rgb old = readPixel(x, y);
  writeColour(pixel, blend(red, old.red, alpha), blend(green, old.green, alpha), blend(blue, old.blue, alpha));
}

Rgb readPixel(int x, int y) {
  if (!fbMemory) return Rgb{0, 0, 0};
  const uint8_t* pixel = pixelAddress(x, y);
  if (isTrueColour()) return Rgb{pixel[2], pixel[1], pixel[0]};
  return expandRgb565(static_cast<uint16_t>(pixel[0] | pixel[1] << 8));
}

void drawScreenLine(double x0, double y0, double x1, double y1, int red, int green, int blue, double width,
                    int alpha) {
  const double dx = std::fabs(x0 - x1);
  const double dy = std::fabs(y0 - y1);
  if (dx > dy) {
    const double xs = x0 < x1 ? x0 : x1;
    const double ys = x0 < x1 ? y0 : y1;
    const double xe = x0 < x1 ? x1 : x0;
    const double m = (y0 - y1) / (x0 - x1);
    for (double t = xs; t <= xe; t += 1.0) {
      const double y = (t - xs) * m + ys;
      if (width > 1.0)
        drawScreenLine(t, y - width * 0.5, t, y + width * 0.5, red, green, blue, 1.0, alpha);
      else
        putPixel(static_cast<int>(t + 0.5), static_cast<int>(y), red, green, blue, alpha);
    }
    return;
  }
  const double ys = y0 < y1 ? y0 : y1;
  const double xs = y0 < y1 ? x0 : x1;
  const double ye = y0 < y1 ? y1 : y0;
  const double m = y0 == y1 ? 0.0 : (x0 - x1) / (y0 - y1);
  for (double t = ys; t <= ye; t += 1.0) {
    const double x = (t - ys) * m + xs;
    if (width > 1.0)
      drawScreenLine(x - width * 0.5, t, x + width * 0.5, t, red, green, blue, 1.0, alpha);
    else
      putPixel(static_cast<int>(x), static_cast<int>(t + 0.5), red, green, blue, alpha);
  }
}

void drawLine(int x0, int y0, int x1, int y1, int red, int green, int blue, double width, int alpha) {
  const Point start = toPhysical(x0, y0);
  const Point end = toPhysical(x1, y1);
  drawScreenLine(start.x, start.y, end.x, end.y, red, green, blue, width, alpha);
}

void fillScreenRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int alpha) {
  for (int c = std::min(x0, x1); c <= std::max(x0, x1); ++c)
    drawScreenLine(c, y0, c, y1, red, green, blue, 1.0, alpha);
}

void fillRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int alpha) {
  const Point a = toPhysical(x0, y0);
  const Point b = toPhysical(x1, y1);
  fillScreenRect(a.x, a.y, b.x, b.y, red, green, blue, alpha);
}

void fillScreenBorderedRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int fillAlpha,
                            int borderAlpha) {
  const int minX = std::min(x0, x1);
  const int maxX = std::max(x0, x1);
  const int minY = std::min(y0, y1);
  const int maxY = std::max(y0, y1);
  const Rgb colour{red, green, blue};
  fillScreenRect(minX + 1, minY + 1, maxX - 1, maxY - 1, red, green, blue, fillAlpha);
  drawRun(x1, minY + 1, x1, maxY - 1, colour, borderAlpha);
  drawRun(minX + 1, y1, maxX - 1, y1, colour, borderAlpha);
  drawRun(minX + 1, y0, maxX - 1, y0, colour, borderAlpha);
  drawRun(x0, minY + 1, x0, maxY - 1, colour, borderAlpha);
}

void fillBorderedRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int fillAlpha, int borderAlpha) {
  const Point a = toPhysical(x0, y0);
  const Point b = toPhysical(x1, y1);
  fillScreenBorderedRect(a.x, a.y, b.x, b.y, red, green, blue, fillAlpha, borderAlpha);
}

void fillScreenBevelRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int alpha) {
  const Rgb light = lighter(red, green, blue);
  const Rgb dark = darker(red, green, blue);
  const int minY = std::min(y0, y1);
  const int maxY = std::max(y0, y1);
  fillScreenRect(std::min(x0, x1) + 1, minY + 1, std::max(x0, x1) - 1, maxY - 1, red, green, blue, alpha);
  drawRun(x1, minY + 1, x1, maxY - 1, dark, alpha);
  drawRun(x0, y1, x1, y1, dark, alpha);
  drawRun(x0, y0, x1, y0, light, alpha);
  drawRun(x0, minY + 1, x0, maxY - 1, light, alpha);
}

void fillBevelRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int alpha) {
  const Point a = toPhysical(x0, y0);
  const Point b = toPhysical(x1, y1);
  fillScreenBevelRect(a.x, a.y, b.x, b.y, red, green, blue, alpha);
}

// A width of 0 draws the single centre column, as any width does at its centre.
void fillScreenEllipse(int cx, int cy, int w, int h, int red, int green, int blue, int alpha) {
  for (int i = (-w) / 2; i <= w / 2; ++i) {
    const double s = i == 0 ? 1.0 : std::sqrt(1 - 2 * (2 * (static_cast<double>(i) / w) * i / w));
    const int d = static_cast<int>(s * h * 0.5 + 0.5);
    drawScreenLine(cx + i, cy - d, cx + i, cy + d, red, green, blue, 1.0, alpha);
  }
}

void fillEllipse(int cx, int cy, int w, int h, int red, int green, int blue, int alpha) {
  const Point p1 = toPhysical(cx - w / 2, cy - h / 2);
  const Point p2 = toPhysical(cx + w / 2, cy + h / 2);
  fillScreenEllipse((p1.x + p2.x) / 2, (p1.y + p2.y) / 2, std::abs(p2.x - p1.x), std::abs(p2.y - p1.y), red, green,
                    blue, alpha);
}
