// The framebuffer's variables pointed at pages in ordinary memory instead of a mapped device, so
// that the drawing runs and its bytes can be read without one: for the tests and the benchmarks.
// One at a time; its end leaves the framebuffer closed, with zero screen information.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct MemoryPanel {
  int width = 480;
  int height = 272;
  int bitsPerPixel = 16;
  int pages = 1;                   // 2: double buffering, drawing into the page not on show
  bool showingSecondPage = false;  // yoffset at the second page
  int extraColumns = 0;            // the driver's rows are this much longer than the panel is wide
  int xoffset = 0;                 // pan offset into those extra columns
  int misalignment = 0;            // bytes by which the pages start after a 4096-byte boundary
  size_t guard = 0;                // bytes before and after the pages, which drawing must leave alone
  uint8_t guardByte = 0;           // the guards' value; the pages start zero
};

class MemoryPage {
 public:
  explicit MemoryPage(const MemoryPanel& panel);
  ~MemoryPage();
  MemoryPage(const MemoryPage&) = delete;
  MemoryPage& operator=(const MemoryPage&) = delete;

  const MemoryPanel& panel() const { return panel_; }
  size_t lineLength() const { return lineLength_; }
  size_t pagesLength() const { return lineLength_ * static_cast<size_t>(panel_.height) * panel_.pages; }

  uint8_t* pages() { return guarded_ + panel_.guard; }  // fbMemory: the first byte of page 0
  // The pages with their guards, as one run of bytes.
  uint8_t* guarded() { return guarded_; }
  size_t guardedLength() const { return pagesLength() + 2 * panel_.guard; }

  // The bytes of pixel (x, y) of a page, counted from the start of its rows (no pan offset).
  uint8_t* at(int x, int y, int page = 0);

 private:
  MemoryPanel panel_;
  size_t lineLength_;
  std::vector<uint8_t> storage_;
  uint8_t* guarded_;
};
