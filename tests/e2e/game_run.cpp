/*
 * Runs the real game executable as a child process against a simulation root that the constructor
 * fills with pictures, optional properties and environment files, a framebuffer, a touch FIFO and,
 * for the event driver, a calibration. start forks and execs the game, then waits for the first
 * presented frame before it opens the touch writer. The pen helpers map virtual-screen points to
 * panel points, write touch records, and then wait for a frame or a fixed pause. running and
 * waitForExit reap the child, the destructor kills a child still running, and matchesGolden
 * compares the page on show with a PNG or rewrites that PNG on request.
 */
#include "game_run.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const defaultPictures[] = {"x.bmp", "o.bmp", "exit.bmp"};

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& entry : names)
    if (entry == name) return true;
  return false;
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

GameRun::GameRun(const GameSetup& setup) : setup_(setup) {
  // Pictures named in missingPictures are left out.
  for (const char* picture : defaultPictures)
    if (!listed(setup_.missingPictures, picture))
      sim_.writeFile(std::string("/mnt/sdcard/Tarnok/") + picture, readWhole(sourceDir() + "/assets/" + picture));
  std::string properties;
  // A negative rotate90 means none was given, and no line is written for it.
  if (setup_.rotate90 >= 0) properties += "P_ROT90: " + std::to_string(setup_.rotate90) + "\n";
  if (setup_.rotate180) properties += "P_ROT180: 1\n";
  if (!properties.empty()) sim_.writeFile("/mnt/sdcard/Tarnok/properties.txt", properties);
  if (!setup_.environment.empty()) sim_.writeFile("/mnt/sdcard/Tarnok/environment.txt", setup_.environment);
  if (setup_.withFramebuffer) createSimFramebuffer(sim_.root(), setup_.panel);

  const bool portrait = setup_.panel.width <= setup_.panel.height;
  // Without an explicit rotate90 a panel at least as tall as it is wide, a square included, counts
  // as turned.
  rotate90_ = setup_.rotate90 >= 0 ? setup_.rotate90 == 1 : portrait;
  rotate180_ = setup_.rotate180;
  screen_ = simTouchScreen(setup_.driver, setup_.panel.width, setup_.panel.height, rotate90_);
  if (setup_.withTouch) {
    makeSimTouchFifo(sim_.root(), setup_.driver);
    // Only the event driver reads a calibration.
    if (setup_.driver == SimTouchDriver::Event) writeSimCalibration(sim_.root(), screen_.calibration);
  }
}

GameRun::~GameRun() {
  // The touch writer is closed first; a child already reaped by running is neither killed nor
  // waited for again.
  touch_.reset();
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool GameRun::start(bool waitForFirstFrame) {
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    std::vector<char*> argv;
    std::string program = INAROW_GAME_EXECUTABLE;
    argv.push_back(program.data());
    for (std::string& argument : setup_.arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only if execv fails; _exit skips the atexit handlers and stdio flushing copied from
    // the parent.
    _exit(127);
  }
  // Without the wait no touch writer exists, and every pen helper's ASSERT fails.
  if (!waitForFirstFrame) return true;
  // The first frame means the touch device is open: only then does the FIFO take a writer.
  if (!waitForFrame()) return false;
  touch_ = std::make_unique<SimTouchWriter>(sim_.root(), screen_);
  return touch_->isOpen();
}

bool GameRun::waitForFrame(int timeoutMs) {
  if (!waitForSimPan(sim_.root(), framesSeen_, timeoutMs)) return false;
  // The count seen so far is recorded, so the next wait needs a newer frame; frames that arrived
  // together are all counted.
  framesSeen_ = simPanCount(sim_.root());
  return true;
}

void GameRun::panelPoint(int vx, int vy, int& x, int& y) const {
  const SimTouchPoint touch = simTouchAtVirtual(vx, vy, virtualWidth_, virtualHeight_, setup_.panel.width,
                                                setup_.panel.height, rotate90_, rotate180_);
  x = touch.x;
  y = touch.y;
}

void GameRun::sendAndWait(const std::string& records, bool expectFrame) {
  // An ASSERT in a void method ends only this method when the write fails.
  ASSERT_TRUE(touch_ && touch_->write(records));
  if (expectFrame)
    ASSERT_TRUE(waitForFrame()) << "no frame after the pen action";
  else
    settle();
}

std::string GameRun::pressRecords(int vx, int vy) const {
  int x, y;
  panelPoint(vx, vy, x, y);
  return simPenDown(screen_, x, y);
}

std::string GameRun::releaseRecords(int vx, int vy) const {
  int x, y;
  panelPoint(vx, vy, x, y);
  // The pen is moved to the point before it is lifted there.
  return simPenMove(screen_, x, y) + simPenUp(screen_, x, y);
}

void GameRun::send(const std::string& records) { ASSERT_TRUE(touch_ && touch_->write(records)); }

void GameRun::press(int vx, int vy) { send(pressRecords(vx, vy)); }

void GameRun::move(int vx, int vy) {
  int x, y;
  panelPoint(vx, vy, x, y);
  send(simPenMove(screen_, x, y));
}

void GameRun::release(int vx, int vy) { send(releaseRecords(vx, vy)); }

void GameRun::tap(int vx, int vy, bool expectFrame) {
  int x, y;
  panelPoint(vx, vy, x, y);
  // Down and up go out in a single write.
  sendAndWait(simPenDown(screen_, x, y) + simPenUp(screen_, x, y), expectFrame);
}

// A fixed 400 ms pause stands in for a frame when none is expected.
void GameRun::settle() { pause(400); }

bool GameRun::running() {
  if (ended_ || pid_ <= 0) return false;
  // Polls without blocking and keeps the status for waitForExit.
  const pid_t done = waitpid(pid_, &status_, WNOHANG);
  if (done == pid_) ended_ = true;
  return !ended_;
}

int GameRun::waitForExit(int timeoutMs) {
  // Polls every 10 ms until the child is reaped or timeoutMs passes.
  for (int waited = 0; running(); waited += 10) {
    if (waited >= timeoutMs) return -1000;
    pause(10);
  }
  if (!ended_) return -1000;
  // The status is read as a signed char, so an exit status of 255 comes back as -1; a timeout or a
  // death by signal gives -1000.
  return WIFEXITED(status_) ? static_cast<signed char>(WEXITSTATUS(status_)) : -1000;
}

::testing::AssertionResult GameRun::matchesGolden(const std::string& name) const {
  SimPage shown;
  if (!page(shown)) return ::testing::AssertionFailure() << "the page on show cannot be read";
  const RgbImage actual = pageToRgb(shown);
  const std::string golden = sourceDir() + "/tests/e2e/golden/" + name + ".png";
  const char* update = std::getenv("INAROW_UPDATE_GOLDEN");
  // Setting the variable to exactly "1" rewrites the golden picture and always succeeds.
  if (update && std::string(update) == "1") {
    writeRgbPng(golden, actual);
    return ::testing::AssertionSuccess();
  }
  RgbImage expected;
  // A golden picture that cannot be read also counts as a mismatch.
  if (readRgbPng(golden, expected) && expected.width == actual.width && expected.height == actual.height &&
      expected.rgb == actual.rgb)
    return ::testing::AssertionSuccess();
  const char* binary = std::getenv("INAROW_BINARY_DIR");
  // The page actually shown is saved as name_err.png in the build directory, or in the current
  // directory when none is set.
  const std::string error = std::string(binary ? binary : ".") + "/" + name + "_err.png";
  writeRgbPng(error, actual);
  return ::testing::AssertionFailure() << "the page on show differs from " << name << ".png; it is in " << error;
}
