#include "display/image.h"

#include "device/data_file.h"
#include "device/log.h"
#include "display/bmp.h"
#include "platform/platform.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

Image currentImage = {nullptr, 0, 0};

namespace {

// The buffer of the last successful load and the words it holds: a picture drawn from it is
// never read past its end, whatever width and height the caller put into currentImage.
const uint16_t* loadedPixels = nullptr;
int64_t loadedWords = 0;

// Pictures are read whole into memory, and their sizes are ints: so are the file buffer of
// length + 1 bytes and the number a message gives for it.
constexpr int64_t maxPictureFileLength = INT_MAX - 1;

void logBmpFault(BmpFault fault, const char* name, const BmpHeader& header, int badIndex) {
  switch (fault) {
    case BmpFault::None: break;
    case BmpFault::NotBmp: logFormatted("%s: Doesn't look like a BMP-file...?", name); break;
    case BmpFault::ShortHeader: logFormatted("%s: File too short for a BMP header!", name); break;
    case BmpFault::Depth: logFormatted("%s: This depth is not supportet, use 8 or 24 bit!", name); break;
    case BmpFault::Compressed: logFormatted("%s: Compressed bmps are not supportet!", name); break;
    case BmpFault::BadSize:
      logFormatted("%s: Size %i x %i has no pixels or a negative width!", name, header.width, header.storedHeight);
      break;
    case BmpFault::TooLarge:
      logFormatted("%s: Size %i x %i is too large!", name, header.width, header.storedHeight);
      break;
    case BmpFault::OffsetPastEnd:
      logFormatted("%s: Pixel data offset %u lies past the end of the file!", name, header.dataOffset);
      break;
    case BmpFault::ShortRows: logFormatted("%s: File ends before the last row of pixels!", name); break;
    case BmpFault::PaletteIndex: logFormatted("%s: Palette index %i lies outside the palette!", name, badIndex); break;
  }
}

// Decodes the checked file into a new pixel buffer at currentImage.
bool decodeIntoCurrentImage(const char* name, const uint8_t* file, size_t length) {
  BmpHeader header;
  BmpFault fault = readBmpHeader(file, length, header);
  if (fault != BmpFault::None) {
    logBmpFault(fault, name, header, 0);
    return false;
  }
  const Image previous = currentImage;
  currentImage.width = header.width;
  currentImage.height = header.height;
  // The buffer always holds 16-bit words, whatever the display's depth (checked to fit an int).
  const int bufferBytes = header.width * header.height * 2 + 1;
  uint16_t* pixels = static_cast<uint16_t*>(std::malloc(static_cast<size_t>(bufferBytes)));
  currentImage.pixels = pixels;
  if (!pixels) {
    logFormatted("%s: Got NULL while trying to allocate %i bytes for image-buffer!", name, bufferBytes);
    return false;
  }
  int badIndex = 0;
  fault = decodeBmpPixels(file, header, pixels, badIndex);
  if (fault != BmpFault::None) {
    std::free(pixels);
    currentImage = previous;
    logBmpFault(fault, name, header, badIndex);
    return false;
  }
  loadedPixels = pixels;
  loadedWords = static_cast<int64_t>(header.width) * header.height;
  return true;
}

}  // namespace

int64_t currentImageWords() {
  if (!currentImage.pixels || currentImage.width <= 0 || currentImage.height <= 0) return 0;
  int64_t words = static_cast<int64_t>(currentImage.width) * currentImage.height;
  if (currentImage.pixels == loadedPixels && loadedWords < words) words = loadedWords;
  return words;
}

bool loadBmp(const char* requestedName) {
  char name[sizeof scratchText];
  OpenedFile opened;
  const FileFault fault = openDataFileToRead(requestedName, name, maxPictureFileLength, opened);
  if (fault != FileFault::None) {
    logFileFault(fault, name, maxPictureFileLength);
    return false;
  }
  const int fd = opened.fd;
  const int64_t length = opened.length;
  // A byte more than the file, as for a raw picture; the decoder reads no further than the file's
  // length. At most INT_MAX bytes, so the message's number is whole.
  const size_t bufferBytes = static_cast<size_t>(length) + 1;
  uint8_t* file = static_cast<uint8_t*>(std::malloc(bufferBytes));
  if (!file) {
    platformClose(fd);
    logFormatted("%s: Got NULL while trying to allocate %i bytes for read-file!", name, static_cast<int>(bufferBytes));
    return false;
  }
  const ssize_t got = read(fd, file, static_cast<size_t>(length));
  platformClose(fd);
  bool loaded = false;
  if (got != length)
    logFormatted("%s: Unexpected end of file! Requested %i bytes, got %i.", name, static_cast<int>(length),
                 static_cast<int>(got));
  else
    loaded = decodeIntoCurrentImage(name, file, static_cast<size_t>(length));
  std::free(file);
  return loaded;
}

bool loadRawImage(const char* requestedName) {
  char name[sizeof scratchText];
  OpenedFile opened;
  if (openDataFileToRead(requestedName, name, maxPictureFileLength, opened) != FileFault::None) {
    logMessage("Error opening image!");
    return false;
  }
  const int fd = opened.fd;
  const int64_t length = opened.length;
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length) + 1));
  currentImage.pixels = reinterpret_cast<uint16_t*>(buffer);
  if (!buffer) {
    logMessage("Memory-allocation for file returned NULL");
    platformClose(fd);
    return false;
  }
  const ssize_t got = read(fd, buffer, static_cast<size_t>(length));
  platformClose(fd);
  if (got != length) return false;
  loadedPixels = currentImage.pixels;
  loadedWords = length / 2;
  return true;
}
