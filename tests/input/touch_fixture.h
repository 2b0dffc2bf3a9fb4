// A simulation root with the canvas set to a 480 x 272 panel before
// each test and the device closed and the sample cleared after it.
#pragma once

#include "display/canvas.h"
#include "input/touch.h"
#include "sim_root.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// What a test compares of a sample.
struct Sample {
  int pressure, x, y;
  bool operator==(const Sample& other) const { return pressure == other.pressure && x == other.x && y == other.y; }
};

inline std::ostream& operator<<(std::ostream& out, const Sample& s) {
  return out << "{" << s.pressure << ", " << s.x << ", " << s.y << "}";
}

// Every sample readTouch gives until it has none.
inline std::vector<Sample> readSamples() {
  std::vector<Sample> samples;
  while (readTouch()) samples.push_back({touchSample.pressure, touchSample.x, touchSample.y});
  return samples;
}

class TouchFixture : public ::testing::Test {
 protected:
  SimRoot sim;

  void SetUp() override {
    canvas.page.width = 480;
    canvas.page.height = 272;
    touchSample = {};
  }
  void TearDown() override {
    closeTouch();
    touchSample = {};
    canvas = Canvas{};
  }
};
