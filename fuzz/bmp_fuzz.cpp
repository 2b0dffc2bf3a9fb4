// Any bytes as a BMP file: the decoder must not read past them (libFuzzer's buffer holds exactly
// the input), and loadBmp of the same bytes as a file of the data directory must agree with it.
#include "display/bmp.h"
#include "display/image.h"
#include "platform/platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const char pictureFile[] = "/mnt/sdcard/Tarnok/fuzz.bmp";

std::string resolved(const char* fixedPath) {
  char path[4096];
  if (!resolvePath(fixedPath, path, sizeof path)) std::abort();
  return path;
}

// Every refused file logs a line; the log goes nowhere so that a long run does not fill the disk.
void prepareDataDirectory() {
  std::filesystem::create_directories(resolved("/mnt/sdcard/Tarnok"));
  const std::string log = resolved("/mnt/sdcard/Tarnok/Debug.log");
  unlink(log.c_str());
  if (symlink("/dev/null", log.c_str()) != 0) std::abort();
}

void writePictureFile(const uint8_t* data, size_t size) {
  FILE* file = platformFopen(pictureFile, "w");
  if (!file) std::abort();
  if (std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = (prepareDataDirectory(), true);
  (void)prepared;

  const DecodedBmp decoded = decodeBmp(data, size);

  writePictureFile(data, size);
  const bool loaded = loadBmp("fuzz.bmp");
  if (loaded != (decoded.fault == BmpFault::None)) std::abort();
  if (loaded) {
    const bool same =
        currentImage.width == decoded.header.width && currentImage.height == decoded.header.height &&
        std::memcmp(currentImage.pixels, decoded.pixels.data(), decoded.pixels.size() * sizeof(uint16_t)) == 0;
    std::free(currentImage.pixels);
    currentImage.pixels = nullptr;
    if (!same) std::abort();
  }
  return 0;
}
