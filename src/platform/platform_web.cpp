// Web backend: the game in a browser, compiled to WebAssembly. The fixed paths are the device's
// own, in the runtime's in-memory file system, where the build puts the shipped data folder.
//
// - The framebuffer is a block of the program's memory behind a device node at "/dev/fb", which
//   maps that block; its requests are answered as a driver with two pages answers them. Every pan
//   turns the page on show upright into a picture of RGBA bytes and hands it to the page's script
//   (Module.onFrame).
// - The touch screen is a pipe that the game reads without waiting, under the name of the chosen
//   driver. The page's pointer events come in through webPen and go into it as that driver's
//   records, so the game's own reader and calibration run on them. The event device answers the
//   request for its current readings (EVIOCGABS, ABS_X and ABS_Y) with the last ones the pen
//   sent, 0 before any, as a driver that has never been touched.
// - The rotation the page chose is set in properties.txt before the program starts
//   (web_settings.js).
// - The main loop's sleep gives the browser its turn: usleep suspends the program (ASYNCIFY) and
//   resumes it at the same point, so the loop keeps its order and pointer events that come in
//   meanwhile wait in the pipe for the next turn.
// - The runtime knows few ioctl requests and ends the program on any other, so no request reaches
//   it: those of no device here get ENOTTY, as from a driver that does not know them.
#include "platform/platform.h"
#include "platform/sim_fb_info.h"

#include "display/pixel_format.h"
#include "sim_view.h"
#include "simdev/sim_touch.h"

#include <emscripten.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fb.h>
#include <linux/input.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int smallestPanelSide = 16;
constexpr int largestPanelSide = 1024;

struct WebDevices {
  SimFbInfo screen;
  SimView view;  // how the page shows the panel
  SimTouchDriver driver = SimTouchDriver::Character;
  uint8_t* memory = nullptr;      // both pages of the framebuffer
  std::vector<uint32_t> picture;  // the page on show as the view shows it, RGBA
  int framebuffer = -1;           // the game's descriptor of "/dev/fb"
  int touchReader = -1;
  int touchWriter = -1;
  bool penDown = false;
  int32_t readingX = 0;  // the event driver's last ABS_X and ABS_Y
  int32_t readingY = 0;
} devices;

// The node's mapping is the block itself, so that what the game draws is what the page shows.
// A mapping past the block is refused with the error code given.
// clang-format off
EM_JS(void, makeFramebufferNode, (uint8_t* memory, uint32_t length, int refusal), {
  var device = FS.makedev(64, 0);
  FS.registerDevice(device, {
    mmap: function(stream, address, wanted, position) {
      if (position < 0 || position + wanted > length) throw new FS.ErrnoError(refusal);
      return {ptr: memory + position, allocated: false};
    }
  });
  FS.mkdev('/dev/fb', device);
});

EM_JS(void, showPicture, (const uint32_t* picture, int width, int height), {
  if (Module.onFrame) Module.onFrame(picture, width, height);
});
// clang-format on

int clampToView(int v, int size) { return v < 0 ? 0 : (v >= size ? size - 1 : v); }

int failWith(int error) {
  errno = error;
  return -1;
}

