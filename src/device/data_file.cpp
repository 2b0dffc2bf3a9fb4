/*
 * Opens files to read or append, checking the path's kind before the open and the descriptor's
 * kind after it. openDataFileToRead copies and checks a name relative to dataDirectory and hands
 * the built path to openFileToRead, which classifies it with stat, opens it non-blocking, then
 * checks with fstat and measures with lseek. Each failure returns its FileFault with nothing left
 * open; on success the caller owns file.fd and must close it.
 */
#include "device/data_file.h"

#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char dataDirectory[] = "/mnt/sdcard/Tarnok/";

namespace {

// Looked at before the open, since opening a device can already act (a watchdog starts
// counting); looked at again after it, in case the name was swapped in between.
enum class PathKind { Missing, Regular, Other };

PathKind kindOfPath(const char* fixedPath) {
  char path[PATH_MAX];
  struct stat status;
  // A path that cannot be resolved, or a stat error other than ENOENT, counts as Other, so it is
  // refused rather than reported missing.
  if (!resolvePath(fixedPath, path, sizeof path)) return PathKind::Other;
  if (stat(path, &status) != 0) return errno == ENOENT ? PathKind::Missing : PathKind::Other;
  return S_ISREG(status.st_mode) ? PathKind::Regular : PathKind::Other;
}

bool isRegularFile(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

FileFault findLength(int fd, int64_t maxLength, int64_t& length) {
  if (!isRegularFile(fd)) return FileFault::NotRegular;
  const off_t end = lseek(fd, 0, SEEK_END);
  // The second seek puts the offset back at 0 so reading starts at the top; a length equal to
  // maxLength is still accepted.
  if (end < 0 || lseek(fd, 0, SEEK_SET) != 0) return FileFault::UnknownLength;
  length = end;
  return length > maxLength ? FileFault::TooLarge : FileFault::None;
}

// The path of a data file into path; false when the name is too long for it.
bool dataFilePath(const char* name, char (&path)[256]) {
  const int length = std::snprintf(path, sizeof path, "%s%s", dataDirectory, name);
  // snprintf returns the full length even when it cuts, so 256 or more means the path was cut;
  // with the 19-byte directory a name of up to 236 bytes fits.
  return length >= 0 && static_cast<size_t>(length) < sizeof path;
}

}  // namespace

bool leadsOutsideDataDirectory(const char* name) {
  // Only a leading '/' or a part that is exactly ".." counts: "a/../b" is caught, "..a" and "a.."
  // are not.
  if (name[0] == '/') return true;
  for (const char* part = name;;) {
    const char* slash = std::strchr(part, '/');
    const size_t length = slash ? static_cast<size_t>(slash - part) : std::strlen(part);
    if (length == 2 && part[0] == '.' && part[1] == '.') return true;
    if (!slash) return false;
    part = slash + 1;
  }
}

FileFault openFileToRead(const char* fixedPath, int64_t maxLength, OpenedFile& file) {
  file = OpenedFile{};
  const PathKind kind = kindOfPath(fixedPath);
  if (kind == PathKind::Missing) return FileFault::Open;
  if (kind == PathKind::Other) return FileFault::NotRegular;
  const int fd = platformOpen(fixedPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FileFault::Open;
  int64_t length = 0;
  const FileFault fault = findLength(fd, maxLength, length);
  if (fault != FileFault::None) {
    platformClose(fd);
    return fault;
  }
  file.fd = fd;
  file.length = length;
  return FileFault::None;
}

FileFault openDataFileToRead(const char* requested, char (&name)[256], int64_t maxLength, OpenedFile& file) {
  file = OpenedFile{};
  const size_t nameLength = std::strlen(requested);
  // The name is copied, cut to 255 bytes if need be, even when it is refused, so the caller can
  // name it in a log line.
  std::snprintf(name, sizeof name, "%s", requested);
  if (nameLength >= sizeof name) return FileFault::NameTooLong;
  if (leadsOutsideDataDirectory(name)) return FileFault::OutsideDataDirectory;
  char path[256];
  if (!dataFilePath(name, path)) return FileFault::NameTooLong;
  return openFileToRead(path, maxLength, file);
}

// O_NONBLOCK keeps a FIFO put in place after the check from blocking the open.
int openDataFileToAppend(const char* name) {
  char path[256];
  // Missing passes, since O_CREAT makes the file; anything other than a regular file is refused
  // before the open.
  if (!dataFilePath(name, path) || kindOfPath(path) == PathKind::Other) return -1;
  const int fd = platformOpen(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (isRegularFile(fd)) return fd;
  platformClose(fd);
  return -1;
}
