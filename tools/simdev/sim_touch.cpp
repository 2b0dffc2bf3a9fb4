/*
 * Builds the bytes a simulated touch device produces and delivers them under the simulation root
 * through a FIFO or a whole file. The character driver takes pressure, x, y samples in panel
 * pixels, while the event driver takes input event records with raw readings, plus a calibration
 * file for drivers marked as calibrated. simRawReading inverts the game's calibration so that a
 * chosen pixel comes back as that pixel. SimTouchWriter holds the FIFO open and remembers the last
 * position for penUp.
 */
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
  // The search starts at index 1 so that a leading slash gives no empty name: "/tmp/r/dev/ts"
  // makes "/tmp", "/tmp/r" and "/tmp/r/dev", and failures such as folders that already exist are
  // ignored.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0755);
}

// A fresh file of one name: what stood at path, a link or a second name of another file among
// them, is taken away first, and a link put there meanwhile makes the write fail.
bool writeWholeFile(const std::string& path, const void* bytes, size_t length) {
  makeParentFolders(path);
  unlink(path.c_str());
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (file < 0) return false;
  // There is one write call, and a short write counts as failure.
  const bool written = ::write(file, bytes, length) == static_cast<ssize_t>(length);
  return close(file) == 0 && written;
}

template <typename Record>
std::string bytesOf(const Record& record) {
  // These are the record's bytes in the host's own layout, exactly sizeof record of them.
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

std::string eventPosition(const SimTouchScreen& screen, int x, int y) {
  const TouchCalibration& c = screen.calibration;
  // x goes through the rawX calibration over the span across and y through rawY over the span
  // down, in the order the game reads them.
  return inputEventRecord(eventAbsolute, absoluteX, simRawReading(x, c.rawX0, c.rawX1, screen.spans.across)) +
         inputEventRecord(eventAbsolute, absoluteY, simRawReading(y, c.rawY0, c.rawY1, screen.spans.down));
}

const std::string& syncRecord() {
  // Built once and reused for every report.
  static const std::string sync = inputEventRecord(eventSync, syncReport, 0);
  return sync;
}

}  // namespace

SimTouchScreen simTouchScreen(SimTouchDriver driver, uint32_t xres, uint32_t yres, bool rotate90,
                              const TouchCalibration& calibration) {
  return {driver, calibration, turnedSides(xres, yres, rotate90)};
}

const char* simTouchDevice(SimTouchDriver driver) { return touchDriverEntry(driver).path; }

const char* simTouchDriverName(SimTouchDriver driver) {
  switch (driver) {
    case TouchDriver::Character: return "ts";
    case TouchDriver::Event: return "event";
  }
  // Reached only for a value outside the enum.
  std::abort();
}

std::string simTouchDevicePath(const std::string& root, SimTouchDriver driver) { return root + simTouchDevice(driver); }

bool makeSimTouchFifo(const std::string& root, SimTouchDriver driver) {
  const std::string path = simTouchDevicePath(root, driver);
  makeParentFolders(path);
  if (mkfifo(path.c_str(), 0644) == 0) return true;
  struct stat existing;
  // An existing path is accepted only when lstat, which does not follow links, shows it is already
  // a FIFO.
  return errno == EEXIST && lstat(path.c_str(), &existing) == 0 && S_ISFIFO(existing.st_mode);
}

bool writeSimTouchFile(const std::string& root, SimTouchDriver driver, const std::string& records) {
  return writeWholeFile(simTouchDevicePath(root, driver), records.data(), records.size());
}

