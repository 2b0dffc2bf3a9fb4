// The web backend's devices, run under node: the framebuffer's requests, its mapping and the
// requests it does not know, and the pen's records for either driver and every turn of the view.
// The devices are made once a run, so the event driver is checked in a run of its own ("event").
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
#include <utility>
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

// Requests of other drivers, which emscripten would end the program on. The event device knows
// its readings' request for ABS_X and ABS_Y only.
void checkUnknownRequests(int framebuffer, int touch, bool eventDriver) {
  const unsigned long unknown[] = {FBIOGETCMAP, EVIOCGABS(ABS_X), EVIOCGABS(ABS_PRESSURE), EVIOCGNAME(32), TCGETS,
                                   TIOCGWINSZ,  FIONREAD,         _IOR('T', 11, int32_t)};
  const int file = platformOpen("/mnt/sdcard/Tarnok/environment.txt", O_RDONLY);
  for (const unsigned long request : unknown) {
    for (const int descriptor : {framebuffer, touch, file, -1}) {
      if (eventDriver && descriptor == touch && request == EVIOCGABS(ABS_X)) continue;
      errno = 0;
      int32_t answer[32] = {};
      check(platformIoctl(descriptor, request, answer) == -1 && errno == ENOTTY,
            "request " + std::to_string(request) + " on descriptor " + std::to_string(descriptor) + " gets ENOTTY");
    }
  }
  platformClose(file);
}

int checkFramebuffer() {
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
  return fd;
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

// The X and Y readings the event device answers with, or {-1, -1} when it refuses.
std::pair<int32_t, int32_t> askReadings(int touch) {
  input_absinfo x, y;
  std::memset(&x, 0x55, sizeof x);
  std::memset(&y, 0x55, sizeof y);
  if (platformIoctl(touch, EVIOCGABS(ABS_X), &x) != 0 || platformIoctl(touch, EVIOCGABS(ABS_Y), &y) != 0)
    return {-1, -1};
  check(x.minimum == 0 && x.maximum == 0 && x.fuzz == 0 && x.flat == 0 && x.resolution == 0 && y.minimum == 0 &&
            y.maximum == 0,
        "the answer holds the reading and nothing else");
  return {x.value, y.value};
}

// The last ABS_X and ABS_Y values among the records.
std::pair<int32_t, int32_t> lastReadingsIn(const std::string& records) {
  std::pair<int32_t, int32_t> last = {-1, -1};
  for (size_t at = 0; at + sizeof(InputEventRecord) <= records.size(); at += sizeof(InputEventRecord)) {
    const InputEventRecord event = decodeInputEvent(reinterpret_cast<const uint8_t*>(records.data() + at));
    if (event.type == eventAbsolute && event.code == absoluteX) last.first = event.value;
    if (event.type == eventAbsolute && event.code == absoluteY) last.second = event.value;
  }
  return last;
}

// The event device: the driver's readings are 0 before any pen, as from a driver never touched,
// then the last ones the pen sent, kept over the lift; they do not wait for the game to read.
void checkEventPen(int touch) {
  errno = 0;
  check(platformOpen("/dev/ts", O_RDONLY | O_NONBLOCK) == -1 && errno == ENOENT,
        "the other driver's device is not there");
  check(askReadings(touch) == std::make_pair(0, 0), "readings of 0 before any pen");

  check(webPen(0, 10, 20) && webPen(1, 300, 200), "a press and a move");
  const std::pair<int32_t, int32_t> dragged = askReadings(touch);
  const std::string records = readAll(touch);
  check(dragged == lastReadingsIn(records), "the readings are those of the move, sent before the game read them");
  const TouchCalibration& c = simDefaultCalibration;
  const std::pair<int32_t, int32_t> atMove = {simRawReading(300, c.rawX0, c.rawX1, 480),
                                              simRawReading(200, c.rawY0, c.rawY1, 272)};
  check(dragged == atMove, "the move's raw readings at (300, 200)");

  check(webPen(2, 5, 5), "a lift somewhere else");
  check(lastReadingsIn(readAll(touch)) == std::make_pair(-1, -1), "the lift brings no position");
  check(askReadings(touch) == dragged, "the readings are kept over the lift");
  check(!webPen(1, 5, 5), "no move with the pen up");
  check(askReadings(touch) == dragged, "a dropped move changes no reading");
}

}  // namespace

int main(int argc, char** argv) {
  const bool eventDriver = argc > 1 && std::strcmp(argv[1], "event") == 0;
  checkPanelSizes();
  check(webPrepare(480, 272, false, false, eventDriver), "a 480 x 272 panel");
  check(!webPrepare(480, 272, false, false, eventDriver), "the devices are made once");
  const int touch = platformOpen(eventDriver ? "/dev/input/event0" : "/dev/ts", O_RDONLY | O_NONBLOCK);
  check(touch >= 0, "the touch device opens");
  const int framebuffer = checkFramebuffer();
  checkUnknownRequests(framebuffer, touch, eventDriver);
  if (eventDriver)
    checkEventPen(touch);
  else
    checkCharacterPen(touch);
  std::printf("%s: %d failure(s)\n", failures == 0 ? "ok" : "FAIL", failures);
  return failures == 0 ? 0 : 1;
}
