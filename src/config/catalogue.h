// The settings that the start-up reads, in the order it reads them: the half-turn switch from
// properties.txt, then the pictures and colours from environment.txt. The framebuffer reads the
// quarter-turn switch and the virtual screen size itself.
#pragma once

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
// are the store's own texts, valid for the run.
void readPictureAndColourSettings();
