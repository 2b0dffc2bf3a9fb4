#include "device/gps.h"
#include "device/gps_internal.h"

#include "platform/platform.h"

#include <charconv>
#include <fcntl.h>
#include <unistd.h>

int gpsFeed = -1;
pollfd gpsPoll = {-1, POLLIN, 0};
char gpsBuffer[1024];
double gpsAltitude = 0.0;

namespace {

void closeGpsFeed() {
  if (gpsFeed >= 0) platformClose(gpsFeed);
  gpsFeed = -1;
}

void reopenGpsFeed() {
  closeGpsFeed();
  gpsFeed = openGpsFeed();
  gpsPoll = {gpsFeed, POLLIN, 0};
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Receivers send the altitude as an optionally signed decimal with a point; the "C" number format
// is used whatever the locale. Other forms that strtod would take (exponents, "inf", "nan",
// hexadecimal) and trailing bytes give 0.0, as an empty field does.
double parseDecimal(const char* begin, const char* end) {
  const char* digits = begin < end && (*begin == '+' || *begin == '-') ? begin + 1 : begin;
  int digitCount = 0;
  int pointCount = 0;
  for (const char* p = digits; p < end; ++p) {
    if (isDigit(*p)) {
      ++digitCount;
    } else if (*p == '.' && pointCount == 0) {
      ++pointCount;
    } else {
      return 0.0;
    }
  }
  if (digitCount == 0) return 0.0;
  double value = 0.0;
  std::from_chars(digits, end, value, std::chars_format::fixed);
  return *begin == '-' ? -value : value;
}

const char* findComma(const char* begin, const char* end) {
  while (begin < end && *begin != ',') ++begin;
  return begin;
}

}  // namespace

int openGpsFeed() {
  // Non-blocking, so that opening a FIFO that has no writer yet does not wait for one.
  return platformOpen("/var/run/gpsfeed", O_RDONLY | O_NONBLOCK);
}

double readGpsAltitude() {
  if (gpsFeed < 0) reopenGpsFeed();
  if (poll(&gpsPoll, 1, 0) <= 0) {
    reopenGpsFeed();
    return gpsAltitude;
  }
  // Descriptor 0 is standard input's: a feed there is not read but opened again, as is one that
  // failed to open.
  if (gpsFeed <= 0) {
    reopenGpsFeed();
    return gpsAltitude;
  }
  const ssize_t count = read(gpsFeed, gpsBuffer, sizeof gpsBuffer);
  if (count > 0) gpsAltitude = parseGgaAltitude(gpsBuffer, static_cast<int>(count));
  return gpsAltitude;
}

double parseGgaAltitude(const char* data, int length) {
  static const char sentence[] = "$GPGGA";
  int state = 0;
  int commas = 0;
  int altitudeStart = 0;
  int separationStart = 0;
  for (int i = 0; i < length; ++i) {
    const char c = data[i];
    if (state == 6 && c == ',') {
      if (commas == 8) altitudeStart = i + 1;
      if (commas == 10) separationStart = i + 1;
      if (commas == 11) {
        if (altitudeStart >= separationStart || separationStart > i) return 0.0;
        const char* fieldEnd = findComma(data + altitudeStart, data + i);
        return parseDecimal(data + altitudeStart, fieldEnd);
      }
      commas += 1;
    }
    if (state >= 1 && state <= 5) state = c == sentence[state] ? state + 1 : 0;
    if (c == '$') {
      state = 1;
      commas = 0;
    }
  }
  return 0.0;
}
