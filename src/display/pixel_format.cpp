/*
 * Maps a depth in bits per pixel to a page format; other depths return false and leave format
 * unchanged.
 */
#include "display/pixel_format.h"

bool pixelFormatOfDepth(int bitsPerPixel, PixelFormat& format) {
  switch (bitsPerPixel) {
    case 16: format = PixelFormat::Rgb565; return true;
    case 32: format = PixelFormat::Xrgb8888; return true;
    default: return false;
  }
}
