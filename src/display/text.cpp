#include "display/text.h"
#include "display/text_internal.h"

#include "device/data_file.h"
#include "device/log.h"
#include "display/draw.h"
#include "display/canvas.h"
#include "platform/platform.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include FT_GLYPH_H

std::string currentFontName;
FT_Face fontFace = nullptr;

namespace {

FT_Library fontLibrary = nullptr;  // the one FreeType instance of the process, created on first use

const int maxGlyphs = 70;

struct GlyphEntry {
  FT_Glyph image;
  int x;  // pen position in whole pixels from the start of the baseline; the text is one line
};

struct StringBox {
  int xMin;
  int yMin;
  int xMax;
  int yMax;
};

// A path too long for the shared buffer is cut; the cut name then fails like a missing file.
void openFace(const std::string& fontName) {
  std::snprintf(scratchText, sizeof scratchText, "%s%s", dataDirectory, fontName.c_str());
  char path[PATH_MAX];
  FT_Face face = nullptr;
  if (!resolvePath(scratchText, path, sizeof path) || FT_New_Face(fontLibrary, path, 0, &face) != 0) {
    logMessage("Error loading font face!");
    return;
  }
  if (fontFace) FT_Done_Face(fontFace);
  fontFace = face;
}

// int() of a size beyond the range of int is undefined, so such a size is refused like one that
// FreeType does not take.
bool setCharacterSize(double size) {
  const double charHeight = size * 64 + 0.5;
  if (!fontFace || !(std::fabs(charHeight) < 2147483647.0)) return false;
  return FT_Set_Char_Size(fontFace, 0, static_cast<FT_F26Dot6>(static_cast<int>(charHeight)), 0, 0) == 0;
}

int layOut(const char* text, GlyphEntry* glyphs) {
  const bool useKerning = FT_HAS_KERNING(fontFace);
  FT_Pos pen = 0;
  FT_UInt previous = 0;
  int count = 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c && count < maxGlyphs; ++c) {
    const FT_UInt index = FT_Get_Char_Index(fontFace, *c);
    if (useKerning && previous != 0 && index != 0) {
      FT_Vector delta;
      if (FT_Get_Kerning(fontFace, previous, index, FT_KERNING_DEFAULT, &delta) == 0) pen += delta.x;
    }
    glyphs[count].x = static_cast<int>(pen >> 6);
    if (FT_Load_Glyph(fontFace, index, FT_LOAD_DEFAULT) != 0) continue;
    if (FT_Get_Glyph(fontFace->glyph, &glyphs[count].image) != 0) continue;
    pen += fontFace->glyph->advance.x;
    previous = index;
    ++count;
  }
  return count;
}

StringBox measure(const GlyphEntry* glyphs, int count) {
  StringBox box = {32000, 32000, -32000, -32000};
  for (int k = 0; k < count; ++k) {
    FT_BBox glyphBox;
    FT_Glyph_Get_CBox(glyphs[k].image, FT_GLYPH_BBOX_PIXELS, &glyphBox);
    box.xMin = std::min(box.xMin, static_cast<int>(glyphBox.xMin) + glyphs[k].x);
    box.xMax = std::max(box.xMax, static_cast<int>(glyphBox.xMax) + glyphs[k].x);
    box.yMin = std::min(box.yMin, static_cast<int>(glyphBox.yMin));
    box.yMax = std::max(box.yMax, static_cast<int>(glyphBox.yMax));
  }
  return box;
}

// With a quarter turn the frame is the panel turned: as wide as the panel is high.
Sides frameSides() { return turnedSides(canvas.page.width, canvas.page.height, canvas.rotate90); }

Point boxCornerToFrame(int x, int y) { return frameOfPanel(Point{x, y}, canvas.page.width, canvas.rotate90); }

// The half turn flips within the frame, so it also lands on the panel when the frame is turned.
Point frameToDisplay(int x, int y) {
  return panelOfUpright(Point{x, y}, canvas.page.width, canvas.page.height, canvas.rotate90, canvas.rotate180);
}

// Whether each row of the bitmap holds its width: a broken font can leave a glyph with a size but
// no buffer, or rows shorter than its width.
bool rowsHoldWidth(const FT_Bitmap& bitmap) {
  if (!bitmap.buffer) return false;
  const unsigned rowBytes = static_cast<unsigned>(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
  if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) return rowBytes >= bitmap.width;
  if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) return rowBytes >= (bitmap.width + 7) / 8;
  return false;
}

