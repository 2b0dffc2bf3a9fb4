// Pictures of the simulated framebuffer: a page as an 8-bit RGB PNG showing what the panel shows
// (RGB565 expanded as the drawing code reads it back), and PNG files read back as RGB bytes, so
// that tests can compare a page with an expected picture.
#pragma once

#include "sim_framebuffer.h"

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // three bytes a pixel, row by row
};

RgbImage pageToRgb(const SimPage& page);

bool writeRgbPng(const std::string& path, const RgbImage& image);
// False, with the image left empty, when the file is missing or not a PNG.
bool readRgbPng(const std::string& path, RgbImage& image);

// Writes page 0 or 1 (or the page on show) of the simulated framebuffer below root.
bool writePagePng(const std::string& root, const std::string& path, int pageIndex = pageOnShow);
