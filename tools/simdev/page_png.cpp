/*
 * Turns a SimPage into packed 8-bit RGB through colourAt, and writes and reads PNG files with
 * libpng's simplified png_image calls. writePagePng chains readSimPage, pageToRgb and writeRgbPng.
 */
#include "page_png.h"

#include <png.h>

#include <cstring>

RgbImage pageToRgb(const SimPage& page) {
  RgbImage image;
  image.width = page.width;
  image.height = page.height;
  image.rgb.reserve(static_cast<size_t>(page.width) * page.height * 3);
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const Rgb colour = page.colourAt(x, y);
      image.rgb.push_back(static_cast<uint8_t>(colour.red));
      image.rgb.push_back(static_cast<uint8_t>(colour.green));
      image.rgb.push_back(static_cast<uint8_t>(colour.blue));
    }
  }
  return image;
}

bool writeRgbPng(const std::string& path, const RgbImage& image) {
  // libpng reads width * height * 3 bytes from the buffer, so an empty image or a buffer of any
  // other size is refused before the call.
  if (image.width <= 0 || image.height <= 0 || image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3)
    return false;
  png_image png;
  // The simplified API requires the struct to be zeroed before the version is set.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  // A row stride of 0 means rows packed tightly at width * 3 bytes.
  return png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr) != 0;
}

bool readRgbPng(const std::string& path, RgbImage& image) {
  image = RgbImage();
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  // The format is set after the header has been read, so libpng converts whatever the file holds
  // to 8-bit RGB, and PNG_IMAGE_SIZE sizes the buffer for that format.
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
    // This releases libpng's read state on the failing path, leaving the image empty as the header
    // promises.
    png_image_free(&png);
    return false;
  }
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb = std::move(rgb);
  return true;
}

bool writePagePng(const std::string& root, const std::string& path, int pageIndex) {
  SimPage page;
  // If the page cannot be read, no file is written.
  return readSimPage(root, page, pageIndex) && writeRgbPng(path, pageToRgb(page));
}
