// Text: one line of a TrueType font drawn straight onto the display through FreeType, placed in a
// box of panel pixels by alignment flags, its anti-aliased coverage blended in a text colour with
// an optional one-pixel outline. Fonts are files of the data directory, chosen by name per call.
#pragma once

#include "display/mapping.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

// Combined by bitwise or. Without a horizontal flag the text is centred across, without a vertical
// one down; of two opposite flags Left and Top win.
enum TextAlign {
  TextAlignTop = 1,     // baseline one string-box height below the box's top edge
  TextAlignBottom = 2,  // baseline on the box's bottom edge
  TextAlignLeft = 4,    // pen starts at the box's left edge
  TextAlignRight = 8,   // string box ends at the box's right edge
};

// (x1, y1) top-left and (x2, y2) bottom-right corner of the box in panel pixels. Each byte of text
// is one character code; at most 70 glyphs are drawn. fontName is a file of the data directory,
// size the em in pixels. The outline is drawn unless one of its components is -1.
void drawText(int x1, int y1, int x2, int y2, const char* text, const char* fontName, double size, int align, int r,
              int g, int b, int outlineR, int outlineG, int outlineB);

// The start of the baseline, in the layout frame (y up), of a string box width x height placed by
// align in the box whose corners lie at (x1, yUp1) and (x2, yUp2) of that frame.
Point alignedBaselineStart(int x1, int yUp1, int x2, int yUp2, int width, int height, int align);

// Makes the named font current; a name that failed is not retried until another one is asked for.
void loadFont(const std::string& fontName);

// Blends one coverage bitmap whose top-left pixel is at (left, top) of the layout frame (y down),
// with the ring of pixels around it for the outline.
void drawGlyphBitmap(const FT_Bitmap& bitmap, int left, int top, int r, int g, int b, int outlineR, int outlineG,
                     int outlineB);
