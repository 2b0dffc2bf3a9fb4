// A simulation root with the touch module's process-wide state set to a 480 x 272 panel before
// each test and the device closed and the sample cleared after it.
#pragma once

#include "display/framebuffer.h"
#include "input/touch.h"
#include "sim_root.h"

#include <gtest/gtest.h>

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
