#include "device/log.h"
#include "device/log_internal.h"

#include "device/data_file.h"
#include "platform/platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/time.h>
#include <unistd.h>

char scratchText[256];

char pmBuffer[4096];
int pmLength = 0;
int32_t pmReference = 0;

namespace {

constexpr char linePrefix[] = "### ";
constexpr size_t prefixLength = sizeof linePrefix - 1;

// A write cut short by a full card is taken back, so that no cut line is left for the next
// message to be joined onto. O_APPEND left the offset at the end of the piece written.
void writeWholeLine(int fd, const char* line, size_t length) {
  const ssize_t written = write(fd, line, length);
  if (written <= 0 || static_cast<size_t>(written) == length) return;
  const off_t end = lseek(fd, 0, SEEK_CUR);
  if (end >= written) static_cast<void>(ftruncate(fd, end - written));
}

}  // namespace

void logMessage(const char* text) {
  const int fd = openDataFileToAppend("Debug.log");
  if (fd < 0) return;
  const size_t length = prefixLength + std::strlen(text) + 1;
  // Every message of the program fits here (the collected time lines are the longest).
  char local[prefixLength + sizeof pmBuffer + 1];
  char* line = length <= sizeof local ? local : static_cast<char*>(std::malloc(length));
  if (line) {
    std::memcpy(line, linePrefix, prefixLength);
    std::memcpy(line + prefixLength, text, length - prefixLength - 1);
    line[length - 1] = '\n';
    writeWholeLine(fd, line, length);
    if (line != local) std::free(line);
  }
  platformClose(fd);
}

void logFormatted(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(scratchText, sizeof scratchText, format, arguments);
  va_end(arguments);
  logMessage(scratchText);
}

int32_t millisecondsOf(int64_t seconds, int64_t microseconds) {
  const uint32_t ms = static_cast<uint32_t>(seconds) * 1000u + static_cast<uint32_t>(microseconds / 1000);
  return static_cast<int32_t>(ms);
}

int32_t clockMs() {
  timeval now;
  gettimeofday(&now, nullptr);
  return millisecondsOf(now.tv_sec, now.tv_usec);
}

void pmStart() { pmReference = clockMs(); }

// A line that would not fit behind what is collected is preceded by a flush; a line longer than
// the whole buffer (a label of thousands of characters) is cut, keeping its line feed.
void pmStep(const char* label) {
  const int32_t now = clockMs();
  const long elapsed = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(pmReference));
  const int needed = std::snprintf(nullptr, 0, "pm: %s -> %ldms\n", label, elapsed);
  if (pmLength > 0 && pmLength + needed >= static_cast<int>(sizeof pmBuffer)) pmFlush();
  const int room = static_cast<int>(sizeof pmBuffer) - pmLength;
  std::snprintf(pmBuffer + pmLength, room, "pm: %s -> %ldms\n", label, elapsed);
  if (needed < room) {
    pmLength += needed;
  } else {
    pmLength = static_cast<int>(sizeof pmBuffer) - 1;
    pmBuffer[pmLength - 1] = '\n';
  }
  if (pmLength > 4000) pmFlush();
}

void pmFlush() {
  if (pmLength == 0) return;
  pmBuffer[pmLength] = '\0';
  logMessage(pmBuffer);
  pmLength = 0;
}

const char* getEnv(const char* name) { return std::getenv(name); }

void formatTimestamp() {
  const time_t now = time(nullptr);
  std::snprintf(scratchText, sizeof scratchText, "%s", ctime(&now));
}

// The buffer's last byte is always its terminator, so a text of 255 characters is handled like a
// shorter one.
int stripThroughChar(char c) {
  scratchText[sizeof scratchText - 1] = '\0';
  const size_t length = std::strlen(scratchText);
  const char* found = static_cast<const char*>(std::memchr(scratchText, c, length + 1));
  if (!found) return -1;
  const size_t start = static_cast<size_t>(found - scratchText) + 1;
  if (start <= length) std::memmove(scratchText, scratchText + start, length + 1 - start);
  return static_cast<int>(start);
}

void logFileFault(FileFault fault, const char* name, int64_t maxLength) {
  switch (fault) {
    case FileFault::None: break;
    case FileFault::OutsideDataDirectory: logFormatted("%s: Name leads outside the data directory!", name); break;
    case FileFault::NameTooLong: logFormatted("%.200s: Name is too long!", name); break;
    case FileFault::Open: logFormatted("%s: Can't open file!", name); break;
    case FileFault::NotRegular: logFormatted("%s: Not a regular file!", name); break;
    case FileFault::UnknownLength: logFormatted("%s: Can't find the length of the file!", name); break;
    case FileFault::TooLarge:
      logFormatted("%s: File too large, more than %lld bytes!", name, static_cast<long long>(maxLength));
      break;
  }
}
