#include "simdev/sim_touch.h"

#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void makeParentFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0755);
}

bool writeWholeFile(const std::string& path, const void* bytes, size_t length) {
  makeParentFolders(path);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes, 1, length, file) == length;
  return std::fclose(file) == 0 && written;
}

template <typename Record>
std::string bytesOf(const Record& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

std::string eventPosition(const SimTouchScreen& screen, int x, int y) {
  const TouchCalibration& c = screen.calibration;
  return inputEventRecord(eventAbsolute, absoluteX, simRawReading(x, c.rawX0, c.rawX1, screen.spans.x)) +
         inputEventRecord(eventAbsolute, absoluteY, simRawReading(y, c.rawY0, c.rawY1, screen.spans.y));
}

const std::string& syncRecord() {
  static const std::string sync = inputEventRecord(eventSync, syncReport, 0);
  return sync;
}

}  // namespace

SimTouchScreen simTouchScreen(SimTouchDriver driver, uint32_t xres, uint32_t yres, bool rotate90,
                              const TouchCalibration& calibration) {
  return {driver, calibration, touchSpans(xres, yres, rotate90)};
}

const char* simTouchDevice(SimTouchDriver driver) {
  return driver == SimTouchDriver::Character ? "/dev/ts" : "/dev/input/event0";
}

std::string simTouchDevicePath(const std::string& root, SimTouchDriver driver) { return root + simTouchDevice(driver); }

bool makeSimTouchFifo(const std::string& root, SimTouchDriver driver) {
  const std::string path = simTouchDevicePath(root, driver);
  makeParentFolders(path);
  if (mkfifo(path.c_str(), 0644) == 0) return true;
  struct stat existing;
  return errno == EEXIST && stat(path.c_str(), &existing) == 0 && S_ISFIFO(existing.st_mode);
}

bool writeSimTouchFile(const std::string& root, SimTouchDriver driver, const std::string& records) {
  return writeWholeFile(simTouchDevicePath(root, driver), records.data(), records.size());
}

bool writeSimCalibration(const std::string& root, const TouchCalibration& calibration) {
  return writeWholeFile(root + "/mnt/flash/sysfile/cal", &calibration, sizeof calibration);
}

bool writeSimTouchReadings(const std::string& root, int32_t rawX, int32_t rawY) {
  const std::string lines = "ABS_X " + std::to_string(rawX) + "\nABS_Y " + std::to_string(rawY) + "\n";
  return writeWholeFile(root + "/dev/input/event0.abs", lines.data(), lines.size());
}

std::string touchRecord(int pressure, int x, int y) {
  const TouchSample sample = {static_cast<int16_t>(pressure), static_cast<int16_t>(x), static_cast<int16_t>(y), 0};
  return bytesOf(sample);
}

std::string inputEventRecord(uint16_t type, uint16_t code, int32_t value) {
  const InputEventRecord event = {0, 0, type, code, value};
  return bytesOf(event);
}

// The calibration truncates, so the straight inverse can land a pixel off; the readings around
// it settle which one the game really turns into the position.
int16_t simRawReading(int position, int32_t c0, int32_t c1, int span) {
  const double slope = span == 30 ? 0.0 : static_cast<double>(c1 - static_cast<double>(c0)) / (span - 30);
  const double estimate = c0 + (span - position - 15) * slope;
  const long centre = std::lround(std::fmax(-32768.0, std::fmin(32767.0, estimate)));
  int16_t best = static_cast<int16_t>(centre);
  int bestMiss = std::abs(calibrateAxis(best, c0, c1, span) - position);
  for (long raw = centre - 3; raw <= centre + 3 && bestMiss > 0; ++raw) {
    if (raw < -32768 || raw > 32767) continue;
    const int miss = std::abs(calibrateAxis(static_cast<int32_t>(raw), c0, c1, span) - position);
    if (miss < bestMiss) {
      best = static_cast<int16_t>(raw);
      bestMiss = miss;
    }
  }
  return best;
}