int coverageAt(const FT_Bitmap& bitmap, int i, int j) {
  if (i < 0 || j < 0 || i >= static_cast<int>(bitmap.width) || j >= static_cast<int>(bitmap.rows)) return 0;
  if (!rowsHoldWidth(bitmap)) return 0;
  const int pitch = bitmap.pitch;
  // A negative pitch stores the rows bottom first.
  const unsigned char* row =
      bitmap.buffer + (pitch >= 0 ? j * pitch : (static_cast<int>(bitmap.rows) - 1 - j) * -pitch);
  if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) return row[i];
  // Embedded bitmaps of a font may come as one bit per pixel.
  if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) return (row[i >> 3] & (0x80 >> (i & 7))) ? 255 : 0;
  return 0;
}

bool touchesCoverage(const FT_Bitmap& bitmap, int i, int j) {
  for (int di = -1; di <= 1; ++di)
    for (int dj = -1; dj <= 1; ++dj)
      if ((di != 0 || dj != 0) && coverageAt(bitmap, i + di, j + dj) > 0) return true;
  return false;
}

}  // namespace

void loadFont(const std::string& fontName) {
  if (fontName == currentFontName) return;
  if (leadsOutsideDataDirectory(fontName.c_str())) {
    logFormatted("Font name leads outside the data directory: %s", fontName.c_str());
  } else if (!fontLibrary && FT_Init_FreeType(&fontLibrary) != 0) {
    fontLibrary = nullptr;
    logMessage("Error initializing library:");
    logFormatted("%s", fontName.c_str());
  } else {
    openFace(fontName);
  }
  currentFontName = fontName;
}

Point alignedBaselineStart(int x1, int yUp1, int x2, int yUp2, int width, int height, int align) {
  Point start = {(x1 + x2 - width) / 2 - 1, (yUp1 + yUp2 - height) / 2};
  if (align & TextAlignLeft)
    start.x = x1;
  else if (align & TextAlignRight)
    start.x = x2 - width;
  if (align & TextAlignTop)
    start.y = yUp1 - height;
  else if (align & TextAlignBottom)
    start.y = yUp2;
  return start;
}

void drawText(int x1, int y1, int x2, int y2, const char* text, const char* fontName, double size, int align, int r,
              int g, int b, int outlineR, int outlineG, int outlineB) {
  const int frameH = frameSides().down;
  const Point corner1 = boxCornerToFrame(x1, y1);
  const Point corner2 = boxCornerToFrame(x2, y2);
  const int yUp1 = frameH - corner1.y;
  const int yUp2 = frameH - corner2.y;

  loadFont(fontName);
  if (!setCharacterSize(size)) logMessage("Error setting pixel size");
  if (!fontFace) return;
  if (std::strlen(text) > maxGlyphs - 1) logFormatted("string too big: %s", text);

  GlyphEntry glyphs[maxGlyphs];
  const int count = layOut(text, glyphs);
  StringBox box = measure(glyphs, count);
  if (box.xMin > box.xMax) {
    box = StringBox{0, 0, 0, 0};
    logFormatted("Error growing string box for: %s", text);
  }
  const Point start =
      alignedBaselineStart(corner1.x, yUp1, corner2.x, yUp2, box.xMax - box.xMin, box.yMax - box.yMin, align);

  for (int k = 0; k < count; ++k) {
    FT_Glyph image = glyphs[k].image;
    FT_Vector origin = {static_cast<FT_Pos>(start.x + glyphs[k].x) * 64, static_cast<FT_Pos>(start.y) * 64};
    if (FT_Glyph_To_Bitmap(&image, FT_RENDER_MODE_NORMAL, &origin, 0) != 0) {
      logMessage("Error while Glyph_To_Bitmap");
      continue;
    }
    const FT_BitmapGlyph rendered = reinterpret_cast<FT_BitmapGlyph>(image);
    // An embedded bitmap comes back as it is: not moved to the origin, and still the table's own.
    const bool embedded = image == glyphs[k].image;
    const int left = rendered->left + (embedded ? start.x + glyphs[k].x : 0);
    const int top = rendered->top + (embedded ? start.y : 0);
    drawGlyphBitmap(rendered->bitmap, left, frameH - top, r, g, b, outlineR, outlineG, outlineB);
    if (!embedded) FT_Done_Glyph(image);
  }
  for (int k = 0; k < count; ++k) FT_Done_Glyph(glyphs[k].image);
}

void drawGlyphBitmap(const FT_Bitmap& bitmap, int left, int top, int r, int g, int b, int outlineR, int outlineG,
                     int outlineB) {
  const bool outlined = outlineR != -1 && outlineG != -1 && outlineB != -1;
  for (int i = -1; i <= static_cast<int>(bitmap.width); ++i) {
    for (int j = -1; j <= static_cast<int>(bitmap.rows); ++j) {
      const Point pixel = frameToDisplay(left + i, top + j);
      if (outlined && touchesCoverage(bitmap, i, j)) putPixel(pixel.x, pixel.y, outlineR, outlineG, outlineB, 255);
      putPixel(pixel.x, pixel.y, r, g, b, coverageAt(bitmap, i, j));
    }
  }
}
