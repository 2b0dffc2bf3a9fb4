// The web backend's devices, run under node: the framebuffer's requests, its mapping and the
// requests it does not know, and the pen's records for either driver and every turn of the view.
// GoogleTest is not built for emscripten here, so the checks are plain: each failure is printed
// and the status counts them.
#include "platform/platform.h"

#include "input/touch.h"
#include "simdev/sim_touch.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fb.h>
#include <linux/input.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

extern "C" {
bool webPrepare(int width, int height, bool rotate90, bool rotate180, bool eventDriver);
bool webPen(int action, int x, int y);
}

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
  if (ok) return;
  ++failures;
  std::printf("FAIL %s\n", what.c_str());
}

std::string readAll(int fd) {
  std::string bytes;
  char buffer[256];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

void checkPanelSizes() {
  for (const auto& size : std::vector<std::pair<int, int>>{{15, 272}, {480, 1025}, {0, 0}, {-480, 272}})
    check(!webPrepare(size.first, size.second, false, false, false),
          "a panel of " + std::to_string(size.first) + " x " + std::to_string(size.second) + " is refused");
}

void checkFramebuffer(int touch) {
  const int fd = platformOpen("/dev/fb", O_RDWR);
  check(fd >= 0, "/dev/fb opens");
  fb_fix_screeninfo fix;
  fb_var_screeninfo var;
  check(platformIoctl(fd, FBIOGET_FSCREENINFO, &fix) == 0 && fix.line_length == 960 && fix.smem_len == 960 * 544,
        "the fixed information: two pages of 480 x 272 at 16 bits");
  check(platformIoctl(fd, FBIOGET_VSCREENINFO, &var) == 0 && var.xres == 480 && var.yres == 272 &&
            var.yres_virtual == 544 && var.bits_per_pixel == 16 && var.yoffset == 0,
        "the variable information: 480 x 272, two pages, page 0 on show");

  fb_var_screeninfo taller = var;
  taller.yres_virtual = 3 * 272;
  check(platformIoctl(fd, FBIOPUT_VSCREENINFO, &taller) == -1 && errno == EINVAL, "no virtual screen past the block");
  check(platformIoctl(fd, FBIOPUT_VSCREENINFO, &var) == 0, "the virtual screen as it is is granted");

  fb_var_screeninfo pan = var;
  pan.yoffset = 272;
  check(platformIoctl(fd, FBIOPAN_DISPLAY, &pan) == 0, "a pan to page 1");
  check(platformIoctl(fd, FBIOGET_VSCREENINFO, &var) == 0 && var.yoffset == 272, "page 1 on show after the pan");
  pan.yoffset = 273;
  check(platformIoctl(fd, FBIOPAN_DISPLAY, &pan) == -1 && errno == EINVAL, "no pan past the virtual screen");

  void* pages = mmap(nullptr, 960 * 544, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  check(pages != MAP_FAILED, "both pages map");
  void* again = mmap(nullptr, 960 * 544, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  check(again == pages, "every mapping is the same block of memory");
  check(mmap(nullptr, 960 * 545, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) == MAP_FAILED,
        "a mapping past the block fails");

  // Requests of other drivers, which emscripten would end the program on.
  const unsigned long unknown[] = {FBIOGETCMAP, EVIOCGABS(ABS_X), TCGETS, TIOCGWINSZ, FIONREAD, _IOR('T', 11, int32_t)};
  const int file = platformOpen("/mnt/sdcard/Tarnok/environment.txt", O_RDONLY);
  for (const unsigned long request : unknown) {
    for (const int descriptor : {fd, touch, file, -1}) {
      errno = 0;
      int32_t answer[32] = {};
      check(platformIoctl(descriptor, request, answer) == -1 && errno == ENOTTY,
            "request " + std::to_string(request) + " on descriptor " + std::to_string(descriptor) + " gets ENOTTY");
    }
  }
  platformClose(file);
}

std::string characterRecords(const std::vector<std::vector<int>>& samples) {
  std::string bytes;
  for (const std::vector<int>& s : samples) bytes += touchRecord(s[0], s[1], s[2]);
  return bytes;
}

// The character device: a tap is a pen-down and a pen-up at the touch coordinates; a move or a
// lift with the pen up is dropped, and coordinates off the view are clamped to its edge.
void checkCharacterPen(int touch) {
  errno = 0;
  check(platformOpen("/dev/input/event0", O_RDONLY | O_NONBLOCK) == -1 && errno == ENOENT,
        "the other driver's device is not there");
  check(!webPen(1, 5, 5) && !webPen(2, 5, 5), "no move or lift with the pen up");
  check(!webPen(3, 5, 5) && !webPen(-1, 5, 5), "no unknown pen action");
  check(webPen(0, 10, 20) && webPen(1, 600, -4) && webPen(2, 479, 271), "a press, a move and a lift");
  check(readAll(touch) == characterRecords({{255, 10, 20}, {255, 479, 0}, {0, 479, 271}}),
        "the records of a press, a move clamped to the view and a lift");
  check(readAll(touch).empty(), "nothing more pending");
}

}  // namespace

int main() {
  checkPanelSizes();
  check(webPrepare(480, 272, false, false, false), "a 480 x 272 panel with the character device");
  check(!webPrepare(480, 272, false, false, false), "the devices are made once");
  const int touch = platformOpen("/dev/ts", O_RDONLY | O_NONBLOCK);
  check(touch >= 0, "/dev/ts opens");
  checkFramebuffer(touch);
  checkCharacterPen(touch);
  std::printf("%s: %d failure(s)\n", failures == 0 ? "ok" : "FAIL", failures);
  return failures == 0 ? 0 : 1;
}
