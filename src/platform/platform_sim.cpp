// Sim backend: the fixed paths live below a simulation root ($INAROW_ROOT, the current directory
// when unset), where ordinary files and FIFOs stand in for the devices. The framebuffer is a
// regular file that maps like the real one, and no further than the file reaches; its screen
// queries and pans are answered from the info file beside it (sim_fb_info.h). The input-event
// device answers the request for its current readings from "dev/input/event0.abs" beside it. The
// PWM device answers its driver's one request with the first 4 bytes of its file.
#include "platform/platform.h"
#include "platform/sim_fb_info.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fb.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int simFramebuffer = -1;  // descriptor of the open "/dev/fb"
int simEventDevice = -1;  // descriptor of the open "/dev/input/event0"
int simPwm = -1;          // descriptor of the open "/dev/pwm"

const char* simulationRoot() {
  const char* root = std::getenv("INAROW_ROOT");
  return root && *root ? root : ".";
}

int failWith(int error) {
  errno = error;
  return -1;
}

off_t fileLength(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 ? status.st_size : 0;
}

// A taller virtual screen is granted by growing the pixel file, as a driver with enough video
// memory would.
int putVarInfo(SimFbInfo& info, const char* path, const fb_var_screeninfo& var) {
  if (info.failPut || var.xres_virtual != info.xresVirtual || var.yres_virtual < info.yres) return failWith(EINVAL);
  if (var.yres_virtual > info.yresVirtual) {
    if (ftruncate(simFramebuffer, static_cast<off_t>(info.lineLength) * var.yres_virtual) != 0) return failWith(ENOMEM);
    info.yresVirtual = var.yres_virtual;
  }
  return writeSimFbInfo(path, info) ? 0 : failWith(EIO);
}

int panDisplay(SimFbInfo& info, const char* path, const fb_var_screeninfo& var) {
  if (info.failPan || !panSimFb(info, var)) return failWith(EINVAL);
  return writeSimFbInfo(path, info) ? 0 : failWith(EIO);
}

int framebufferIoctl(unsigned long request, void* arg) {
  char path[4096];
  SimFbInfo info;
  if (!simFbInfoPath(path, sizeof path) || !readSimFbInfo(path, info)) return failWith(ENODEV);
  switch (request) {
    case FBIOGET_FSCREENINFO:
      if (info.failFix) return failWith(EIO);
      fillFixInfo(info, "inarow-sim", fileLength(simFramebuffer), *static_cast<fb_fix_screeninfo*>(arg));
      return 0;
    case FBIOGET_VSCREENINFO:
      if (info.failVar) return failWith(EIO);
      fillVarInfo(info, *static_cast<fb_var_screeninfo*>(arg));
      return 0;
    case FBIOPUT_VSCREENINFO: return putVarInfo(info, path, *static_cast<fb_var_screeninfo*>(arg));
    case FBIOPAN_DISPLAY: return panDisplay(info, path, *static_cast<fb_var_screeninfo*>(arg));
    default: return failWith(ENOTTY);
  }
}

// EVIOCGABS for ABS_X and ABS_Y: the readings the event driver holds now, from "ABS_X value" and
// "ABS_Y value" lines of the file beside the device. Without that file the device answers no
// request, as a FIFO in its place would.
int eventIoctl(unsigned long request, void* arg) {
  const bool askingX = request == EVIOCGABS(ABS_X);
  if (!askingX && request != EVIOCGABS(ABS_Y)) return failWith(ENOTTY);
  char path[4096];
  if (!resolvePath("/dev/input/event0.abs", path, sizeof path)) return failWith(ENOTTY);
  FILE* file = std::fopen(path, "r");
  if (!file) return failWith(ENOTTY);
  char name[16];
  long value = 0;
  bool found = false;
  while (!found && std::fscanf(file, "%15s %ld", name, &value) == 2)
    found = std::strcmp(name, askingX ? "ABS_X" : "ABS_Y") == 0;
  std::fclose(file);
  if (!found) return failWith(EINVAL);
  input_absinfo answer;
  std::memset(&answer, 0, sizeof answer);
  answer.value = static_cast<int32_t>(value);
  std::memcpy(arg, &answer, sizeof answer);
  return 0;
}

// The driver knows one request, _IOR('T', 11, 4), which hands the caller 4 bytes; any other is
// refused as by a driver. The 4 bytes are read through the caller's own descriptor, so a
// descriptor opened without read access cannot take them either.
int pwmIoctl(int fd, unsigned long request, void* arg) {
  if (request != _IOR('T', 11, int32_t)) return failWith(ENOTTY);
  const ssize_t got = pread(fd, arg, sizeof(int32_t), 0);
  if (got < 0) return -1;
  return got == sizeof(int32_t) ? 0 : failWith(EIO);
}

}  // namespace

bool resolvePath(const char* fixedPath, char* out, size_t outSize) {
  const int length = std::snprintf(out, outSize, "%s%s", simulationRoot(), fixedPath);
  return length >= 0 && static_cast<size_t>(length) < outSize;
}

int platformOpen(const char* fixedPath, int flags, mode_t mode) {
  char path[4096];
  if (!resolvePath(fixedPath, path, sizeof path)) return failWith(ENAMETOOLONG);
  const int fd = open(path, flags, mode);
  if (fd >= 0 && std::strcmp(fixedPath, "/dev/fb") == 0) simFramebuffer = fd;
  if (fd >= 0 && std::strcmp(fixedPath, "/dev/input/event0") == 0) simEventDevice = fd;
  if (fd >= 0 && std::strcmp(fixedPath, "/dev/pwm") == 0) simPwm = fd;
  return fd;
}

FILE* platformFopen(const char* fixedPath, const char* mode) {
  char path[4096];
  if (!resolvePath(fixedPath, path, sizeof path)) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  return std::fopen(path, mode);
}

int platformRename(const char* fixedFrom, const char* fixedTo) {
  char from[4096];
  char to[4096];
  if (!resolvePath(fixedFrom, from, sizeof from) || !resolvePath(fixedTo, to, sizeof to)) return failWith(ENAMETOOLONG);
  return std::rename(from, to);
}

int platformRemove(const char* fixedPath) {
  char path[4096];
  if (!resolvePath(fixedPath, path, sizeof path)) return failWith(ENAMETOOLONG);
  return std::remove(path);
}

int platformClose(int fd) {
  if (fd >= 0 && fd == simFramebuffer) simFramebuffer = -1;
  if (fd >= 0 && fd == simEventDevice) simEventDevice = -1;
  if (fd >= 0 && fd == simPwm) simPwm = -1;
  return close(fd);
}

int platformIoctl(int fd, unsigned long request, void* arg) {
  if (fd >= 0 && fd == simFramebuffer) return framebufferIoctl(request, arg);
  if (fd >= 0 && fd == simEventDevice) return eventIoctl(request, arg);
  if (fd >= 0 && fd == simPwm) return pwmIoctl(fd, request, arg);
  return ioctl(fd, request, arg);
}

// A driver maps no further than its memory: past the end of the pixel file the mapping is refused,
// where the file would give SIGBUS on the first store.
void* platformMmap(size_t length, int protection, int flags, int fd, off_t offset) {
  if (fd >= 0 && fd == simFramebuffer) {
    const uint64_t file = static_cast<uint64_t>(fileLength(fd));
    if (offset < 0 || length > file || static_cast<uint64_t>(offset) > file - length) {
      errno = EINVAL;
      return MAP_FAILED;
    }
  }
  return mmap(nullptr, length, protection, flags, fd, offset);
}
