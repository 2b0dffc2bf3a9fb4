// Device backend: the fixed paths are the device's own, and requests go straight to the drivers.
#include "platform/platform.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Copies the fixed path unchanged, with its ending null. A path of outSize characters or more is
// refused: a 10-character path needs outSize of at least 11.
bool resolvePath(const char* fixedPath, char* out, size_t outSize) {
  const size_t length = std::strlen(fixedPath);
  if (length >= outSize) return false;
  std::memcpy(out, fixedPath, length + 1);
  return true;
}

// Each wrapper passes its arguments straight to the system call and returns its result unchanged,
// so -1 and errno mean what the system defines for that call.
int platformOpen(const char* fixedPath, int flags, mode_t mode) { return open(fixedPath, flags, mode); }

FILE* platformFopen(const char* fixedPath, const char* mode) { return std::fopen(fixedPath, mode); }

int platformRename(const char* fixedFrom, const char* fixedTo) { return std::rename(fixedFrom, fixedTo); }

int platformRemove(const char* fixedPath) { return std::remove(fixedPath); }

int platformClose(int fd) { return close(fd); }

int platformIoctl(int fd, unsigned long request, void* arg) { return ioctl(fd, request, arg); }

void* platformMmap(size_t length, int protection, int flags, int fd, off_t offset) {
  return mmap(nullptr, length, protection, flags, fd, offset);
}
