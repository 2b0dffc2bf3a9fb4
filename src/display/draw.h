// Drawing into the framebuffer's drawing page, pixel by pixel: translucent pixels, lines of any
// width, filled, bordered and bevelled rectangles, filled ellipses. Each shape has a screen form
// in panel pixels and a virtual form that maps its coordinates with mapToPhysical first.
// Colours are red, green and blue of 0-255 with an alpha: 255 or more opaque, 0 or less nothing.
#pragma once

#include "display/pixel_format.h"

// Shapes are drawn as whole rows of the page wherever that leaves the same bytes as drawing them
// pixel by pixel in double precision (display/drawing_forms.h).

void putPixel(int x, int y, int red, int green, int blue, int alpha);
Rgb readPixel(int x, int y);  // no clipping

void drawScreenLine(double x0, double y0, double x1, double y1, int red, int green, int blue, double width, int alpha);
void drawLine(int x0, int y0, int x1, int y1, int red, int green, int blue, double width, int alpha);

// (x0, y0) and (x1, y1) are opposite corners in either order, both inclusive.
void fillScreenRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int alpha);
void fillRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int alpha);
// The border leaves the four corner pixels untouched.
void fillScreenBorderedRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int fillAlpha,
                            int borderAlpha);
void fillBorderedRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int fillAlpha, int borderAlpha);
// A raised panel: edges at y0 and x0 lighter, at y1 and x1 darker.
void fillScreenBevelRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int alpha);
void fillBevelRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int alpha);

// width and height are the full extents.
void fillScreenEllipse(int centreX, int centreY, int width, int height, int red, int green, int blue, int alpha);
void fillEllipse(int centreX, int centreY, int width, int height, int red, int green, int blue, int alpha);
