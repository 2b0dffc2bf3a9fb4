// Any bytes as a font file of the data directory, drawn through the text module onto a small
// page, outlined, under each rotation: what FreeType makes of a hostile font is laid out, measured
// and blended without a read or write past a glyph's bitmap or the page.
#include "display/text.h"
#include "display/text_internal.h"
#include "fuzz_root.h"

#include <cstdint>

namespace {

const char fontFile[] = "/mnt/sdcard/Tarnok/fuzz.ttf";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = (prepareFuzzDataDirectory(), true);
  (void)prepared;
  writeFuzzFile(fontFile, data, size);
  SimPanel panel{64, 40, 16, 1};
  panel.rotate90 = size % 2 == 1;
  panel.rotate180 = size % 4 >= 2;
  useFuzzPanel(panel);
  currentFontName.clear();  // the same name again: opened afresh
  drawText(2, 2, 61, 37, "AVg!", "fuzz.ttf", 14.0, TextAlignLeft, 10, 20, 30, 200, 210, 220);
  return 0;
}
