// Any bytes as a BMP file: the decoder must not read past them (libFuzzer's buffer holds exactly
// the input), and loadBmp of the same bytes as a file of the data directory must agree with it.
#include "display/bmp.h"
#include "display/image.h"
#include "fuzz_root.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const char pictureFile[] = "/mnt/sdcard/Tarnok/fuzz.bmp";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = (prepareFuzzDataDirectory(), true);
  (void)prepared;

  const DecodedBmp decoded = decodeBmp(data, size);

  writeFuzzFile(pictureFile, data, size);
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
