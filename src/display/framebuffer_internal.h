// The state of the framebuffer that no other module reads: declared for its own file, its tests and
// their helpers only.
#pragma once

extern int fbDevice;          // descriptor of "/dev/fb"; -1 while closed
extern bool doubleBuffering;  // as given to the last openFramebuffer
