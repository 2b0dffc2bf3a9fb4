#include "display/framebuffer.h"
#include "display/framebuffer_internal.h"

#include "config/catalogue.h"
#include "device/log.h"
#include "platform/platform.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>

int fbDevice = -1;
fb_fix_screeninfo fbFixInfo;
fb_var_screeninfo fbVarInfo;
uint8_t* fbMemory = nullptr;
uint32_t fbMemoryLength = 0;
bool doubleBuffering = false;

namespace {

// A pan the driver refused can leave yoffset pointing past the mapping; drawing then goes to the
// first page rather than outside the memory.
int drawRowOffsetOf(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix, uint32_t memoryLength, bool twoPages) {
  int row;
  if (twoPages)
    row = var.yoffset == 0 ? static_cast<int>(var.yres) : 0;
  else
    row = static_cast<int>(var.yoffset);
  const uint64_t pageEnd = (static_cast<uint64_t>(row) + var.yres) * fix.line_length;
  return pageEnd <= memoryLength ? row : 0;
}

// Rows of exactly xres pixels, as the pictures are laid out.
std::ptrdiff_t packedStartOf(const fb_var_screeninfo& var, PixelFormat format, int row, uint32_t memoryLength) {
  const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(var.xres) * bytesPerPixel(format);
  if ((static_cast<int64_t>(row) + var.yres) * stride > memoryLength) return -1;
  return row * stride;
}

void setCanvasOfDevice() { setCanvasPages(fbVarInfo, fbFixInfo, fbMemory, fbMemoryLength, doubleBuffering); }

void abandonDevice() {
  platformClose(fbDevice);
  fbDevice = -1;
}

bool holdsTwoPages(const fb_var_screeninfo& var) { return var.yres_virtual >= 2 * static_cast<uint64_t>(var.yres); }

// Two pages need a driver virtual screen twice the visible height. Ask for one when it is
// shorter; a driver that refuses leaves us drawing on the page on show. A driver that grants it
// may have changed its rows and memory with it, so they are asked for again.
void ensureTwoPages() {
  if (!doubleBuffering || holdsTwoPages(fbVarInfo)) return;
  fb_var_screeninfo taller = fbVarInfo;
  taller.yres_virtual = 2 * fbVarInfo.yres;
  fb_fix_screeninfo fix;
  if (fbVarInfo.yres <= UINT32_MAX / 2 && platformIoctl(fbDevice, FBIOPUT_VSCREENINFO, &taller) == 0 &&
      platformIoctl(fbDevice, FBIOGET_VSCREENINFO, &fbVarInfo) == 0 && holdsTwoPages(fbVarInfo)) {
    if (platformIoctl(fbDevice, FBIOGET_FSCREENINFO, &fix) == 0) fbFixInfo = fix;
    return;
  }
  logMessage("Virtual screen holds one page only, double buffering off.");
  doubleBuffering = false;
}

// The bytes of the driver's virtual screen, every row that drawing may address.
uint64_t virtualScreenLength(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix, PixelFormat format) {
  const uint64_t pixels = static_cast<uint64_t>(var.xres_virtual) * var.yres_virtual * bytesPerPixel(format);
  const uint64_t rows = static_cast<uint64_t>(fix.line_length) * var.yres_virtual;
  return rows > pixels ? rows : pixels;
}

// A driver's description of its screen is taken only when drawing by it stays inside memoryLength
// bytes: each row holds the xres pixels drawn from xoffset, the page on show (and with two pages
// both) lies within the virtual screen, and the virtual screen within the memory. Worked in 64
// bits, where a product of the driver's numbers can pass 32. Says why not, when logging.
bool screenFits(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix, uint64_t memoryLength, bool twoPages,
                bool logging) {
  PixelFormat format;
  if (!pixelFormatOfDepth(static_cast<int>(var.bits_per_pixel), format)) return false;
  const uint64_t rowBytes = (static_cast<uint64_t>(var.xoffset) + var.xres) * bytesPerPixel(format);
  if (rowBytes > fix.line_length) {
    if (logging)
      logFormatted("Framebuffer rows of %u bytes cannot hold %u pixels of %u bits from column %u.", fix.line_length,
                   var.xres, var.bits_per_pixel, var.xoffset);
    return false;
  }
  const bool pagesInside =
      var.xres > 0 && var.yres > 0 && static_cast<uint64_t>(var.xoffset) + var.xres <= var.xres_virtual &&
      static_cast<uint64_t>(var.yoffset) + var.yres <= var.yres_virtual && (!twoPages || holdsTwoPages(var));
  if (!pagesInside) {
    if (logging)
      logFormatted("Framebuffer screen of %u x %u at %u, %u lies outside its virtual screen of %u x %u.", var.xres,
                   var.yres, var.xoffset, var.yoffset, var.xres_virtual, var.yres_virtual);
    return false;
  }
  const uint64_t length = virtualScreenLength(var, fix, format);
  if (length > memoryLength) {
    if (logging)
      logFormatted("Framebuffer virtual screen of %llu bytes does not fit the driver's memory of %llu bytes.",
                   static_cast<unsigned long long>(length), static_cast<unsigned long long>(memoryLength));
    return false;
  }
  return true;
}

}  // namespace