std::string simPenDown(const SimTouchScreen& screen, int x, int y) {
  if (screen.driver == SimTouchDriver::Character) return touchRecord(255, x, y);
  return inputEventRecord(eventKey, buttonTouch, 1) + eventPosition(screen, x, y) + syncRecord();
}

std::string simPenMove(const SimTouchScreen& screen, int x, int y) {
  if (screen.driver == SimTouchDriver::Character) return touchRecord(255, x, y);
  return eventPosition(screen, x, y) + syncRecord();
}

std::string simPenUp(const SimTouchScreen& screen, int x, int y) {
  if (screen.driver == SimTouchDriver::Character) return touchRecord(0, x, y);
  return inputEventRecord(eventKey, buttonTouch, 0) + syncRecord();
}

// Read and write at once: Linux opens a FIFO so without waiting for a reader, and the writer's
// own read end keeps a game that opens later from ever seeing the end of the stream.
SimTouchWriter::SimTouchWriter(const std::string& root, const SimTouchScreen& screen) : screen_(screen) {
  if (makeSimTouchFifo(root, screen.driver))
    descriptor_ = open(simTouchDevicePath(root, screen.driver).c_str(), O_RDWR | O_CLOEXEC);
}

SimTouchWriter::SimTouchWriter(SimTouchWriter&& other) noexcept
    : screen_(other.screen_), descriptor_(other.descriptor_), lastX_(other.lastX_), lastY_(other.lastY_) {
  other.descriptor_ = -1;
}

SimTouchWriter::~SimTouchWriter() { close(); }

bool SimTouchWriter::write(const std::string& bytes) {
  size_t done = 0;
  while (descriptor_ != -1 && done < bytes.size()) {
    const ssize_t written = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno != EINTR) return false;
    if (written > 0) done += static_cast<size_t>(written);
  }
  return descriptor_ != -1;
}

bool SimTouchWriter::penDown(int x, int y) {
  lastX_ = x;
  lastY_ = y;
  return write(simPenDown(screen_, x, y));
}

bool SimTouchWriter::penMove(int x, int y) {
  lastX_ = x;
  lastY_ = y;
  return write(simPenMove(screen_, x, y));
}

bool SimTouchWriter::penUp() { return write(simPenUp(screen_, lastX_, lastY_)); }

bool SimTouchWriter::tap(int x, int y) { return penDown(x, y) && penUp(); }

void SimTouchWriter::close() {
  if (descriptor_ == -1) return;
  ::close(descriptor_);
  descriptor_ = -1;
}

namespace {

// The game's tap mapping along one axis, before the half turn: int((t + 0.5) * virtual / span).
int tapOf(int touch, int virtualSize, int span) { return static_cast<int>((touch + 0.5) * virtualSize / span); }

// The smallest touch coordinate whose tap reaches v; the straight inverse can be a pixel off
// either way because the mapping truncates.
int firstTouchReaching(int v, int virtualSize, int span) {
  int touch = static_cast<int>(static_cast<double>(v) * span / virtualSize);
  while (touch > 0 && tapOf(touch - 1, virtualSize, span) >= v) --touch;
  while (touch < span - 1 && tapOf(touch, virtualSize, span) < v) ++touch;
  return touch;
}

}  // namespace

SimTouchPoint simTouchAtVirtual(int vx, int vy, int virtualWidth, int virtualHeight, int panelWidth, int panelHeight,
                                bool rotate90, bool rotate180) {
  if (rotate180) {
    vx = virtualWidth - 1 - vx;
    vy = virtualHeight - 1 - vy;
  }
  const int across = rotate90 ? panelHeight : panelWidth;
  const int down = rotate90 ? panelWidth : panelHeight;
  return {firstTouchReaching(vx, virtualWidth, across), firstTouchReaching(vy, virtualHeight, down)};
}
