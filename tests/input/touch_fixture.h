// A simulation root with the canvas set to a 480 x 272 panel before
// each test and the device closed and the sample cleared after it.
#pragma once

#include "display/canvas.h"
#include "input/touch.h"
#include "sim_root.h"

#include <gtest/gtest.h>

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
