#include "display/framebuffer.h"
#include "display/framebuffer_internal.h"

#include "config/catalogue.h"
#include "device/log.h"
#include "platform/platform.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>

int fbDevice = -1;
fb_fix_screeninfo fbFixInfo;
fb_var_screeninfo fbVarInfo;
uint8_t* fbMemory = nullptr;
uint32_t fbMemoryLength = 0;
bool doubleBuffering = false;
bool rotate90 = false;
bool rotate180 = false;
int virtualWidth = 400;
int virtualHeight = 256;

namespace {

void abandonDevice() {
  platformClose(fbDevice);
  fbDevice = -1;
}

// Two pages need a driver virtual screen twice the visible height. Ask for one when it is
// shorter; a driver that refuses leaves us drawing on the page on show.
void ensureTwoPages() {
  if (!doubleBuffering || fbVarInfo.yres_virtual >= 2 * fbVarInfo.yres) return;
  fb_var_screeninfo taller = fbVarInfo;
  taller.yres_virtual = 2 * fbVarInfo.yres;
  if (platformIoctl(fbDevice, FBIOPUT_VSCREENINFO, &taller) == 0 &&
      platformIoctl(fbDevice, FBIOGET_VSCREENINFO, &fbVarInfo) == 0 && fbVarInfo.yres_virtual >= 2 * fbVarInfo.yres)
    return;
  logMessage("Virtual screen holds one page only, double buffering off.");
  doubleBuffering = false;
}

uint32_t mappingLength(PixelFormat format) {
  const uint32_t pixels = fbVarInfo.xres_virtual * fbVarInfo.yres_virtual * bytesPerPixel(format);
  const uint32_t rows = fbFixInfo.line_length * fbVarInfo.yres_virtual;
  return rows > pixels ? rows : pixels;  // every row the drawing addresses lies inside the mapping
}

}  // namespace

bool openFramebuffer(bool withDoubleBuffering) {
  doubleBuffering = withDoubleBuffering;
  if (fbDevice != -1) return true;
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
  rotate90 = readRotate90Setting(fbVarInfo.xres, fbVarInfo.yres);
  readVirtualScreenSettings(virtualWidth, virtualHeight);
  PixelFormat format;
  if (!pixelFormatOfDepth(static_cast<int>(fbVarInfo.bits_per_pixel), format)) {
    logFormatted("Framebuffer depth of %u bits is not supported, use 16 or 32.", fbVarInfo.bits_per_pixel);
    abandonDevice();
    return false;
  }
  ensureTwoPages();
  fbMemoryLength = mappingLength(format);
  void* memory = platformMmap(fbMemoryLength, PROT_READ | PROT_WRITE, MAP_SHARED, fbDevice, 0);
  if (memory == MAP_FAILED) {
    logMessage("Error mapping framebuffer memory.");
    fbMemory = nullptr;
    abandonDevice();
    return false;
  }
  fbMemory = static_cast<uint8_t*>(memory);
  return true;
}

int presentFrame() {
  if (!doubleBuffering) logMessage("DoubleBuffering not active!");
  platformIoctl(fbDevice, FBIOGET_VSCREENINFO, &fbVarInfo);
  fbVarInfo.yoffset = fbVarInfo.yoffset == 0 ? fbVarInfo.yres : 0;
  return platformIoctl(fbDevice, FBIOPAN_DISPLAY, &fbVarInfo);
}

void closeFramebuffer() {
  if (fbDevice == -1) return;
  munmap(fbMemory, fbMemoryLength);
  fbMemory = nullptr;
  abandonDevice();
}