bool openFramebuffer(bool withDoubleBuffering) {
  doubleBuffering = withDoubleBuffering;
  if (fbDevice != -1) {
    setCanvasOfDevice();  // drawing follows the new choice of pages at once
    return true;
  }
  fbDevice = platformOpen("/dev/fb", O_RDWR);
  if (fbDevice == -1) return false;
  if (platformIoctl(fbDevice, FBIOGET_FSCREENINFO, &fbFixInfo) != 0) {
    logMessage("Error reading fixed information.\n");
    abandonDevice();
    return false;
  }
  if (platformIoctl(fbDevice, FBIOGET_VSCREENINFO, &fbVarInfo) != 0) {
    logMessage("Error reading variable information.\n");
    abandonDevice();
    return false;
  }
  canvas.rotate90 = readRotate90Setting(fbVarInfo.xres, fbVarInfo.yres);
  readVirtualScreenSettings(canvas.virtualWidth, canvas.virtualHeight);
  PixelFormat format;
  if (!pixelFormatOfDepth(static_cast<int>(fbVarInfo.bits_per_pixel), format)) {
    logFormatted("Framebuffer depth of %u bits is not supported, use 16 or 32.", fbVarInfo.bits_per_pixel);
    abandonDevice();
    return false;
  }
  ensureTwoPages();
  if (!screenFits(fbVarInfo, fbFixInfo, fbFixInfo.smem_len, doubleBuffering, true)) {
    abandonDevice();
    return false;
  }
  fbMemoryLength = static_cast<uint32_t>(virtualScreenLength(fbVarInfo, fbFixInfo, format));
  void* memory = platformMmap(fbMemoryLength, PROT_READ | PROT_WRITE, MAP_SHARED, fbDevice, 0);
  if (memory == MAP_FAILED) {
    logMessage("Error mapping framebuffer memory.");
    fbMemory = nullptr;
    abandonDevice();
    setCanvasOfDevice();
    return false;
  }
  fbMemory = static_cast<uint8_t*>(memory);
  setCanvasOfDevice();
  return true;
}

// A closed framebuffer has no page to bring on show, and the canvas may then be pages in memory
// that are not its own.
int presentFrame() {
  if (fbDevice == -1) return -1;
  if (!doubleBuffering) logMessage("DoubleBuffering not active!");
  fb_var_screeninfo shown = fbVarInfo;
  if (platformIoctl(fbDevice, FBIOGET_VSCREENINFO, &shown) == 0 &&
      screenFits(shown, fbFixInfo, fbMemoryLength, doubleBuffering, false))
    fbVarInfo = shown;
  fbVarInfo.yoffset = otherPageOffset(fbVarInfo);
  const int panned = platformIoctl(fbDevice, FBIOPAN_DISPLAY, &fbVarInfo);
  setCanvasOfDevice();
  return panned;
}

void closeFramebuffer() {
  if (fbDevice == -1) return;
  munmap(fbMemory, fbMemoryLength);
  fbMemory = nullptr;
  abandonDevice();
  setCanvasOfDevice();
}

int drawRowOffset() { return drawRowOffsetOf(fbVarInfo, fbFixInfo, fbMemoryLength, doubleBuffering); }

void setCanvasPages(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix, uint8_t* memory, uint32_t memoryLength,
                    bool twoPages) {
  Page& page = canvas.page;
  page = Page{nullptr, static_cast<std::ptrdiff_t>(fix.line_length), static_cast<int>(var.xres),
              static_cast<int>(var.yres), PixelFormat::Rgb565};
  canvas.packedStart = -1;
  if (!pixelFormatOfDepth(static_cast<int>(var.bits_per_pixel), page.format)) return;
  const int row = drawRowOffsetOf(var, fix, memoryLength, twoPages);
  canvas.packedStart = packedStartOf(var, page.format, row, memoryLength);
  if (memory)
    page.base = memory + row * page.stride + static_cast<std::ptrdiff_t>(var.xoffset) * bytesPerPixel(page.format);
}
