// The canvas: the one value that drawing, text, the picture walk, the layout and the tap mapping
// read. It is the page that drawing writes to and how virtual coordinates map onto it. The
// framebuffer sets it when it opens and at each present; the tests and benchmarks set it over
// pages in memory.
#pragma once

#include "display/mapping.h"
#include "display/pixel_format.h"

#include <cstddef>
#include <cstdint>

// A page as the drawing sees it: width x height panel pixels of one format, pixel (x, y) at
// base + y * stride + x * bytesPerPixel(format). base is null when there is nothing to draw on.
struct Page {
  uint8_t* base;
  std::ptrdiff_t stride;  // bytes from one row to the next
  int width;
  int height;
  PixelFormat format;
};

struct Canvas {
  Page page{nullptr, 0, 0, 0, PixelFormat::Rgb565};  // where drawing writes
  // Where the same page starts in memory laid out like the framebuffer's but with rows of
  // exactly its width and no pan offset, as the pictures are drawn; -1 when it would end past the
  // mapping or the depth has no format.
  std::ptrdiff_t packedStart = -1;
  int virtualWidth = 400;  // the virtual screen, 400 x 256 by default
  int virtualHeight = 256;
  bool rotate90 = false;   // virtual screen shown a quarter turn clockwise
  bool rotate180 = false;  // picture shown a half turn
};

extern Canvas canvas;  // set by the framebuffer, or over memory by simdev/memory_page.h

// The page of the canvas in memory laid out as packedStart tells; base null when there is none.
Page packedPage(uint8_t* memory);

// Virtual point (x, y) on the canvas's page: mapToPhysical with the canvas's values.
inline Point canvasPoint(int x, int y) {
  return mapToPhysical(x, y, canvas.virtualWidth, canvas.virtualHeight, canvas.page.width, canvas.page.height,
                       canvas.rotate90, canvas.rotate180);
}
