// A drawing page in ordinary memory for checking the fast drawing against the per-pixel form:
// the framebuffer's pages (simdev/memory_page.h), rows possibly longer than the panel is wide,
// noise in every byte and guard bytes around. sameBytes draws once each way from the same noise and compares every
// byte, guards included.
#pragma once

#include "display/canvas.h"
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

inline std::string describePanel(const SimPanel& panel) {
  std::ostringstream text;
  text << panel.width << "x" << panel.height << "x" << panel.bitsPerPixel << " extra " << panel.extraColumns
       << " xoffset " << panel.xoffset << (panel.pages == 2 ? " two pages" : " one page")
       << (panel.showingSecondPage ? " second on show" : "") << (panel.rotate90 ? " rotate90" : "")
       << (panel.rotate180 ? " rotate180" : "") << " virtual " << panel.virtualWidth << "x" << panel.virtualHeight
       << (panel.misalignment ? " misaligned" : "");
  return text.str();
}

class DiffPage {
 public:
  static constexpr size_t guard = 32;

  // useReference switches the module(s) under test between the per-pixel and the fast form.
  DiffPage(const SimPanel& panel, std::mt19937& random, std::function<void(bool)> useReference)
      : panel_(panel), useReference_(std::move(useReference)), page_(panel, guard) {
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
    blitTarget = page_.pages();
  }

  ~DiffPage() {
    useReference_(false);
    blitTarget = nullptr;
  }

  DiffPage(const DiffPage&) = delete;
  DiffPage& operator=(const DiffPage&) = delete;

  // Draws from the noise with the per-pixel form, then again from the noise with the fast form.
  ::testing::AssertionResult sameBytes(const std::function<void()>& draw) {
    const Canvas before = canvas;
    restoreNoise();
    useReference_(true);
    draw();
    const std::vector<uint8_t> expected = bytes();
    useReference_(false);
    restoreNoise();
    canvas = before;
    draw();
    canvas = before;
    const std::vector<uint8_t> actual = bytes();
    for (size_t i = 0; i < actual.size(); ++i)
      if (actual[i] != expected[i]) return ::testing::AssertionFailure() << "first difference " << where(i);
    return ::testing::AssertionSuccess();
  }

  // Whether drawing changed anything at all, so that a case cannot pass by drawing nothing.
  bool changed() { return bytes() != noise_; }

 private:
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

  SimPanel panel_;
  std::function<void(bool)> useReference_;
  MemoryPage page_;
  std::vector<uint8_t> noise_;
};

// The panels the differential tests run on, each with a random page layout and rotation.
inline SimPanel randomPanel(std::mt19937& random) {
  static const SimPanel shapes[] = {
      {480, 272, 16}, {320, 240, 16}, {240, 320, 16}, {480, 272, 32}, {37, 23, 16}, {23, 37, 32},
  };
  std::uniform_int_distribution<size_t> pick(0, std::size(shapes) - 1);
  SimPanel panel = shapes[pick(random)];
  std::uniform_int_distribution<int> coin(0, 1);
  std::uniform_int_distribution<int> extra(0, 12);
  if (coin(random)) {
    panel.extraColumns = extra(random);
    panel.xoffset = std::uniform_int_distribution<int>(0, panel.extraColumns)(random);
  }
  panel.pages = coin(random) ? 2 : 1;
  panel.showingSecondPage = panel.pages == 2 && coin(random);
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