bool writeSimCalibration(const std::string& root, const TouchCalibration& calibration) {
  return writeWholeFile(root + calibrationPath, &calibration, sizeof calibration);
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
  // The slope is raw units per pixel over span - 30 pixels, and a span of exactly 30 gets slope 0
  // instead of a division by zero. With c0 100, c1 3900 and span 430, the slope is 9.5, position
  // 15 estimates 3900 and position 415 estimates 100, so the axis runs reversed with a 15-pixel
  // margin.
  const double slope = span == 30 ? 0.0 : static_cast<double>(c1 - static_cast<double>(c0)) / (span - 30);
  const double estimate = c0 + (span - position - 15) * slope;
  // Clamped to the int16 range before rounding, so the cast below cannot wrap.
  const long centre = std::lround(std::fmax(-32768.0, std::fmin(32767.0, estimate)));
  int16_t best = static_cast<int16_t>(centre);
  int bestMiss = std::abs(calibrateAxis(best, c0, c1, span) - position);
  // Up to three readings either side are tried, stopping at an exact hit; on ties the earliest
  // stays, and readings outside int16 are skipped.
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
  switch (screen.driver) {
    // This driver takes panel pixels as they are: pressure 255 while touching, 0 when lifted.
    case TouchDriver::Character: return touchRecord(255, x, y);
    case TouchDriver::Event:
      // Key down, then the position, then a sync, so the game sees one complete report.
      return inputEventRecord(eventKey, buttonTouch, 1) + eventPosition(screen, x, y) + syncRecord();
  }
  std::abort();
}

std::string simPenMove(const SimTouchScreen& screen, int x, int y) {
  switch (screen.driver) {
    case TouchDriver::Character: return touchRecord(255, x, y);
    case TouchDriver::Event: return eventPosition(screen, x, y) + syncRecord();
  }
  std::abort();
}

std::string simPenUp(const SimTouchScreen& screen, int x, int y) {
  switch (screen.driver) {
    case TouchDriver::Character: return touchRecord(0, x, y);
    // The release carries no position, only the key going up and a sync.
    case TouchDriver::Event: return inputEventRecord(eventKey, buttonTouch, 0) + syncRecord();
  }
  std::abort();
}

bool prepareSimTouchDevice(const std::string& root, const SimTouchScreen& screen) {
  // Every driver's device is removed so that only the chosen one exists under the root.
  for (const TouchDriver driver : touchDrivers) unlink(simTouchDevicePath(root, driver).c_str());
  return makeSimTouchFifo(root, screen.driver) &&
         (!touchDriverEntry(screen.driver).calibrated || writeSimCalibration(root, screen.calibration));
}

// Read and write at once: Linux opens a FIFO so without waiting for a reader, and the writer's
// own read end keeps a game that opens later from ever seeing the end of the stream.
SimTouchWriter::SimTouchWriter(const std::string& root, const SimTouchScreen& screen) : screen_(screen) {
  // If the FIFO cannot be made, the descriptor stays -1 and every write returns false.
  if (makeSimTouchFifo(root, screen.driver))
    descriptor_ = open(simTouchDevicePath(root, screen.driver).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
}

SimTouchWriter::SimTouchWriter(SimTouchWriter&& other) noexcept
    : screen_(other.screen_), descriptor_(other.descriptor_), lastX_(other.lastX_), lastY_(other.lastY_) {
  // The moved-from writer gives up its descriptor, so only one destructor closes it.
  other.descriptor_ = -1;
}

SimTouchWriter::~SimTouchWriter() { close(); }

bool SimTouchWriter::write(const std::string& bytes) {
  size_t done = 0;
  while (descriptor_ != -1 && done < bytes.size()) {
    const ssize_t written = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
    // Interrupted writes and partial writes both go round again until every byte is out.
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

// The release reuses the last down or move position, because the character record reports one.
bool SimTouchWriter::penUp() { return write(simPenUp(screen_, lastX_, lastY_)); }

// A release is sent only when the press was written.
bool SimTouchWriter::tap(int x, int y) { return penDown(x, y) && penUp(); }

void SimTouchWriter::close() {
  if (descriptor_ == -1) return;
  ::close(descriptor_);
  descriptor_ = -1;
}

SimTouchPoint simTouchAtVirtual(int vx, int vy, int virtualWidth, int virtualHeight, int panelWidth, int panelHeight,
                                bool rotate90, bool rotate180) {
  const Point touch =
      firstTouchOfTap(vx, vy, virtualWidth, virtualHeight, panelWidth, panelHeight, rotate90, rotate180);
  return {touch.x, touch.y};
}