int truncatedCoordinate(double v) {
  if (!(v == v)) return 0;
  if (v >= INT_MAX) return INT_MAX;
  if (v <= INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

int clampedCoordinate(int64_t v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// (2 position + 1) * to / (2 from), truncated toward zero like the conversion of the double. The
// two agree while that numerator stays below 2^53: the double product is then exact, and the
// double quotient could only round onto a whole number from within 1 / (2 from) of it, which
// needs a larger numerator. 32 bits suffice for every panel, so the device, which has neither an
// FPU nor a divide instruction, needs one call of its integer division for it.
int scalePixelCentre(int64_t position, int64_t to, int64_t from) {
  if (from == 0) return 0;
  if (position > -32768 && position < 32767 && to > -32768 && to < 32768 && from > -(1 << 29) && from < (1 << 29))
    return (2 * static_cast<int>(position) + 1) * static_cast<int>(to) / (2 * static_cast<int>(from));
  if (position > -(1 << 30) && position < (1 << 30) && to > -(1 << 22) && to < (1 << 22))
    return clampedCoordinate((2 * position + 1) * to / (2 * from));
  return truncatedCoordinate((static_cast<double>(position) + 0.5) * static_cast<double>(to) /
                             static_cast<double>(from));
}

namespace {

// The half turn, worked in 64 bits: a coordinate far off the panel turns without overflow.
Point halfTurned(Point p, int width, int height) {
  return Point{clampedCoordinate(static_cast<int64_t>(width) - p.x - 1),
               clampedCoordinate(static_cast<int64_t>(height) - p.y - 1)};
}

}  // namespace

// The quarter turn's ((vh - y) - 0.5) is the centre of pixel vh - y - 1.
Point mapToPhysical(int x, int y, int vw, int vh, int pw, int ph) {
  Point p;
  if (rotate90) {
    p.x = scalePixelCentre(static_cast<int64_t>(vh) - y - 1, pw, vh);
    p.y = scalePixelCentre(x, ph, vw);
  } else {
    p.x = scalePixelCentre(x, pw, vw);
    p.y = scalePixelCentre(y, ph, vh);
  }
  return rotate180 ? halfTurned(p, pw, ph) : p;
}

Point mapToVirtual(int x, int y, int pw, int ph, int vw, int vh) {
  Point v;
  if (rotate90) {
    v.x = scalePixelCentre(y, vw, ph);
    v.y = scalePixelCentre(static_cast<int64_t>(pw) - x - 1, vh, pw);
  } else {
    v.x = scalePixelCentre(x, vw, pw);
    v.y = scalePixelCentre(y, vh, ph);
  }
  return rotate180 ? halfTurned(v, vw, vh) : v;
}

// A pan the driver refused can leave yoffset pointing past the mapping; drawing then goes to the
// first page rather than outside the memory.
int drawRowOffset() {
  int row;
  if (doubleBuffering)
    row = fbVarInfo.yoffset == 0 ? static_cast<int>(fbVarInfo.yres) : 0;
  else
    row = static_cast<int>(fbVarInfo.yoffset);
  const uint64_t pageEnd = (static_cast<uint64_t>(row) + fbVarInfo.yres) * fbFixInfo.line_length;
  return pageEnd <= fbMemoryLength ? row : 0;
}

namespace {

Page pageOfPanel(uint8_t* base, std::ptrdiff_t stride) {
  Page page{nullptr, stride, static_cast<int>(fbVarInfo.xres), static_cast<int>(fbVarInfo.yres), PixelFormat::Rgb565};
  if (base && pixelFormatOfDepth(static_cast<int>(fbVarInfo.bits_per_pixel), page.format)) page.base = base;
  return page;
}

}  // namespace

Page drawingPage() {
  if (!fbMemory) return pageOfPanel(nullptr, 0);
  const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(fbFixInfo.line_length);
  Page page = pageOfPanel(fbMemory, stride);
  if (page.base)
    page.base += drawRowOffset() * stride + static_cast<std::ptrdiff_t>(fbVarInfo.xoffset) * bytesPerPixel(page.format);
  return page;
}

Page packedPage(uint8_t* memory) {
  PixelFormat format;
  if (!pixelFormatOfDepth(static_cast<int>(fbVarInfo.bits_per_pixel), format)) return pageOfPanel(nullptr, 0);
  const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(fbVarInfo.xres) * bytesPerPixel(format);
  const int row = drawRowOffset();
  if ((static_cast<int64_t>(row) + fbVarInfo.yres) * stride > fbMemoryLength) return pageOfPanel(nullptr, stride);
  Page page = pageOfPanel(memory, stride);
  if (page.base) page.base += row * stride;
  return page;
}
