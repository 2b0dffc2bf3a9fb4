#include "config/catalogue.h"

#include "config/properties.h"

#include <climits>
#include <cstdlib>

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

// The leading decimal number, 0 without one. Held to the range of int, as strtol on the 32-bit
// device holds it to the range of its long.
int numberOf(const char* text) {
  const long number = std::strtol(text, nullptr, 10);
  if (number > INT_MAX) return INT_MAX;
  if (number < INT_MIN) return INT_MIN;
  return static_cast<int>(number);
}

struct PictureSetting {
  const char* key;
  const char* defaultText;
  const char** name;  // filled with the text itself, or
  int* number;        // with its number
};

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

}  // namespace

bool readRotate180Setting() { return numberOf(getProperty("P_ROT180", "0")) == 1; }

void readPictureAndColourSettings() {
  for (const PictureSetting& setting : pictureSettings) {
    const char* text = getProperty(setting.key, setting.defaultText);
    if (setting.name)
      *setting.name = text;
    else
      *setting.number = numberOf(text);
  }
  for (const ColourSetting& setting : colourSettings)
    *setting.component = numberOf(getNumberProperty(setting.key, setting.defaultNumber));
}
