// The display: the framebuffer device mapped into the process and its two pages for double
// buffering. It points the canvas (display/canvas.h) at the page that drawing writes to, with the
// virtual screen and the two rotation switches, when it opens and at each present.
#pragma once

#include "display/canvas.h"

#include <cstdint>
#include <linux/fb.h>

extern uint8_t* fbMemory;  // the mapped framebuffer memory, where the pictures are drawn

bool openFramebuffer(bool doubleBuffering);

int presentFrame();  // flips the pages; the result of the pan request
void closeFramebuffer();

// The pan offset that brings the other page on show.
inline uint32_t otherPageOffset(const fb_var_screeninfo& var) { return var.yoffset == 0 ? var.yres : 0; }

// Points the canvas's page at the memory the driver's screen information describes, leaving its
// mapping as it is: the rows of the page drawing writes to (with double buffering the page not
// on show), line_length apart, from the pan offset xoffset on. A depth without a pixel format
// leaves it no base.
void setCanvasPages(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix, uint8_t* memory, uint32_t memoryLength,
                    bool doubleBuffering);
