// The whole path from a settings file to the screen: any bytes as environment.txt, through the
// catalogue, the arguments and the layout, then one redraw of a board with marks on a small
// panel. The first bytes choose the panel, the rotation switches and the board. Run with a
// timeout of 1 s (set below), so that a setting that makes a frame slow is a finding, like one
// that crashes or overflows.
#include "config/catalogue.h"
#include "config/properties.h"
#include "fuzz_root.h"
#include "game/board.h"
#include "game/layout.h"
#include "game/screen.h"
#include "game/startup.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t headerSize = 6;
const char environmentFile[] = "/mnt/sdcard/Tarnok/environment.txt";
const char userFile[] = "/mnt/sdcard/Tarnok/properties.txt";

// Small pictures with a key pixel, standing in for the loaded ones.
uint16_t pictureWords[3][4 * 3];

void makePictures() {
  Image* pictures[] = {&exitImage, &xImage, &oImage};
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < 12; ++i) pictureWords[p][i] = static_cast<uint16_t>(0x0020 | (p * 0x2108 + i * 0x0841));
    pictureWords[p][5] = 0xF800;  // the key colour
    *pictures[p] = Image{pictureWords[p], 4, 3};
  }
}

SimPanel panelOf(uint8_t sizeByte, uint8_t flags) {
  SimPanel panel;
  panel.width = 16 + (sizeByte & 0x0F) * 3;  // 16 .. 61
  panel.height = 16 + (sizeByte >> 4) * 2;   // 16 .. 46
  panel.bitsPerPixel = (flags & 1) ? 32 : 16;
  panel.pages = 1;
  return panel;
}

void parseBoardArguments(const uint8_t* header) {
  const std::string across = std::to_string(static_cast<int8_t>(header[2]));
  const std::string down = std::to_string(static_cast<int8_t>(header[3]));
  const std::string needed = std::to_string(header[4] % 9);
  const std::string gravity = std::to_string(header[1] >> 7);
  std::vector<std::string> texts = {"inarow", across, down, needed, gravity};
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  parseArguments(static_cast<int>(argv.size()), argv.data());
}

void placeMarks(uint8_t seed) {
  const int count = cellsAcross * cellsDown;
  for (int i = 0; i < count; ++i) board[i] = static_cast<CellState>((i * 7 + seed) % 5);
}

}  // namespace

// libFuzzer takes its flags after this: -timeout=1 goes first, so that one given on the command
// line still wins.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> withTimeout;
  static char timeout[] = "-timeout=1";
  withTimeout.assign(*argv, *argv + *argc);
  withTimeout.insert(withTimeout.begin() + 1, timeout);
  withTimeout.push_back(nullptr);
  *argc += 1;
  *argv = withTimeout.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = (prepareFuzzDataDirectory(), makePictures(), true);
  (void)prepared;
  if (size < headerSize) return 0;
  writeFuzzFile(environmentFile, data + headerSize, size - headerSize);
  char user[64];
  const int userLength =
      std::snprintf(user, sizeof user, "P_ROT90: %d\nP_ROT180: %d\n", (data[1] >> 1) & 1, (data[1] >> 2) & 1);
  writeFuzzFile(userFile, reinterpret_cast<const uint8_t*>(user), static_cast<size_t>(userLength));

  resetPropertyStore();
  SimPanel panel = panelOf(data[0], data[1]);
  panel.rotate180 = readRotate180Setting();
  readPictureAndColourSettings();
  panel.rotate90 = readRotate90Setting(panel.width, panel.height);
  readVirtualScreenSettings(panel.virtualWidth, panel.virtualHeight);
  useFuzzPanel(panel);
  parseBoardArguments(data);
  if (!prepareBoard()) return 0;
  layoutBoard();
  resetGame();
  placeMarks(data[5]);
  redrawScreen();
  return 0;
}
