// The display: the framebuffer device mapped into the process, two pages for double buffering,
// and the virtual screen in which the game lays out and draws, mapped to panel pixels under the
// two rotation switches.
#pragma once

#include "display/pixel_format.h"

#include <cstddef>
#include <cstdint>
#include <linux/fb.h>

extern fb_fix_screeninfo fbFixInfo;  // only line_length is used
extern fb_var_screeninfo fbVarInfo;  // xres, yres, the virtual size, the pan offset, bits_per_pixel
extern uint8_t* fbMemory;            // the mapped framebuffer memory
extern uint32_t fbMemoryLength;      // bytes mapped at fbMemory
extern bool rotate90;                // virtual screen shown a quarter turn clockwise; set by openFramebuffer
extern bool rotate180;               // picture shown a half turn; set at start-up from "P_ROT180"
extern int virtualWidth;             // size of the virtual screen, 400 x 256 by default
extern int virtualHeight;

struct Point {
  int x;
  int y;
};

bool openFramebuffer(bool doubleBuffering);

int presentFrame();  // flips the pages; the result of the pan request
void closeFramebuffer();

// int((position + 0.5) * to / from) as double precision gives it, the scaling of a pixel's centre
// that every mapping between the panel and the virtual screen uses; in whole numbers wherever they
// give the same result, which covers every screen. A size of 0 to scale from gives 0.
int scalePixelCentre(int64_t position, int64_t to, int64_t from);

// int(v), truncating toward zero; a value beyond the range of int is held at its end and NaN gives
// 0, where the conversion itself would be undefined.
int truncatedCoordinate(double v);
// v held to the range of int.
int clampedCoordinate(int64_t v);

Point mapToPhysical(int x, int y, int virtualW, int virtualH, int physicalW, int physicalH);
Point mapToVirtual(int x, int y, int physicalW, int physicalH, int virtualW, int virtualH);

// First physical row of the page that drawing writes to.
int drawRowOffset();

// A page as the drawing sees it: width x height panel pixels of one format, pixel (x, y) at
// base + y * stride + x * bytesPerPixel(format). base is null when there is nothing to draw on.
struct Page {
  uint8_t* base;
  std::ptrdiff_t stride;  // bytes from one row to the next
  int width;
  int height;
  PixelFormat format;
};

// The page that drawing writes to, derived from the variables above at each call: the rows of
// drawRowOffset, line_length apart, from the pan offset xoffset on.
Page drawingPage();
// The same page in memory laid out like fbMemory but with rows of exactly xres pixels and no pan
// offset, where the pictures are drawn; base null when that page would end past fbMemoryLength.
Page packedPage(uint8_t* memory);
