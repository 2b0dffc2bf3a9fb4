// The simulated framebuffer below a simulation root: "dev/fb", a file of pixels that the program
// maps like the real device, and "dev/fb.info" beside it, the screen information that the sim
// backend answers the screen queries from and writes every pan into. These functions make the
// pair for a panel, read and change the information, wait for presented frames and copy pages
// out. Each takes the root's path; none keeps state.
#pragma once

#include "display/pixel_format.h"
#include "platform/sim_fb_info.h"
#include "simdev/sim_panel.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes "dev/fb" as xres_virtual x yres_virtual x bytes per pixel zero bytes and a fresh
// "dev/fb.info" showing page 0. False on a panel of no pixels, a depth without a pixel format, a
// page count other than 1 or 2, or a file that cannot be written.
bool createSimFramebuffer(const std::string& root, const SimPanel& panel);

std::string simFramebufferPath(const std::string& root);  // "dev/fb" below root
std::string simFbInfoPathBelow(const std::string& root);  // "dev/fb.info" below root

bool readSimFramebufferInfo(const std::string& root, SimFbInfo& info);
bool writeSimFramebufferInfo(const std::string& root, const SimFbInfo& info);

enum class SimFbQuery { FixedInfo, VariableInfo, PutVariableInfo, Pan };
// Makes the query fail (or succeed again) from its next request on.
bool setSimQueryFailing(const std::string& root, SimFbQuery query, bool failing);

// The first row of the page on show and the successful pans so far; 0 when unreadable.
uint32_t simPageOnShowRow(const std::string& root);
uint32_t simPanCount(const std::string& root);
// Waits until the pan count is above panCount, at most timeoutMs; true when it got there.
bool waitForSimPan(const std::string& root, uint32_t panCount, int timeoutMs);

struct SimPage {
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat::Rgb565;
  std::vector<uint32_t> pixels;  // row by row: each pixel's bytes as a little-endian number

  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  Rgb colourAt(int x, int y) const;  // as the panel shows it
};

constexpr int pageOnShow = -1;

// Copies page 0 or 1 (or the page on show) of the visible size out of "dev/fb"; false when the
// files cannot be read or the page lies outside the pixel file.
bool readSimPage(const std::string& root, SimPage& page, int pageIndex = pageOnShow);
