// Any bytes as a BMP file: the decoder must not read past them (libFuzzer's buffer holds exactly
// the input), and loadBmp of the same bytes as a file of the data directory must agree with it.
#include "display/image.h"
#include "fuzz_root.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char pictureFile[] = "/mnt/sdcard/Tarnok/fuzz.bmp";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = (prepareFuzzDataDirectory(), true);
  (void)prepared;

  BmpHeader header;
  BmpFault fault = readBmpHeader(data, size, header);
  std::vector<uint16_t> pixels;
  if (fault == BmpFault::None) {
    pixels.resize(static_cast<size_t>(header.width) * header.height);
    int badIndex = 0;
    fault = decodeBmpPixels(data, header, pixels.data(), badIndex);
  }

  writeFuzzFile(pictureFile, data, size);
  const bool loaded = loadBmp("fuzz.bmp");
  if (loaded != (fault == BmpFault::None)) std::abort();
  if (loaded) {
    const bool same = currentImage.width == header.width && currentImage.height == header.height &&
                      std::memcmp(currentImage.pixels, pixels.data(), pixels.size() * sizeof(uint16_t)) == 0;
    std::free(currentImage.pixels);
    currentImage.pixels = nullptr;
    if (!same) std::abort();
  }
  return 0;
}
