#include "display/framebuffer.h"
#include "display/framebuffer_internal.h"

#include "config/properties.h"
#include "device/log.h"
#include "platform/platform.h"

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

bool isOn(const char* setting) { return std::strtol(setting, nullptr, 10) == 1; }

void abandonDevice() {
  platformClose(fbDevice);
  fbDevice = -1;
}

void readVirtualScreenSize() {
  const char* width = getProperty("E_VIRTUALSCREEN.width", "400");
  const char* height = getProperty("E_VIRTUALSCREEN.height", "256");
  if (!virtualScreenSize(width, height, virtualWidth, virtualHeight))
    logFormatted("Virtual screen %dx%d is empty, using 400x256.", static_cast<int>(std::strtol(width, nullptr, 10)),
                 static_cast<int>(std::strtol(height, nullptr, 10)));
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

const char* defaultRotate90(uint32_t xres, uint32_t yres) { return xres > yres ? "0" : "1"; }

// A screen of 0 or fewer virtual pixels would make every mapping divide by zero.
bool virtualScreenSize(const char* widthSetting, const char* heightSetting, int& width, int& height) {
  width = static_cast<int>(std::strtol(widthSetting, nullptr, 10));
  height = static_cast<int>(std::strtol(heightSetting, nullptr, 10));
  if (width > 0 && height > 0) return true;
  width = 400;
  height = 256;
  return false;
}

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
  rotate90 = isOn(getProperty("P_ROT90", defaultRotate90(fbVarInfo.xres, fbVarInfo.yres)));
  readVirtualScreenSize();
  PixelFormat format;
  if (!pixelFormatOfDepth(static_cast<int>(fbVarInfo.bits_per_pixel), format)) {
    logFormatted("Framebuffer depth of %u bits is not supported, use 16 or 32.", fbVarInfo.bits_per_pixel);
    abandonDevice();
    return false;
  }
  ensureTwoPages();
  fbMemoryLength = mappingLength(format);
  void* memory = mmap(nullptr, fbMemoryLength, PROT_READ | PROT_WRITE, MAP_SHARED, fbDevice, 0);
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
    return static_cast<int>((2 * position + 1) * to / (2 * from));
  return static_cast<int>((static_cast<double>(position) + 0.5) * static_cast<double>(to) / static_cast<double>(from));
}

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
  if (rotate180) {
    p.x = pw - p.x - 1;
    p.y = ph - p.y - 1;
  }
  return p;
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
  if (rotate180) {
    v.x = vw - v.x - 1;
    v.y = vh - v.y - 1;
  }
  return v;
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
