// The state of the text renderer that no other module reads: declared for its own file, its tests
// and their helpers only.
#pragma once

#include "display/text.h"

#include <string>

extern std::string currentFontName;  // name of the font file last requested; starts empty
extern FT_Face fontFace;             // face of the font in use; null until a face has opened