bool writeWholeString(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

void showPageOnShow() {
  const SimFbInfo& screen = devices.screen;
  const SimView& view = devices.view;
  const uint8_t* page = devices.memory + static_cast<size_t>(screen.yoffset) * screen.lineLength;
  uint32_t* out = devices.picture.data();
  for (int y = 0; y < view.height(); ++y) {
    for (int x = 0; x < view.width(); ++x) {
      const ViewPoint at = panelAtView(view, x, y);
      const uint8_t* pixel = page + static_cast<size_t>(at.y) * screen.lineLength + static_cast<size_t>(at.x) * 2;
      const Rgb colour = expandRgb565(static_cast<uint16_t>(pixel[0] | pixel[1] << 8));
      *out++ = 0xff000000u | static_cast<uint32_t>(colour.blue) << 16 | static_cast<uint32_t>(colour.green) << 8 |
               static_cast<uint32_t>(colour.red);
    }
  }
  showPicture(devices.picture.data(), view.width(), view.height());
}

// A taller virtual screen than the two pages is more than the block holds.
int putVarInfo(const fb_var_screeninfo& var) {
  SimFbInfo& screen = devices.screen;
  if (var.xres_virtual != screen.xresVirtual || var.yres_virtual < screen.yres || var.yres_virtual > 2 * screen.yres)
    return failWith(EINVAL);
  screen.yresVirtual = var.yres_virtual;
  return 0;
}

// The event driver's readings follow every axis record it sends.
void noteReadingsSent(const std::string& records) {
  for (size_t at = 0; at + sizeof(InputEventRecord) <= records.size(); at += sizeof(InputEventRecord)) {
    const InputEventRecord event = decodeInputEvent(reinterpret_cast<const uint8_t*>(records.data() + at));
    if (event.type != eventAbsolute) continue;
    if (event.code == absoluteX) devices.readingX = event.value;
    if (event.code == absoluteY) devices.readingY = event.value;
  }
}

int eventDeviceIoctl(unsigned long request, void* arg) {
  if (request != EVIOCGABS(ABS_X) && request != EVIOCGABS(ABS_Y)) return failWith(ENOTTY);
  input_absinfo answer;
  std::memset(&answer, 0, sizeof answer);
  answer.value = request == EVIOCGABS(ABS_X) ? devices.readingX : devices.readingY;
  std::memcpy(arg, &answer, sizeof answer);
  return 0;
}

int framebufferIoctl(unsigned long request, void* arg) {
  switch (request) {
    case FBIOGET_FSCREENINFO:
      fillFixInfo(devices.screen, "inarow-web", uint64_t{devices.screen.lineLength} * devices.screen.yresVirtual,
                  *static_cast<fb_fix_screeninfo*>(arg));
      return 0;
    case FBIOGET_VSCREENINFO: fillVarInfo(devices.screen, *static_cast<fb_var_screeninfo*>(arg)); return 0;
    case FBIOPUT_VSCREENINFO: return putVarInfo(*static_cast<fb_var_screeninfo*>(arg));
    case FBIOPAN_DISPLAY:
      if (!panSimFb(devices.screen, *static_cast<fb_var_screeninfo*>(arg))) return failWith(EINVAL);
      showPageOnShow();
      return 0;
    default: return failWith(ENOTTY);
  }
}

bool makeTouchScreen(bool eventDriver) {
  devices.driver = eventDriver ? SimTouchDriver::Event : SimTouchDriver::Character;
  if (eventDriver && !writeSimCalibration("", simDefaultCalibration)) return false;
  int ends[2];
  if (pipe(ends) != 0) return false;
  devices.touchReader = ends[0];
  devices.touchWriter = ends[1];
  return true;
}

bool makeFramebuffer(int width, int height) {
  SimFbInfo& screen = devices.screen;
  screen.xres = screen.xresVirtual = static_cast<uint32_t>(width);
  screen.yres = static_cast<uint32_t>(height);
  screen.yresVirtual = 2 * screen.yres;
  screen.bitsPerPixel = 16;
  screen.lineLength = 2 * screen.xres;
  const size_t length = static_cast<size_t>(screen.lineLength) * screen.yresVirtual;
  devices.memory = static_cast<uint8_t*>(std::calloc(length, 1));
  if (!devices.memory) return false;
  makeFramebufferNode(devices.memory, static_cast<uint32_t>(length), ENXIO);
  return true;
}

}  // namespace

