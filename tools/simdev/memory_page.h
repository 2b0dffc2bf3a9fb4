// The canvas (display/canvas.h) pointed at the pages of a simulated panel in ordinary memory
// instead of a mapped device, so that the drawing runs and its bytes can be read without one: for
// the tests, the fuzz targets and the benchmarks. The pages end where their allocation ends, so
// that the address sanitizer sees a write past them. One at a time; its end leaves the canvas at
// its defaults, with nothing to draw on.
#pragma once

#include "simdev/sim_panel.h"

#include <cstddef>
#include <cstdint>
#include <linux/fb.h>
#include <memory>

class MemoryPage {
 public:
  // guard bytes of guardByte before and after the pages, which drawing must leave alone; the
  // pages start zero.
  explicit MemoryPage(const SimPanel& panel, size_t guard = 0, uint8_t guardByte = 0);
  ~MemoryPage();
  MemoryPage(const MemoryPage&) = delete;
  MemoryPage& operator=(const MemoryPage&) = delete;

  const SimPanel& panel() const { return panel_; }
  size_t lineLength() const { return lineLength_; }
  size_t pagesLength() const { return lineLength_ * static_cast<size_t>(panel_.height) * panel_.pages; }

  uint8_t* pages() { return guarded() + guard_; }  // the first byte of page 0
  // The pages with their guards, as one run of bytes.
  uint8_t* guarded();
  size_t guardedLength() const { return pagesLength() + 2 * guard_; }

  // The bytes of pixel (x, y) of a page, counted from the start of its rows (no pan offset).
  uint8_t* at(int x, int y, int page = 0);
  int drawingPageIndex() const;  // the page the canvas points at
  void present();                // the other page on show, as the framebuffer's present flips them

 private:
  struct AlignedFree {
    void operator()(uint8_t* bytes) const;
  };

  void pointCanvas();

  SimPanel panel_;
  size_t guard_;
  size_t lineLength_;
  size_t lead_;  // bytes of the allocation before the guarded run, for the alignment
  std::unique_ptr<uint8_t, AlignedFree> storage_;
  fb_var_screeninfo var_{};
  fb_fix_screeninfo fix_{};
};
