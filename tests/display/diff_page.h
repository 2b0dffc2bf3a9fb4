// A drawing page in ordinary memory for checking the fast drawing against the per-pixel form:
// the framebuffer's two pages, rows possibly longer than the panel is wide, noise in every byte
// and guard bytes around. sameBytes draws once each way from the same noise and compares every
// byte, guards included.
#pragma once

#include "display/framebuffer.h"
#include "display/image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

struct DiffPanel {
  int width = 480;
  int height = 272;
  int bitsPerPixel = 16;
  int extraColumns = 0;  // the driver's rows are this much longer than the panel is wide
  int xoffset = 0;       // pan offset into those extra columns
  bool doubleBuffering = true;
  bool showingSecondPage = false;  // yoffset at the second page: drawing goes to the first
  bool rotate90 = false;
  bool rotate180 = false;
  int virtualWidth = 400;
  int virtualHeight = 256;
  int misalignment = 0;  // bytes by which the page starts off a multiple of its pixel size

  std::string describe() const {
    std::ostringstream text;
    text << width << "x" << height << "x" << bitsPerPixel << " extra " << extraColumns << " xoffset " << xoffset
         << (doubleBuffering ? " two pages" : " one page") << (showingSecondPage ? " second on show" : "")
         << (rotate90 ? " rotate90" : "") << (rotate180 ? " rotate180" : "") << " virtual " << virtualWidth << "x"
         << virtualHeight << (misalignment ? " misaligned" : "");
    return text.str();
  }
};

class DiffPage {
 public:
  static constexpr size_t guard = 32;

  // useReference switches the module(s) under test between the per-pixel and the fast form.
  DiffPage(const DiffPanel& panel, std::mt19937& random, std::function<void(bool)> useReference)
      : panel_(panel), useReference_(std::move(useReference)) {
    const int bytesPerPixel = panel.bitsPerPixel / 8;
    const int pages = panel.doubleBuffering ? 2 : 1;
    const size_t lineLength = static_cast<size_t>(panel.width + panel.extraColumns) * bytesPerPixel;
    noise_.resize(guard + panel.misalignment + lineLength * panel.height * pages + guard);
    // xorshift: the noise of a whole page in little time, also in unoptimised builds.
    uint64_t state = (static_cast<uint64_t>(random()) << 32 | random()) | 1;
    for (size_t i = 0; i < noise_.size(); i += 8) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      std::memcpy(noise_.data() + i, &state, std::min<size_t>(8, noise_.size() - i));
    }
    memory_ = noise_;

    fbVarInfo = {};
    fbVarInfo.xres = static_cast<uint32_t>(panel.width);
    fbVarInfo.yres = static_cast<uint32_t>(panel.height);
    fbVarInfo.xres_virtual = static_cast<uint32_t>(panel.width + panel.extraColumns);
    fbVarInfo.yres_virtual = static_cast<uint32_t>(panel.height * pages);
    fbVarInfo.xoffset = static_cast<uint32_t>(panel.xoffset);
    fbVarInfo.yoffset = panel.showingSecondPage ? static_cast<uint32_t>(panel.height) : 0;
    fbVarInfo.bits_per_pixel = static_cast<uint32_t>(panel.bitsPerPixel);
    fbFixInfo = {};
    fbFixInfo.line_length = static_cast<uint32_t>(lineLength);
    fbMemory = memory_.data() + guard + panel.misalignment;
    fbMemoryLength = static_cast<uint32_t>(memory_.size() - 2 * guard - panel.misalignment);
    blitTarget = fbMemory;
    doubleBuffering = panel.doubleBuffering;
    rotate90 = panel.rotate90;
    rotate180 = panel.rotate180;
    virtualWidth = panel.virtualWidth;
    virtualHeight = panel.virtualHeight;
  }

  ~DiffPage() {
    useReference_(false);
    fbMemory = nullptr;
    fbMemoryLength = 0;
    blitTarget = nullptr;
    fbVarInfo = {};
    fbFixInfo = {};
    doubleBuffering = rotate90 = rotate180 = false;
    virtualWidth = 400;
    virtualHeight = 256;
  }

  DiffPage(const DiffPage&) = delete;
  DiffPage& operator=(const DiffPage&) = delete;

  // Draws from the noise with the per-pixel form, then again from the noise with the fast form.
  ::testing::AssertionResult sameBytes(const std::function<void()>& draw) {
    const fb_var_screeninfo screen = fbVarInfo;
    memory_ = noise_;
    useReference_(true);
    draw();
    const std::vector<uint8_t> expected = memory_;
    useReference_(false);
    memory_ = noise_;
    fbVarInfo = screen;
    draw();
    fbVarInfo = screen;
    for (size_t i = 0; i < memory_.size(); ++i)
      if (memory_[i] != expected[i]) return ::testing::AssertionFailure() << "first difference " << where(i);
    return ::testing::AssertionSuccess();
  }

  // Whether drawing changed anything at all, so that a case cannot pass by drawing nothing.
  bool changed() const { return memory_ != noise_; }

 private:
  std::string where(size_t index) const {
    std::ostringstream text;
    if (index < guard + panel_.misalignment || index >= memory_.size() - guard) {
      text << "in the guard bytes at " << index;
      return text.str();
    }
    const size_t offset = index - guard - panel_.misalignment;
    const size_t row = offset / fbFixInfo.line_length;
    const size_t column = offset % fbFixInfo.line_length / (panel_.bitsPerPixel / 8);
    text << "at memory row " << row << ", column " << column << " (byte " << offset << ")";
    return text.str();
  }

  DiffPanel panel_;
  std::function<void(bool)> useReference_;
  std::vector<uint8_t> noise_;
  std::vector<uint8_t> memory_;
};

// The panels the differential tests run on, each with a random page layout and rotation.
inline DiffPanel randomPanel(std::mt19937& random) {
  static const DiffPanel shapes[] = {
      {480, 272, 16}, {320, 240, 16}, {240, 320, 16}, {480, 272, 32}, {37, 23, 16}, {23, 37, 32},
  };
  std::uniform_int_distribution<size_t> pick(0, std::size(shapes) - 1);
  DiffPanel panel = shapes[pick(random)];
  std::uniform_int_distribution<int> coin(0, 1);
  std::uniform_int_distribution<int> extra(0, 12);
  if (coin(random)) {
    panel.extraColumns = extra(random);
    panel.xoffset = std::uniform_int_distribution<int>(0, panel.extraColumns)(random);
  }
  panel.doubleBuffering = coin(random);
  panel.showingSecondPage = panel.doubleBuffering && coin(random);
  panel.rotate90 = panel.height > panel.width ? coin(random) || coin(random) : coin(random) && coin(random);
  panel.rotate180 = coin(random);
  static const int virtualSizes[][2] = {{400, 256}, {480, 272}, {320, 240}, {240, 320}, {200, 150}, {640, 480}};
  std::uniform_int_distribution<size_t> size(0, std::size(virtualSizes) - 1);
  const auto& virtualSize = virtualSizes[size(random)];
  panel.virtualWidth = virtualSize[0];
  panel.virtualHeight = virtualSize[1];
  if (std::uniform_int_distribution<int>(0, 9)(random) == 0)
    panel.misalignment = std::uniform_int_distribution<int>(1, panel.bitsPerPixel / 8 - 1)(random);
  return panel;
}
