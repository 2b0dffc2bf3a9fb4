#include "display/bmp.h"

#include "display/pixel_format.h"

#include <climits>

namespace {

constexpr uint32_t bmpHeadersLength = 54;  // BITMAPFILEHEADER and a 40-byte BITMAPINFOHEADER

uint16_t read16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

uint32_t read32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

BmpFault readBmpHeader(const uint8_t* file, size_t length, BmpHeader& header) {
  header = BmpHeader{};
  if (length < 2 || file[0] != 'B' || file[1] != 'M') return BmpFault::NotBmp;
  if (length < bmpHeadersLength) return BmpFault::ShortHeader;
  header.bitsPerPixel = read16(file + 28);
  if (header.bitsPerPixel != 8 && header.bitsPerPixel != 24) return BmpFault::Depth;
  if (read32(file + 30) != 0) return BmpFault::Compressed;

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

BmpFault decodeBmpPixels(const uint8_t* file, const BmpHeader& header, uint16_t* pixels, int& badIndex) {
  const uint8_t* palette = file + bmpHeadersLength;
  for (int r = 0; r < header.height; ++r) {
    const uint8_t* stored = file + header.dataOffset + r * header.rowLength;
    const int row = header.storedHeight > 0 ? header.height - 1 - r : r;
    uint16_t* out = pixels + static_cast<int64_t>(row) * header.width;
    for (int x = 0; x < header.width; ++x) {
      const uint8_t* bgr = stored + 3 * x;
      if (header.bitsPerPixel == 8) {
        const int index = stored[x];
        if (index >= header.paletteCount) {
          badIndex = index;
          return BmpFault::PaletteIndex;
        }
        bgr = palette + 4 * index;
      }
      out[x] = pictureWord(bgr[2], bgr[1], bgr[0]);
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
