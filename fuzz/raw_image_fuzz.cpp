// Any bytes as a headerless picture file, drawn onto a small page: the first four bytes choose
// the stride, the source rectangle's size and the rotation, the rest is the file. Loading takes
// every byte of it; drawing never reads past the loaded words, whatever size the caller claims
// (the address sanitizer watches the buffer), nor writes past the page.
#include "display/image.h"
#include "display/picture_walk.h"
#include "fuzz_root.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t headerSize = 4;
const char pictureFile[] = "/mnt/sdcard/Tarnok/fuzz.raw";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = (prepareFuzzDataDirectory(), true);
  (void)prepared;
  if (size < headerSize) return 0;
  const int stride = data[0] + 1;
  const int sourceWidth = data[1] % stride + 1;
  const int sourceHeight = data[2] + 1;
  SimPanel panel{48, 32, 16, 1};
  panel.rotate90 = (data[3] & 1) != 0;
  panel.rotate180 = (data[3] & 2) != 0;
  const uint8_t* file = data + headerSize;
  const size_t length = size - headerSize;
  writeFuzzFile(pictureFile, file, length);

  if (!loadRawImage("fuzz.raw")) std::abort();
  if (length > 0 && std::memcmp(currentImage.pixels, file, length) != 0) std::abort();
  blitTarget = useFuzzPanel(panel).pages();
  currentImage.width = stride;
  currentImage.height = sourceHeight;
  drawImage(stride, 0, 0, sourceWidth, sourceHeight, -20, 13, 380, 270, (data[3] & 4) != 0);
  std::free(currentImage.pixels);
  currentImage = Image{nullptr, 0, 0};
  return 0;
}
