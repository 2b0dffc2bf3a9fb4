// The settings the program reads: at start-up, in this order, the half-turn switch from
// properties.txt, then the pictures and colours from environment.txt; when the framebuffer
// opens, the quarter-turn switch and the virtual screen size. A size below its least value is
// logged and replaced by its default; every other number is taken as it is.
#pragma once

#include <cstdint>

// The mapping divides by the virtual screen's sides, so each must be 1 or more; beyond that any
// size is drawn, clipped to the panel. A negative picture size would lay the board out past the
// screen's edge and take the exit picture's box past the range of int.
constexpr int minVirtualSide = 1;
constexpr int minPictureSide = 0;

extern const char* exitImageName;  // picture file of the exit button, "exit.bmp" by default
extern int exitImageWidth;         // its size in pixels, 22 x 22 by default
extern int exitImageHeight;
extern const char* xImageName;  // picture file of the X mark, "x.bmp" by default
extern int xImageWidth;         // its size in pixels, 100 x 100 by default
extern int xImageHeight;
extern const char* oImageName;  // picture file of the O mark, "o.bmp" by default
extern int oImageWidth;         // its size in pixels, 100 x 100 by default
extern int oImageHeight;
extern int backgroundRed;  // background colour, 0-255 meant, 240 by default
extern int backgroundGreen;
extern int backgroundBlue;
extern int gridRed;  // colour of the grid lines, 0-255 meant, 180 by default
extern int gridGreen;
extern int gridBlue;

// "P_ROT180": whether the picture is shown a half turn; loads properties.txt.
bool readRotate180Setting();
// The nine picture settings and six colour components above; loads environment.txt. The names
// are the store's own texts, valid for the run; a picture side below minPictureSide gives its default.
void readPictureAndColourSettings();
// "P_ROT90": whether the virtual screen is shown a quarter turn on a panel of xres x yres.
bool readRotate90Setting(uint32_t xres, uint32_t yres);
// "E_VIRTUALSCREEN.width" and "E_VIRTUALSCREEN.height"; a side below minVirtualSide gives its default.
void readVirtualScreenSettings(int& width, int& height);

// How the framebuffer's settings are read, for the simulator, which shapes its window the same way.
// "P_ROT90" when the settings leave it out: off ("0") on a landscape panel, on ("1") otherwise.
const char* defaultRotate90(uint32_t xres, uint32_t yres);
// The virtual screen the "E_VIRTUALSCREEN" width and height texts give, a side below
// minVirtualSide replaced by its default, 400 or 256; false when one was.
bool virtualScreenSize(const char* widthSetting, const char* heightSetting, int& width, int& height);
