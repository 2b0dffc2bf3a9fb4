// A simulation root with the touch module's process-wide state set to a 480 x 272 panel before
// each test and the device closed and the sample cleared after it.
#pragma once

#include "display/framebuffer.h"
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
    fbVarInfo.xres = 480;
    fbVarInfo.yres = 272;
    rotate90 = false;
    touchSample = {};
  }
  void TearDown() override {
    closeTouch();
    touchSample = {};
    rotate90 = false;
  }
};
