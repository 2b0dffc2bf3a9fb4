// The NMEA chunk parser over arbitrary bytes, in a buffer of exactly the chunk's size.
#include "device/gps.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> chunk(data, data + size);
  const double altitude = parseGgaAltitude(chunk.data(), static_cast<int>(chunk.size()));
  volatile double keep = altitude;
  (void)keep;
  return 0;
}
