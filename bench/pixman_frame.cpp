/*
 * Wraps the panel's two pages as r5g6b5 pixman images and keeps each converted picture in a list
 * indexed by the number pixmanAddPicture returns. Fills write a page with the SRC operator.
 * Composites set a scale transform on the picture, then blend it OVER the page. pixmanUsePages
 * must run before any fill or composite, since both index pageImages.
 */
#include "pixman_frame.h"

#include <pixman.h>

#include <algorithm>
#include <vector>

namespace {

pixman_image_t* pageImages[2] = {nullptr, nullptr};

struct Picture {
  // The pixels the image points into. Moving a vector hands over its buffer, so that pointer stays
  // valid as pictures() grows.
  std::vector<uint32_t> argb;
  pixman_image_t* image;
  int width;
  int height;
};

std::vector<Picture>& pictures() {
  static std::vector<Picture> all;
  return all;
}

uint32_t toArgb(uint16_t word) {
  if (!(word & 0x20)) return 0;  // the key colour: transparent, premultiplied to nothing
  // Each five-bit field is shifted left three to fill eight bits: 0xFFFF gives red, green and blue
  // of 248, and so 0xFFF8F8F8.
  const uint32_t red = (word >> 11) << 3;
  const uint32_t green = ((word >> 6) & 0x1F) << 3;
  const uint32_t blue = (word & 0x1F) << 3;
  return 0xFF000000u | red << 16 | green << 8 | blue;
}

}  // namespace

bool pixmanAvailable() { return true; }

void pixmanUsePages(uint8_t* pages, int width, int height, int pitch) {
  // Page p starts p * height * pitch bytes in, so the second page of a 480 x 272 panel with a
  // 960-byte pitch starts 261120 bytes in.
  for (int page = 0; page < 2; ++page)
    pageImages[page] = pixman_image_create_bits(
        PIXMAN_r5g6b5, width, height, reinterpret_cast<uint32_t*>(pages + static_cast<size_t>(page) * height * pitch),
        pitch);
}

int pixmanAddPicture(const uint16_t* words, int width, int height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  for (int i = 0; i < width * height; ++i) picture.argb.push_back(toArgb(words[i]));
  picture.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, picture.argb.data(), width * 4);
  pixman_image_set_filter(picture.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
  pictures().push_back(std::move(picture));
  return static_cast<int>(pictures().size()) - 1;
}

void pixmanFill(int page, int x0, int y0, int x1, int y1, int red, int green, int blue) {
  // pixman colours have 16 bits a channel, so 240 becomes 0xF000, and alpha is opaque.
  const pixman_color_t colour{static_cast<uint16_t>(red << 8), static_cast<uint16_t>(green << 8),
                              static_cast<uint16_t>(blue << 8), 0xFFFF};
  // Corners are inclusive and may come in either order: x0 = 479 and x1 = 0 give x 0 and width
  // 480.
  const pixman_rectangle16_t rectangle{static_cast<int16_t>(std::min(x0, x1)), static_cast<int16_t>(std::min(y0, y1)),
                                       static_cast<uint16_t>(std::abs(x1 - x0) + 1),
                                       static_cast<uint16_t>(std::abs(y1 - y0) + 1)};
  pixman_image_fill_rectangles(PIXMAN_OP_SRC, pageImages[page], &colour, 1, &rectangle);
}

void pixmanComposite(int page, int picture, int x, int y, int width, int height) {
  Picture& source = pictures()[static_cast<size_t>(picture)];
  pixman_transform_t scale;
  // The transform maps the destination onto the source, so the factor is source size over box
  // size. A 100-pixel picture into a 50-pixel box gives 2, and each box pixel then steps two
  // source pixels with the nearest filter.
  pixman_transform_init_scale(&scale, pixman_double_to_fixed(static_cast<double>(source.width) / width),
                              pixman_double_to_fixed(static_cast<double>(source.height) / height));
  pixman_image_set_transform(source.image, &scale);
  pixman_image_composite32(PIXMAN_OP_OVER, source.image, nullptr, pageImages[page], 0, 0, 0, 0, x, y, width, height);
}
