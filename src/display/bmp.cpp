#include "display/bmp.h"

#include "display/pixel_format.h"

#include <algorithm>
#include <climits>

namespace {

constexpr uint32_t bmpHeadersLength = 54;  // BITMAPFILEHEADER and a 40-byte BITMAPINFOHEADER
constexpr uint32_t depthField = 28;        // bits per pixel, 2 bytes
constexpr uint32_t compressionField = 30;  // 4 bytes

uint16_t read16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

uint32_t read32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

BmpFault readBmpHeader(const uint8_t* file, size_t length, BmpHeader& header) {
  header = BmpHeader{};
  // The signature, the depth and the compression are checked in this order, each as soon as its
  // field is in the file, so that the first of them that fails names the fault.
  if (length < 2 || file[0] != 'B' || file[1] != 'M') return BmpFault::NotBmp;
  if (length < depthField + 2) return BmpFault::ShortHeader;
  header.bitsPerPixel = read16(file + depthField);
  if (header.bitsPerPixel != 8 && header.bitsPerPixel != 24) return BmpFault::Depth;
  if (length < compressionField + 4) return BmpFault::ShortHeader;
  if (read32(file + compressionField) != 0) return BmpFault::Compressed;
  if (length < bmpHeadersLength) return BmpFault::ShortHeader;

  header.width = static_cast<int32_t>(read32(file + 18));
  header.storedHeight = static_cast<int32_t>(read32(file + 22));
  if (header.width <= 0 || header.storedHeight == 0) return BmpFault::BadSize;
  const int64_t rows = header.storedHeight < 0 ? -static_cast<int64_t>(header.storedHeight) : header.storedHeight;
  if (static_cast<int64_t>(header.width) * rows * 2 + 1 > INT_MAX) return BmpFault::TooLarge;
  header.height = static_cast<int>(rows);

  header.dataOffset = read32(file + 10);
  if (header.dataOffset > length) return BmpFault::OffsetPastEnd;
  header.paletteCount = header.dataOffset > bmpHeadersLength ? (header.dataOffset - bmpHeadersLength) / 4 : 0;
  const int64_t bytesPerPixel = header.bitsPerPixel / 8;
  header.rowLength = (header.width * bytesPerPixel + 3) / 4 * 4;
  // The padding of the last row is not read, so a file that leaves it out is still whole.
  const int64_t end = header.dataOffset + header.rowLength * (rows - 1) + header.width * bytesPerPixel;
  if (end > static_cast<int64_t>(length)) return BmpFault::ShortRows;
  return BmpFault::None;
}

// One loop for each depth, an 8-bit file's words converted from its palette once: the start-up
// decodes every pixel of the three pictures.
BmpFault decodeBmpPixels(const uint8_t* file, const BmpHeader& header, uint16_t* pixels, int& badIndex) {
  uint16_t paletteWords[256];
  const int paletteCount = static_cast<int>(std::min<int64_t>(header.paletteCount, 256));
  const uint8_t* palette = file + bmpHeadersLength;
  if (header.bitsPerPixel == 8)
    for (int i = 0; i < paletteCount; ++i)
      paletteWords[i] = pictureWord(palette[4 * i + 2], palette[4 * i + 1], palette[4 * i]);
  for (int r = 0; r < header.height; ++r) {
    const uint8_t* stored = file + header.dataOffset + r * header.rowLength;
    const int row = header.storedHeight > 0 ? header.height - 1 - r : r;
    uint16_t* out = pixels + static_cast<int64_t>(row) * header.width;
    if (header.bitsPerPixel == 24) {
      for (int x = 0; x < header.width; ++x, stored += 3) out[x] = pictureWord(stored[2], stored[1], stored[0]);
      continue;
    }
    for (int x = 0; x < header.width; ++x) {
      const int index = stored[x];
      if (index >= paletteCount) {
        badIndex = index;
        return BmpFault::PaletteIndex;
      }
      out[x] = paletteWords[index];
    }
  }
  return BmpFault::None;
}

DecodedBmp decodeBmp(const uint8_t* file, size_t length) {
  DecodedBmp decoded{BmpFault::None, BmpHeader{}, {}, 0};
  decoded.fault = readBmpHeader(file, length, decoded.header);
  if (decoded.fault != BmpFault::None) return decoded;
  decoded.pixels.resize(static_cast<size_t>(decoded.header.width) * decoded.header.height);
  decoded.fault = decodeBmpPixels(file, decoded.header, decoded.pixels.data(), decoded.badIndex);
  if (decoded.fault != BmpFault::None) decoded.pixels.clear();
  return decoded;
}
