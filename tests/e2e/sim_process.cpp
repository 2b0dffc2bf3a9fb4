#include "sim_process.h"

#include "sim_game.h"
#include "sim_root.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The test's environment with the setup's changes.
std::vector<std::string> childEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    bool changed = false;
    for (const std::string& change : changes) changed = changed || nameOf(change) == nameOf(*entry);
    if (!changed) entries.push_back(*entry);
  }
  for (const std::string& change : changes)
    if (change.find('=') != std::string::npos) entries.push_back(change);
  return entries;
}

int shellStatus(int waitStatus) {
  return WIFSIGNALED(waitStatus) ? 128 + WTERMSIG(waitStatus) : WEXITSTATUS(waitStatus);
}

PixelBox widened(double left, double top, double right, double bottom) {
  return {static_cast<int>(std::floor(left)) - 1, static_cast<int>(std::floor(top)) - 1,
          static_cast<int>(std::ceil(right)) + 1, static_cast<int>(std::ceil(bottom)) + 1};
}

bool inside(const PixelBox& box, int x, int y) {
  return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

bool pixelDiffers(const RgbImage& a, const RgbImage& b, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * a.width + x) * 3;
  return std::memcmp(&a.rgb[at], &b.rgb[at], 3) != 0;
}

template <typename Counted>
int countDiffering(const RgbImage& a, const RgbImage& b, Counted counted) {
  if (a.width != b.width || a.height != b.height || a.rgb.empty()) return -1;
  int count = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (counted(x, y) && pixelDiffers(a, b, x, y)) ++count;
  return count;
}

}  // namespace

SimProcess::SimProcess(const SimSetup& setup) {
  files_.write("stdin", setup.input);
  std::vector<std::string> argvTexts = {INAROW_SIM_EXECUTABLE};
  argvTexts.insert(argvTexts.end(), setup.arguments.begin(), setup.arguments.end());
  std::vector<std::string> environmentTexts = childEnvironment(setup.environment);
  std::vector<char*> argv = execPointers(argvTexts);
  std::vector<char*> envp = execPointers(environmentTexts);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, files_.file("stdin").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, files_.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, files_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!setup.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.folder.c_str());
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

SimProcess::~SimProcess() { wait(0); }

bool SimProcess::running() {
  if (pid_ <= 0 || status_ != -1000) return false;
  int waitStatus = 0;
  if (waitpid(pid_, &waitStatus, WNOHANG) != pid_) return true;
  status_ = shellStatus(waitStatus);
  return false;
}

int SimProcess::wait(int timeoutMs) {
  for (int waited = 0; running(); waited += 10) {
    if (waited >= timeoutMs) {
      stop();
      return -1000;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

// Asked first, the simulator stops the game it started; killed, it would leave the game running.
void SimProcess::stop() {
  kill(pid_, SIGTERM);
  for (int waited = 0; waited < 3000 && running(); waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

std::string SimProcess::out() const { return readFileBytes(files_.file("stdout")); }
std::string SimProcess::err() const { return readFileBytes(files_.file("stderr")); }

SimOutcome runSim(const SimSetup& setup) {
  SimProcess sim(setup);
  const int status = sim.wait();
  return {status, sim.out(), sim.err()};
}

SimOutcome runSim(const std::vector<std::string>& arguments, const std::string& input,
                  const std::vector<std::string>& environment) {
  SimSetup setup;
  setup.arguments = arguments;
  setup.input = input;
  setup.environment = environment;
  return runSim(setup);
}

std::string readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool fileExists(const std::string& path) {
  struct stat entry;
  return stat(path.c_str(), &entry) == 0;
}

RgbImage goldenPicture(const std::string& name) {
  return pictureFile(sourceDir() + "/tests/e2e/golden/" + name + ".png");
}

RgbImage pictureFile(const std::string& path) {
  RgbImage image;
  readRgbPng(path, image);
  return image;
}

bool samePicture(const RgbImage& a, const RgbImage& b) {
  return a.width == b.width && a.height == b.height && !a.rgb.empty() && a.rgb == b.rgb;
}

int differingPixels(const RgbImage& a, const RgbImage& b, const PixelBox& box) {
  return countDiffering(a, b, [&](int x, int y) { return inside(box, x, y); });
}

int differingPixelsOutside(const RgbImage& a, const RgbImage& b, const PixelBox& box, const PixelBox& area) {
  return countDiffering(a, b, [&](int x, int y) { return inside(area, x, y) && !inside(box, x, y); });
}

PixelBox cellBox3(int column, int row, int width, int height) {
  const double across = width / 400.0;
  const double down = height / 256.0;
  return widened(124 * column * across, 85 * row * down, 124 * (column + 1) * across, 85 * (row + 1) * down);
}

PixelBox boardBox3(int width, int height) { return widened(0, 0, 372 * width / 400.0, 255 * height / 256.0); }

int viewCoordinate(int virtualCoordinate, int virtualSize, int viewSize) {
  return static_cast<int>((virtualCoordinate + 0.5) * viewSize / virtualSize);
}
