// The picture walk: a rectangle of currentImage drawn scaled into a rectangle of the virtual
// screen, turned with it, optionally leaving out the pixels of the key colour. Pixels are copied
// unblended: the key bit is the only transparency.
#pragma once

#include <cstdint>

extern uint8_t* blitTarget;  // where drawImage writes: pages of yres rows of xres pixels; set by the caller

// Draws srcW x srcH pixels from (srcX, srcY) of currentImage (rows stride pixels apart) scaled
// into the virtual rectangle from corner (x0, y0) to corner (x1, y1), the far corner excluded;
// keyed leaves out the pixels whose key bit is 0. Pixels off the panel are dropped; a source
// rectangle outside the picture draws nothing. The rows are xres pixels apart, without the pan
// offset (packedPage of blitTarget). Each box's source columns and rows are looked up once, with
// the same bytes as the per-pixel walk in double precision (display/drawing_forms.h).
void drawImage(int stride, int srcX, int srcY, int srcW, int srcH, int x0, int y0, int x1, int y1, bool keyed);
// Works out once how the picture in currentImage is drawn into the box on the panel as it is
// now: a drawImage with the same arguments and picture then copies rows of pixels made here,
// without double arithmetic (display/picture_boxes.h, where forgetPictureBoxes lets them go).
void rememberPictureBox(int stride, int srcX, int srcY, int srcW, int srcH, int x0, int y0, int x1, int y1, bool keyed);
void drawImageOpaque(int stride, int srcX, int srcY, int srcW, int srcH, int x0, int y0, int x1, int y1);
void drawImageKeyed(int stride, int srcX, int srcY, int srcW, int srcH, int x0, int y0, int x1, int y1);
