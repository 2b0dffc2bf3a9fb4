// A drawing page in ordinary memory for checking the fast drawing against the per-pixel form:
// the framebuffer's pages (simdev/memory_page.h), rows possibly longer than the panel is wide,
// noise in every byte and guard bytes around. sameBytes draws once each way from the same noise and compares every
// byte, guards included.
#pragma once

#include "display/framebuffer.h"
#include "display/picture_walk.h"
#include "simdev/memory_page.h"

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
      : panel_(panel), useReference_(std::move(useReference)), page_(memoryPanelOf(panel)) {
    noise_.resize(page_.guardedLength());
    // xorshift: the noise of a whole page in little time, also in unoptimised builds.
    uint64_t state = (static_cast<uint64_t>(random()) << 32 | random()) | 1;
    for (size_t i = 0; i < noise_.size(); i += 8) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      std::memcpy(noise_.data() + i, &state, std::min<size_t>(8, noise_.size() - i));
    }
    restoreNoise();
    blitTarget = fbMemory;
    rotate90 = panel.rotate90;
    rotate180 = panel.rotate180;
    virtualWidth = panel.virtualWidth;
    virtualHeight = panel.virtualHeight;
  }

  ~DiffPage() {
    useReference_(false);
    blitTarget = nullptr;
    rotate90 = rotate180 = false;
    virtualWidth = 400;
    virtualHeight = 256;
  }

  DiffPage(const DiffPage&) = delete;
  DiffPage& operator=(const DiffPage&) = delete;

  // Draws from the noise with the per-pixel form, then again from the noise with the fast form.
  ::testing::AssertionResult sameBytes(const std::function<void()>& draw) {
    const fb_var_screeninfo screen = fbVarInfo;
    restoreNoise();
    useReference_(true);
    draw();
    const std::vector<uint8_t> expected = bytes();
    useReference_(false);
    restoreNoise();
    fbVarInfo = screen;
    draw();
    fbVarInfo = screen;
    const std::vector<uint8_t> actual = bytes();
    for (size_t i = 0; i < actual.size(); ++i)
      if (actual[i] != expected[i]) return ::testing::AssertionFailure() << "first difference " << where(i);
    return ::testing::AssertionSuccess();
  }

  // Whether drawing changed anything at all, so that a case cannot pass by drawing nothing.
  bool changed() { return bytes() != noise_; }

 private:
  static MemoryPanel memoryPanelOf(const DiffPanel& panel) {
    MemoryPanel memory;
    memory.width = panel.width;
    memory.height = panel.height;
    memory.bitsPerPixel = panel.bitsPerPixel;
    memory.pages = panel.doubleBuffering ? 2 : 1;
    memory.showingSecondPage = panel.showingSecondPage;
    memory.extraColumns = panel.extraColumns;
    memory.xoffset = panel.xoffset;
    memory.misalignment = panel.misalignment;
    memory.guard = guard;
    return memory;
  }

  void restoreNoise() { std::memcpy(page_.guarded(), noise_.data(), noise_.size()); }
  std::vector<uint8_t> bytes() { return std::vector<uint8_t>(page_.guarded(), page_.guarded() + noise_.size()); }

  std::string where(size_t index) const {
    std::ostringstream text;
    if (index < guard || index >= guard + page_.pagesLength()) {
      text << "in the guard bytes at " << index;
      return text.str();
    }
    const size_t offset = index - guard;
    const size_t row = offset / page_.lineLength();
    const size_t column = offset % page_.lineLength() / (panel_.bitsPerPixel / 8);
    text << "at memory row " << row << ", column " << column << " (byte " << offset << ")";
    return text.str();
  }

  DiffPanel panel_;
  std::function<void(bool)> useReference_;
  MemoryPage page_;
  std::vector<uint8_t> noise_;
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
  // Mostly turned on a portrait panel, mostly not on a landscape one.
  const bool firstToss = coin(random);
  panel.rotate90 = panel.height > panel.width ? firstToss || coin(random) : firstToss && coin(random);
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
