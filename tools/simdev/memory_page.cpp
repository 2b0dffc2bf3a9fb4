#include "simdev/memory_page.h"

#include "display/framebuffer.h"
#include "display/framebuffer_internal.h"

#include <cstring>

namespace {

constexpr uintptr_t pageAlignment = 4096;  // as a mapped framebuffer starts

}  // namespace

MemoryPage::MemoryPage(const MemoryPanel& panel)
    : panel_(panel),
      lineLength_(static_cast<size_t>(panel.width + panel.extraColumns) * static_cast<size_t>(panel.bitsPerPixel / 8)) {
  storage_.assign(pageAlignment + panel.misalignment + guardedLength(), 0);
  const uintptr_t start = reinterpret_cast<uintptr_t>(storage_.data()) + panel.guard;
  const uintptr_t aligned = (start + pageAlignment - 1) / pageAlignment * pageAlignment + panel.misalignment;
  guarded_ = storage_.data() + (aligned - panel.guard - reinterpret_cast<uintptr_t>(storage_.data()));
  std::memset(guarded_, panel.guardByte, panel.guard);
  std::memset(pages() + pagesLength(), panel.guardByte, panel.guard);

  fbVarInfo = {};
  fbVarInfo.xres = static_cast<uint32_t>(panel.width);
  fbVarInfo.yres = static_cast<uint32_t>(panel.height);
  fbVarInfo.xres_virtual = static_cast<uint32_t>(panel.width + panel.extraColumns);
  fbVarInfo.yres_virtual = static_cast<uint32_t>(panel.height * panel.pages);
  fbVarInfo.xoffset = static_cast<uint32_t>(panel.xoffset);
  fbVarInfo.yoffset = panel.showingSecondPage ? static_cast<uint32_t>(panel.height) : 0;
  fbVarInfo.bits_per_pixel = static_cast<uint32_t>(panel.bitsPerPixel);
  fbFixInfo = {};
  fbFixInfo.line_length = static_cast<uint32_t>(lineLength_);
  fbMemory = pages();
  fbMemoryLength = static_cast<uint32_t>(pagesLength());
  doubleBuffering = panel.pages == 2;
}

MemoryPage::~MemoryPage() {
  fbMemory = nullptr;
  fbMemoryLength = 0;
  fbVarInfo = {};
  fbFixInfo = {};
  doubleBuffering = false;
}

uint8_t* MemoryPage::at(int x, int y, int page) {
  return pages() + (static_cast<size_t>(page) * panel_.height + y) * lineLength_ +
         static_cast<size_t>(x) * (panel_.bitsPerPixel / 8);
}
