/*
 * Allocates one page-aligned block that holds the simulated panel's pages between two guard runs,
 * fills the framebuffer screen information from the SimPanel, and points the global canvas at the
 * pages. The canvas then draws into plain memory. present moves yoffset to the other page the way
 * a pan would and points the canvas again, and drawingPageIndex reads back which page the canvas
 * base falls in.
 */
#include "simdev/memory_page.h"

#include "display/framebuffer.h"

#include <cstring>
#include <new>

namespace {

constexpr size_t pageAlignment = 4096;  // as a mapped framebuffer starts

}  // namespace

void MemoryPage::AlignedFree::operator()(uint8_t* bytes) const {
  ::operator delete (bytes, std::align_val_t{pageAlignment});
}

MemoryPage::MemoryPage(const SimPanel& panel, size_t guard, uint8_t guardByte)
    : panel_(panel),
      guard_(guard),
      lineLength_(static_cast<size_t>(panel.width + panel.extraColumns) * static_cast<size_t>(panel.bitsPerPixel / 8)),
      lead_((guard + pageAlignment - 1) / pageAlignment * pageAlignment + panel.misalignment - guard) {
  // The allocation ends exactly where the trailing guard ends, so with guard 0 the last page byte
  // is the last allocated byte.
  const size_t length = lead_ + guardedLength();
  storage_.reset(static_cast<uint8_t*>(::operator new (length, std::align_val_t{pageAlignment})));
  std::memset(storage_.get(), 0, length);
  std::memset(guarded(), guardByte, guard);
  std::memset(pages() + pagesLength(), guardByte, guard);

  var_.xres = static_cast<uint32_t>(panel.width);
  var_.yres = static_cast<uint32_t>(panel.height);
  var_.xres_virtual = static_cast<uint32_t>(panel.width + panel.extraColumns);
  var_.yres_virtual = static_cast<uint32_t>(panel.height * panel.pages);
  var_.xoffset = static_cast<uint32_t>(panel.xoffset);
  // The second page begins height rows down the virtual screen.
  var_.yoffset = panel.showingSecondPage ? static_cast<uint32_t>(panel.height) : 0;
  var_.bits_per_pixel = static_cast<uint32_t>(panel.bitsPerPixel);
  fix_.line_length = static_cast<uint32_t>(lineLength_);
  canvas.virtualWidth = panel.virtualWidth;
  canvas.virtualHeight = panel.virtualHeight;
  canvas.rotate90 = panel.rotate90;
  canvas.rotate180 = panel.rotate180;
  pointCanvas();
}

MemoryPage::~MemoryPage() { canvas = Canvas{}; }

uint8_t* MemoryPage::guarded() { return storage_.get() + lead_; }

void MemoryPage::pointCanvas() {
  setCanvasPages(var_, fix_, pages(), static_cast<uint32_t>(pagesLength()), panel_.pages == 2);
}

uint8_t* MemoryPage::at(int x, int y, int page) {
  // Pages follow one another row by row, so page p's row y is row p * height + y of the whole run.
  return pages() + (static_cast<size_t>(page) * panel_.height + y) * lineLength_ +
         static_cast<size_t>(x) * (panel_.bitsPerPixel / 8);
}

int MemoryPage::drawingPageIndex() const {
  const size_t pageLength = lineLength_ * static_cast<size_t>(panel_.height);
  // Page 1 starts lead + guard + one page length into the storage, and a canvas base at or past
  // that point is drawing page 1.
  return static_cast<size_t>(canvas.page.base - storage_.get()) >= lead_ + guard_ + pageLength ? 1 : 0;
}

void MemoryPage::present() {
  // otherPageOffset picks the new yoffset, and the canvas has to be pointed again afterwards
  // because its pages depend on yoffset.
  var_.yoffset = otherPageOffset(var_);
  pointCanvas();
}
