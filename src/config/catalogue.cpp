/*
 * Holds the picture and colour settings as globals and reads them, the rotation switches and the
 * virtual screen size from the property store. Two tables pair each key with its default and the
 * global it fills, and readPictureAndColourSettings walks both in order. Picture sides go through
 * sizeFrom, which logs a value below its least and takes the default instead; colour components
 * take any number. virtualScreenSize applies the virtual-side rule to texts handed in, with no
 * lookup and no log.
 */
#include "config/catalogue.h"

#include "config/properties.h"
#include "device/log.h"

// These stay empty or zero until readPictureAndColourSettings runs; the defaults live in the
// tables below.
const char* exitImageName = "";
int exitImageWidth = 0;
int exitImageHeight = 0;
const char* xImageName = "";
int xImageWidth = 0;
int xImageHeight = 0;
const char* oImageName = "";
int oImageWidth = 0;
int oImageHeight = 0;
int backgroundRed = 0;
int backgroundGreen = 0;
int backgroundBlue = 0;
int gridRed = 0;
int gridGreen = 0;
int gridBlue = 0;

namespace {

// Exactly one of name and number is set in each entry, and the loop picks by testing name.
struct PictureSetting {
  const char* key;
  const char* defaultText;
  const char** name;  // filled with the text itself, or
  int* number;        // with its number, a picture side
};

// getNumberProperty turns the default into text and leadingNumber reads it back: 240 becomes
// "240.0", and strtol stops at the '.', giving 240.
struct ColourSetting {
  const char* key;
  float defaultNumber;
  int* component;
};

const PictureSetting pictureSettings[] = {
    {"E_EXIT.name", "exit.bmp", &exitImageName, nullptr},
    {"E_EXIT.w", "22", nullptr, &exitImageWidth},
    {"E_EXIT.h", "22", nullptr, &exitImageHeight},
    {"E_X.name", "x.bmp", &xImageName, nullptr},
    {"E_X.w", "100", nullptr, &xImageWidth},
    {"E_X.h", "100", nullptr, &xImageHeight},
    {"E_O.name", "o.bmp", &oImageName, nullptr},
    {"E_O.w", "100", nullptr, &oImageWidth},
    {"E_O.h", "100", nullptr, &oImageHeight},
};

const ColourSetting colourSettings[] = {
    {"E_BG.r", 240, &backgroundRed}, {"E_BG.g", 240, &backgroundGreen}, {"E_BG.b", 240, &backgroundBlue},
    {"E_GRID.r", 180, &gridRed},     {"E_GRID.g", 180, &gridGreen},     {"E_GRID.b", 180, &gridBlue},
};

// The value as it stands in the file, up to the end of its first line and cut, for a log line.
int printableLength(const char* text) {
  // The 40-byte cut keeps a long or multi-line value to one log line; %.*s takes this length.
  int length = 0;
  while (length < 40 && text[length] != '\0' && text[length] != '\n') ++length;
  return length;
}

// The number of a setting's text, when it is lowest or more.
bool numberFrom(const char* text, int lowest, int& number) {
  // leadingNumber gives 0 for text without a number, so with lowest 0 a picture side "abc" is
  // taken as 0, while a virtual side "abc" falls back.
  number = leadingNumber(text);
  return number >= lowest;
}

// A number below lowest is worth a line naming the key and the value, and gives way to the
// default.
int sizeFrom(const char* key, const char* defaultText, int lowest) {
  const char* text = getProperty(key, defaultText);
  int number;
  if (numberFrom(text, lowest, number)) return number;
  // For example, E_VIRTUALSCREEN.width "-5" logs "E_VIRTUALSCREEN.width: -5 is below 1, using
  // 400." and gives 400; the stored text stays "-5".
  logFormatted("%s: %.*s is below %d, using %s.", key, printableLength(text), text, lowest, defaultText);
  return leadingNumber(defaultText);
}

struct VirtualSide {
  const char* key;
  const char* defaultText;
};

const VirtualSide virtualScreenWidth = {"E_VIRTUALSCREEN.width", "400"};
const VirtualSide virtualScreenHeight = {"E_VIRTUALSCREEN.height", "256"};

int virtualSide(const VirtualSide& side) { return sizeFrom(side.key, side.defaultText, minVirtualSide); }

bool virtualSideOf(const char* text, const VirtualSide& side, int& number) {
  if (numberFrom(text, minVirtualSide, number)) return true;
  number = leadingNumber(side.defaultText);
  return false;
}

}  // namespace

// Only a leading 1 turns it on: "2", "yes" and a missing value all give off.
bool readRotate180Setting() { return leadingNumber(getProperty("P_ROT180", "0")) == 1; }

bool readRotate90Setting(uint32_t xres, uint32_t yres) {
  return leadingNumber(getProperty("P_ROT90", defaultRotate90(xres, yres))) == 1;
}

void readVirtualScreenSettings(int& width, int& height) {
  width = virtualSide(virtualScreenWidth);
  height = virtualSide(virtualScreenHeight);
}

// A square panel counts as not landscape and gets "1".
const char* defaultRotate90(uint32_t xres, uint32_t yres) { return xres > yres ? "0" : "1"; }

bool virtualScreenSize(const char* widthSetting, const char* heightSetting, int& width, int& height) {
  const bool widthTaken = virtualSideOf(widthSetting, virtualScreenWidth, width);
  const bool heightTaken = virtualSideOf(heightSetting, virtualScreenHeight, height);
  // Both sides are worked out before the test, so height is set even when width fell back.
  return widthTaken && heightTaken;
}

void readPictureAndColourSettings() {
  for (const PictureSetting& setting : pictureSettings) {
    if (setting.name)
      *setting.name = getProperty(setting.key, setting.defaultText);
    else
      *setting.number = sizeFrom(setting.key, setting.defaultText, minPictureSide);
  }
  for (const ColourSetting& setting : colourSettings)
    *setting.component = leadingNumber(getNumberProperty(setting.key, setting.defaultNumber));
}
