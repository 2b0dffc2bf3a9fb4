// pixman drawing the same frames as the game, the library a user would pick instead: fills of
// solid rectangles, and pictures converted once to a8r8g8b8 with the key colour at alpha 0,
// composited OVER onto the r5g6b5 page with nearest-neighbour scaling. Built only where pixman is
// found; elsewhere pixmanAvailable() is false and the rest does nothing.
#pragma once

#include <cstdint>

bool pixmanAvailable();
// The two pages of the panel, pitch bytes a row, one after the other at pages.
void pixmanUsePages(uint8_t* pages, int width, int height, int pitch);
// A picture of 16-bit words with the key bit, converted once; returns its number.
int pixmanAddPicture(const uint16_t* words, int width, int height);
// Physical pixels, both corners inclusive, into the given page.
void pixmanFill(int page, int x0, int y0, int x1, int y1, int red, int green, int blue);
// The whole picture scaled into the box of width x height pixels at (x, y).
void pixmanComposite(int page, int picture, int x, int y, int width, int height);