extern "C" {

void webStartGame(int argc, char** argv);  // web_start.c: main, then the runtime's exit

// Starts the game with the board arguments of a comma-separated list ("7,6,4,1", or empty for
// none). It returns to the page at the main loop's first sleep.
EMSCRIPTEN_KEEPALIVE void webRunGame(const char* arguments) {
  static char programName[] = "inarow";
  static std::string kept;  // the arguments' texts for the whole run
  static std::vector<char*> argv;
  kept = arguments;
  argv.assign(1, programName);
  if (!kept.empty()) {
    argv.push_back(&kept[0]);
    for (char& c : kept) {
      if (c != ',') continue;
      c = '\0';
      argv.push_back(&c + 1);
    }
  }
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  webStartGame(argc, argv.data());
}

// Sets up the panel and the touch screen before the game starts: width x height pixels at 16 bits,
// the event driver with a calibration file or the character device, and the view turned by the
// rotation switches that web_settings.js has set in properties.txt. False when a side is out of
// range or a device cannot be made.
EMSCRIPTEN_KEEPALIVE bool webPrepare(int width, int height, bool rotate90, bool rotate180, bool eventDriver) {
  if (devices.memory || width < smallestPanelSide || height < smallestPanelSide || width > largestPanelSide ||
      height > largestPanelSide)
    return false;
  devices.view.panelWidth = width;
  devices.view.panelHeight = height;
  devices.view.rotate90 = rotate90;
  devices.view.rotate180 = rotate180;
  devices.picture.assign(static_cast<size_t>(width) * height, 0);
  return makeTouchScreen(eventDriver) && makeFramebuffer(width, height);
}

EMSCRIPTEN_KEEPALIVE int webViewWidth() { return devices.view.width(); }
EMSCRIPTEN_KEEPALIVE int webViewHeight() { return devices.view.height(); }

// One pen action at view pixel (x, y), clamped to the view: 0 puts the pen down, 1 moves it, 2
// lifts it. A move or a lift with the pen up is dropped; a second pen-down moves the pen.
EMSCRIPTEN_KEEPALIVE bool webPen(int action, int x, int y) {
  if (devices.touchWriter == -1 || action < 0 || action > 2) return false;
  if (action != 0 && !devices.penDown) return false;
  const SimView& view = devices.view;
  const ViewPoint touch = touchAtView(view, clampToView(x, view.width()), clampToView(y, view.height()));
  const SimTouchScreen screen = simTouchScreen(devices.driver, devices.screen.xres, devices.screen.yres, view.rotate90);
  std::string records;
  if (action == 2)
    records = simPenUp(screen, touch.x, touch.y);
  else if (devices.penDown)
    records = simPenMove(screen, touch.x, touch.y);
  else
    records = simPenDown(screen, touch.x, touch.y);
  devices.penDown = action != 2;
  if (devices.driver == SimTouchDriver::Event) noteReadingsSent(records);
  return writeWholeString(devices.touchWriter, records);
}

// The main loop's sleep: the browser runs (draws, delivers events) until the time is up.
int usleep(useconds_t microseconds) {
  emscripten_sleep(microseconds / 1000);
  return 0;
}

}  // extern "C"

bool resolvePath(const char* fixedPath, char* out, size_t outSize) {
  const size_t length = std::strlen(fixedPath);
  if (length >= outSize) return false;
  std::memcpy(out, fixedPath, length + 1);
  return true;
}

int platformOpen(const char* fixedPath, int flags, mode_t mode) {
  if (std::strcmp(fixedPath, simTouchDevice(devices.driver)) == 0 && devices.touchReader != -1)
    return devices.touchReader;
  // The other drivers' devices are not there, as on a device with one touch screen.
  for (const TouchDriver driver : touchDrivers)
    if (std::strcmp(fixedPath, simTouchDevice(driver)) == 0) return failWith(ENOENT);
  const int fd = open(fixedPath, flags, mode);
  if (fd >= 0 && std::strcmp(fixedPath, "/dev/fb") == 0) devices.framebuffer = fd;
  return fd;
}

FILE* platformFopen(const char* fixedPath, const char* mode) { return std::fopen(fixedPath, mode); }

int platformRename(const char* fixedFrom, const char* fixedTo) { return std::rename(fixedFrom, fixedTo); }

int platformRemove(const char* fixedPath) { return std::remove(fixedPath); }

int platformClose(int fd) {
  if (fd >= 0 && fd == devices.framebuffer) devices.framebuffer = -1;
  if (fd >= 0 && fd == devices.touchReader) devices.touchReader = -1;  // the pen has no reader any more
  return close(fd);
}

int platformIoctl(int fd, unsigned long request, void* arg) {
  if (fd >= 0 && fd == devices.framebuffer) return framebufferIoctl(request, arg);
  if (fd >= 0 && fd == devices.touchReader && devices.driver == SimTouchDriver::Event)
    return eventDeviceIoctl(request, arg);
  return failWith(ENOTTY);
}

// The framebuffer node maps its block and refuses a mapping past it.
void* platformMmap(size_t length, int protection, int flags, int fd, off_t offset) {
  return mmap(nullptr, length, protection, flags, fd, offset);
}
