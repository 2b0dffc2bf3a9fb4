// A panel to simulate: its pixels and pages for the simulated framebuffer, and for pages in
// memory also the layout of the driver's rows and the game's virtual screen on it.
#pragma once

struct SimPanel {
  int width = 480;
  int height = 272;
  int bitsPerPixel = 16;  // a depth of display/pixel_format.h: 16 (RGB565) or 32
  int pages = 2;          // pages the driver's virtual screen holds: 1 or 2 (double buffering)
  // Pages in memory only (simdev/memory_page.h):
  bool showingSecondPage = false;  // yoffset at the second page
  int extraColumns = 0;            // the driver's rows are this much longer than the panel is wide
  int xoffset = 0;                 // pan offset into those extra columns
  int misalignment = 0;            // bytes by which the pages start after a 4096-byte boundary
  bool rotate90 = false;
  bool rotate180 = false;
  int virtualWidth = 400;
  int virtualHeight = 256;
};
