// Runs inside the guest of the full-system test, a static ARM program beside busybox:
//   guest_tool pen TTY            the touch screen: pen actions read from TTY ("down X Y",
//                                 "move X Y", "up", "sink event|ts", "style STYLE") become the
//                                 records of a uinput device (ABS_X, ABS_Y, BTN_TOUCH) or 8-byte
//                                 samples written to the FIFO /dev/ts; the style is how a driver
//                                 orders its records (see ReportStyle)
//   guest_tool probe FB           what the framebuffer driver answers to a two-page request and
//                                 to pans, one "@@probe key value" line each
//   guest_tool clear FB           blackens all of FB's memory
//   guest_tool shown FB NAME MS   waits for the page FB has on show to hold a golden picture
//   guest_tool record DEVICE      the driver's ABS_X and ABS_Y readings when DEVICE is opened,
//                                 then the raw records it delivers until it is quiet, one hex
//                                 line each
// The raw readings are panel pixels: the guest's calibration file maps them one to one.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fb.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

const int rawMaximum = 4095;

bool writeAll(int fd, const void* bytes, size_t length) {
  const char* next = static_cast<const char*>(bytes);
  while (length > 0) {
    const ssize_t written = write(fd, next, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    next += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

bool enable(int fd, unsigned long request, int value) { return ioctl(fd, request, value) == 0; }

// A touch screen as the kernel's event driver sees one: absolute X and Y and the touch button.
int createPenDevice() {
  const int fd = open("/dev/uinput", O_WRONLY | O_NONBLOCK);
  if (fd < 0) return -1;
  uinput_user_dev device;
  std::memset(&device, 0, sizeof device);
  std::snprintf(device.name, UINPUT_MAX_NAME_SIZE, "inarow test pen");
  device.id.bustype = BUS_VIRTUAL;
  device.absmax[ABS_X] = rawMaximum;
  device.absmax[ABS_Y] = rawMaximum;
  const bool ready = enable(fd, UI_SET_EVBIT, EV_KEY) && enable(fd, UI_SET_KEYBIT, BTN_TOUCH) &&
                     enable(fd, UI_SET_EVBIT, EV_ABS) && enable(fd, UI_SET_ABSBIT, ABS_X) &&
                     enable(fd, UI_SET_ABSBIT, ABS_Y) && enable(fd, UI_SET_EVBIT, EV_SYN) &&
                     writeAll(fd, &device, sizeof device) && ioctl(fd, UI_DEV_CREATE) == 0;
  if (ready) return fd;
  close(fd);
  return -1;
}

bool emit(int fd, int type, int code, int value) {
  input_event event;
  std::memset(&event, 0, sizeof event);
  event.type = static_cast<uint16_t>(type);
  event.code = static_cast<uint16_t>(code);
  event.value = value;
  return writeAll(fd, &event, sizeof event);
}

// How the driver lays out one pen action in reports, as touch drivers differ:
//   button-first    the button, then X and Y, in one report
//   position-first  X and Y, then the button, in one report
//   axis-reports    each axis in a report of its own, the button with the first
enum class ReportStyle { ButtonFirst, PositionFirst, AxisReports };

bool styleNamed(const char* name, ReportStyle& style) {
  if (std::strcmp(name, "button-first") == 0)
    style = ReportStyle::ButtonFirst;
  else if (std::strcmp(name, "position-first") == 0)
    style = ReportStyle::PositionFirst;
  else if (std::strcmp(name, "axis-reports") == 0)
    style = ReportStyle::AxisReports;
  else
    return false;
  return true;
}

struct Pen {
  int uinput = -1;
  int fifo = -1;  // "/dev/ts" while the character device is the sink
  bool toFifo = false;
  ReportStyle style = ReportStyle::ButtonFirst;
};

// The FIFO takes a writer only while the game has it open; a refused open is retried with the
// next action.
bool writeSample(Pen& pen, int pressure, int x, int y) {
  if (pen.fifo < 0) pen.fifo = open("/dev/ts", O_WRONLY | O_NONBLOCK);
  if (pen.fifo < 0) return false;
  const int16_t sample[4] = {static_cast<int16_t>(pressure), static_cast<int16_t>(x), static_cast<int16_t>(y), 0};
  if (writeAll(pen.fifo, sample, sizeof sample)) return true;
  close(pen.fifo);
  pen.fifo = -1;
  return false;
}

bool endReport(const Pen& pen) { return emit(pen.uinput, EV_SYN, SYN_REPORT, 0); }

// The kernel passes on only what changed: an axis at its last reading, or a report with nothing
// left in it, never reaches a reader.
bool penAction(Pen& pen, const std::string& action, int x, int y, int& lastX, int& lastY) {
  const bool down = action == "down";
  const bool up = action == "up";
  if (!down && !up && action != "move") return false;
  if (!up) {
    lastX = x;
    lastY = y;
  }
  if (pen.toFifo) return writeSample(pen, up ? 0 : 255, lastX, lastY);
  const bool button = down || up;
  const int fd = pen.uinput;
  if (up) return emit(fd, EV_KEY, BTN_TOUCH, 0) && endReport(pen);
  switch (pen.style) {
    case ReportStyle::ButtonFirst:
      return (!button || emit(fd, EV_KEY, BTN_TOUCH, 1)) && emit(fd, EV_ABS, ABS_X, x) && emit(fd, EV_ABS, ABS_Y, y) &&
             endReport(pen);
    case ReportStyle::PositionFirst:
      return emit(fd, EV_ABS, ABS_X, x) && emit(fd, EV_ABS, ABS_Y, y) && (!button || emit(fd, EV_KEY, BTN_TOUCH, 1)) &&
             endReport(pen);
    case ReportStyle::AxisReports:
      return (!button || emit(fd, EV_KEY, BTN_TOUCH, 1)) && emit(fd, EV_ABS, ABS_X, x) && endReport(pen) &&
             emit(fd, EV_ABS, ABS_Y, y) && endReport(pen);
  }
  return false;
}

void handleLine(Pen& pen, const char* line, int& lastX, int& lastY) {
  char word[16] = "";
  int x = 0, y = 0;
  const int fields = std::sscanf(line, "%15s %d %d", word, &x, &y);
  if (fields < 1) return;
  const std::string action = word;
  bool done = false;
  if (action == "sink" && std::strstr(line, " ts")) {
    pen.toFifo = true;
    done = true;
  } else if (action == "sink") {
    pen.toFifo = false;
    if (pen.fifo >= 0) close(pen.fifo);
    pen.fifo = -1;
    done = true;
  } else if (action == "style") {
    char name[32] = "";
    done = std::sscanf(line, "%*s %31s", name) == 1 && styleNamed(name, pen.style);
  } else if (action == "up" || fields == 3) {
    done = penAction(pen, action, x, y, lastX, lastY);
  }
  if (!done) std::fprintf(stderr, "guest_tool: pen action not done: %s\n", line);
}

int runPen(const char* ttyPath) {
  const int tty = open(ttyPath, O_RDONLY | O_NOCTTY);
  if (tty < 0) {
    std::perror(ttyPath);
    return 1;
  }
  termios settings;
  if (tcgetattr(tty, &settings) == 0) {
    cfmakeraw(&settings);
    tcsetattr(tty, TCSANOW, &settings);
  }
  Pen pen;
  pen.uinput = createPenDevice();
  if (pen.uinput < 0) {
    std::perror("/dev/uinput");
    return 1;
  }
  signal(SIGPIPE, SIG_IGN);
  std::printf("@@pen ready\n");
  std::fflush(stdout);
  std::string line;
  int lastX = 0, lastY = 0;
  char bytes[256];
  for (;;) {
    const ssize_t got = read(tty, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return 0;
    for (ssize_t i = 0; i < got; ++i) {
      if (bytes[i] != '\n' && bytes[i] != '\r') {
        line += bytes[i];
        continue;
      }
      if (!line.empty()) handleLine(pen, line.c_str(), lastX, lastY);
      line.clear();
    }
  }
}

void report(const char* key, long value) { std::printf("@@probe %s %ld\n", key, value); }

void reportScreen(const char* prefix, const fb_var_screeninfo& var) {
  std::printf("@@probe %s %ux%u virtual %ux%u offset %u,%u bpp %u\n", prefix, var.xres, var.yres, var.xres_virtual,
              var.yres_virtual, var.xoffset, var.yoffset, var.bits_per_pixel);
}

int pan(int fb, const fb_var_screeninfo& shown, unsigned yoffset) {
  fb_var_screeninfo var = shown;
  var.yoffset = yoffset;
  return ioctl(fb, FBIOPAN_DISPLAY, &var) == 0 ? 0 : -errno;
}

int runProbe(const char* path) {
  const int fb = open(path, O_RDWR);
  fb_fix_screeninfo fix;
  fb_var_screeninfo var;
  if (fb < 0 || ioctl(fb, FBIOGET_FSCREENINFO, &fix) != 0 || ioctl(fb, FBIOGET_VSCREENINFO, &var) != 0) {
    std::perror(path);
    return 1;
  }
  std::printf("@@probe id %.16s\n", fix.id);
  report("smem_len", static_cast<long>(fix.smem_len));
  report("line_length", static_cast<long>(fix.line_length));
  report("ypanstep", static_cast<long>(fix.ypanstep));
  reportScreen("screen", var);
  fb_var_screeninfo taller = var;
  taller.yres_virtual = 2 * var.yres;
  report("put_two_pages", ioctl(fb, FBIOPUT_VSCREENINFO, &taller) == 0 ? 0 : -errno);
  reportScreen("put_answer", taller);
  fb_var_screeninfo after;
  ioctl(fb, FBIOGET_VSCREENINFO, &after);
  reportScreen("after_put", after);
  report("pan_second_page", pan(fb, after, after.yres));
  report("pan_first_page", pan(fb, after, 0));
  std::fflush(stdout);
  close(fb);
  return 0;
}

// The framebuffer's memory, mapped as the game maps it: a driver that shadows its memory (the
// DRM drivers' framebuffer emulation) flushes what is written through a mapping, not write(2).
struct MappedFramebuffer {
  int fd = -1;
  fb_fix_screeninfo fix;
  uint8_t* memory = nullptr;

  bool open(const char* path) {
    fd = ::open(path, O_RDWR);
    if (fd < 0 || ioctl(fd, FBIOGET_FSCREENINFO, &fix) != 0) return false;
    void* mapped = mmap(nullptr, fix.smem_len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) return false;
    memory = static_cast<uint8_t*>(mapped);
    return true;
  }
};

int runClear(const char* path) {
  MappedFramebuffer fb;
  if (!fb.open(path)) {
    std::perror(path);
    return 1;
  }
  std::memset(fb.memory, 0, fb.fix.smem_len);
  return 0;
}

uint16_t wordOf(const fb_var_screeninfo& var, const uint8_t* pixel) {
  if (var.bits_per_pixel == 16) return static_cast<uint16_t>(pixel[0] | pixel[1] << 8);
  const uint32_t value = pixel[0] | pixel[1] << 8 | pixel[2] << 16 | static_cast<uint32_t>(pixel[3]) << 24;
  const uint32_t red = value >> var.red.offset & 0xFF, green = value >> var.green.offset & 0xFF;
  const uint32_t blue = value >> var.blue.offset & 0xFF;
  return static_cast<uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | blue >> 3);
}

// The page the driver has on show (from its panning offset), as RGB565 words.
std::string pageOnShow(const MappedFramebuffer& fb, const fb_var_screeninfo& var) {
  std::string words;
  const uint32_t bytesPerPixel = var.bits_per_pixel / 8;
  for (uint32_t y = 0; y < var.yres; ++y) {
    const uint8_t* row = fb.memory + static_cast<size_t>(var.yoffset + y) * fb.fix.line_length;
    for (uint32_t x = 0; x < var.xres; ++x) {
      const uint16_t word = wordOf(var, row + (var.xoffset + x) * bytesPerPixel);
      words += static_cast<char>(word & 0xFF);
      words += static_cast<char>(word >> 8);
    }
  }
  return words;
}

std::string readWhole(const std::string& path) {
  std::string bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
  std::fclose(file);
  return bytes;
}

long millisecondsNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// On a 32-bit page the game widens a picture's words without their key bit (bit 5, the lowest
// bit of green), which a 16-bit page keeps: there that bit is left out of the comparison.
bool samePicture(const std::string& page, const std::string& golden, bool wideningDropsKeyBit) {
  if (page.size() != golden.size()) return false;
  for (size_t i = 0; i < page.size(); ++i) {
    const int ignored = wideningDropsKeyBit && i % 2 == 0 ? 0x20 : 0;  // words are little-endian
    if (((page[i] ^ golden[i]) & ~ignored) != 0) return false;
  }
  return true;
}

// Waits up to timeoutMs for the page on show to hold the golden picture (RGB565 words in
// /goldens/NAME.565); a page that never does is left in /mnt/sdcard/NAME_err.565.
int runShown(const char* path, const std::string& name, int timeoutMs) {
  MappedFramebuffer fb;
  const std::string golden = readWhole("/goldens/" + name + ".565");
  if (!fb.open(path) || golden.empty()) {
    std::perror(path);
    return 1;
  }
  std::string page;
  const long deadline = millisecondsNow() + timeoutMs;
  for (;;) {
    fb_var_screeninfo var;
    if (ioctl(fb.fd, FBIOGET_VSCREENINFO, &var) != 0 || var.yoffset + var.yres > var.yres_virtual) return 1;
    page = pageOnShow(fb, var);
    if (samePicture(page, golden, var.bits_per_pixel == 32)) {
      std::printf("@@shown match %u\n", var.yoffset);
      return 0;
    }
    if (millisecondsNow() > deadline) break;
    usleep(100000);
  }
  const std::string error = "/mnt/sdcard/" + name + "_err.565";
  FILE* out = std::fopen(error.c_str(), "wb");
  if (out) {
    std::fwrite(page.data(), 1, page.size(), out);
    fflush(out);
    fsync(fileno(out));
    std::fclose(out);
  }
  std::printf("@@shown differs\n");
  return 1;
}

// Records until the device has been quiet for two seconds after its first record.
int runRecord(const char* path) {
  const int device = open(path, O_RDONLY);
  input_absinfo x, y;
  if (device < 0 || ioctl(device, EVIOCGABS(ABS_X), &x) != 0 || ioctl(device, EVIOCGABS(ABS_Y), &y) != 0) {
    std::perror(path);
    return 1;
  }
  std::printf("@@readings %d %d\n", x.value, y.value);
  std::printf("@@recording\n");
  std::fflush(stdout);
  for (int timeoutMs = 20000;; timeoutMs = 2000) {
    pollfd wait = {device, POLLIN, 0};
    unsigned char record[16];
    if (poll(&wait, 1, timeoutMs) != 1) break;
    if (read(device, record, sizeof record) != sizeof record) return 1;
    std::printf("@@record ");
    for (unsigned char byte : record) std::printf("%02x", byte);
    std::printf("\n");
    std::fflush(stdout);
  }
  close(device);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "pen" && argc == 3) return runPen(argv[2]);
  if (command == "probe" && argc == 3) return runProbe(argv[2]);
  if (command == "record" && argc == 3) return runRecord(argv[2]);
  if (command == "clear" && argc == 3) return runClear(argv[2]);
  if (command == "shown" && argc == 5) return runShown(argv[2], argv[3], std::atoi(argv[4]));
  std::fprintf(stderr, "usage: guest_tool pen TTY | probe FB | clear FB | shown FB NAME MS | record DEVICE\n");
  return 2;
}
