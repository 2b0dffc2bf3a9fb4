/*
 * Holds the shared canvas, and from it derives the page as drawn over packed memory.
 */
#include "display/canvas.h"

Canvas canvas;

Page packedPage(uint8_t* memory) {
  Page page = canvas.page;
  page.stride = static_cast<std::ptrdiff_t>(page.width) * bytesPerPixel(page.format);
  // Null when no memory is given or packedStart is -1.
  page.base = memory && canvas.packedStart >= 0 ? memory + canvas.packedStart : nullptr;
  return page;
}
