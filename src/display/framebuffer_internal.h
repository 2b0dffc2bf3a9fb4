// The state of the framebuffer that no other module reads: declared for its own file, its tests and
// their helpers only.
#pragma once

#include <cstdint>
#include <linux/fb.h>

extern int fbDevice;                 // descriptor of "/dev/fb"; -1 while closed
extern fb_fix_screeninfo fbFixInfo;  // only line_length is used
extern fb_var_screeninfo fbVarInfo;  // xres, yres, the virtual size, the pan offset, bits_per_pixel
extern uint32_t fbMemoryLength;      // bytes mapped at fbMemory
extern bool doubleBuffering;         // as given to the last openFramebuffer

// First physical row of the page that drawing writes to.
int drawRowOffset();
