// The simulated framebuffer's screen information: a small text file beside the pixel file
// ("dev/fb.info" below the simulation root). The sim backend answers the screen queries from it
// and writes each pan into it; a viewer or a test reads it to see which page is on show.
#pragma once

#include <cstdint>

struct fb_fix_screeninfo;
struct fb_var_screeninfo;

struct SimFbInfo {
  uint32_t xres = 480;  // visible size in pixels
  uint32_t yres = 272;
  uint32_t xresVirtual = 480;  // the driver's virtual screen
  uint32_t yresVirtual = 544;
  uint32_t bitsPerPixel = 16;
  uint32_t lineLength = 960;  // bytes from one row to the next
  uint32_t xoffset = 0;       // pan offset: the page on show starts at row yoffset
  uint32_t yoffset = 0;
  uint32_t panCount = 0;  // successful pans so far
  uint32_t smemLen = 0;   // the driver's memory in bytes; 0: as long as the pixel file
  bool failFix = false;   // make FBIOGET_FSCREENINFO fail
  bool failVar = false;   // make FBIOGET_VSCREENINFO fail
  bool failPut = false;   // make FBIOPUT_VSCREENINFO fail
  bool failPan = false;   // make FBIOPAN_DISPLAY fail
};

// The real path of the info file below the current simulation root.
bool simFbInfoPath(char* out, unsigned long outSize);

bool readSimFbInfo(const char* path, SimFbInfo& info);
// Replaces the file in one rename, so a reader never sees half of it.
bool writeSimFbInfo(const char* path, const SimFbInfo& info);

// The screen queries answered from info as a driver answers them; id names the driver.
// The driver's memory is memoryLength bytes, unless the info tells another length.
void fillFixInfo(const SimFbInfo& info, const char* id, uint64_t memoryLength, fb_fix_screeninfo& fix);
void fillVarInfo(const SimFbInfo& info, fb_var_screeninfo& var);
// Brings the page at var's offsets on show and counts the pan; false, with nothing changed, when
// that page would reach past the virtual screen.
bool panSimFb(SimFbInfo& info, const fb_var_screeninfo& var);
