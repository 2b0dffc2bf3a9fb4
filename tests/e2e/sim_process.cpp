/*
 * Runs the simulator as a child process whose standard input, output and errors go through files
 * in a temporary folder, and holds its pictures to golden ones. SimProcess writes the input file
 * before starting the child; wait and the destructor stop it, and out and err read the files
 * afterwards. runSim does all of this in one call. The golden checks use turned to map between a
 * view's picture and the panel's pixels, and the pixel counts compare pictures of one size inside
 * or around boxes scaled from the 400 x 256 virtual screen.
 */
#include "sim_process.h"

#include "sim_root.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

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
  // -1 marks pictures of different sizes or an empty first picture, so a caller can tell it from
  // zero differences.
  if (a.width != b.width || a.height != b.height || a.rgb.empty()) return -1;
  int count = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (counted(x, y) && pixelDiffers(a, b, x, y)) ++count;
  return count;
}

}  // namespace

SimProcess::SimProcess(const SimSetup& setup) {
  // The input is written before the child starts, so its standard input is complete when opened.
  files_.write("stdin", setup.input);
  ChildSpec spec;
  spec.program = INAROW_SIM_EXECUTABLE;
  spec.arguments = setup.arguments;
  spec.environment = setup.environment;
  spec.folder = setup.folder;
  spec.input = files_.file("stdin");
  spec.output = files_.file("stdout");
  spec.errors = files_.file("stderr");
  std::string error;
  // A failed start only leaves started_ false; the error text is dropped.
  started_ = process_.start(spec, error);
}

// Asked first, the simulator stops the game it started; killed, it would leave the game running.
SimProcess::~SimProcess() { process_.stop(3000); }

int SimProcess::wait(int timeoutMs) {
  // -1000 for a child never started, the same value as a timeout.
  if (!started_) return -1000;
  if (process_.awaitEnd(timeoutMs)) return process_.status();
  // A child past its timeout is stopped before returning.
  process_.stop(3000);
  return -1000;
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

namespace {

// The picture as view shows the panel, at scale; or, with toPanel, a view picture back as the
// panel's pixels.
RgbImage turned(const RgbImage& picture, const SimView& view, int scale, bool toPanel) {
  RgbImage out;
  out.width = toPanel ? view.panelWidth : view.width() * scale;
  out.height = toPanel ? view.panelHeight : view.height() * scale;
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  // A picture of the wrong size gives an empty picture, which samePicture never counts as a match.
  if (picture.width != (toPanel ? view.width() : view.panelWidth) ||
      picture.height != (toPanel ? view.height() : view.panelHeight))
    return RgbImage();
  for (int y = 0; y < view.height() * scale; ++y)
    for (int x = 0; x < view.width() * scale; ++x) {
      // Integer division maps each scaled pixel back to one view pixel; with scale 2, pixels 0 and
      // 1 of a row both read view pixel 0.
      const ViewPoint panel = panelAtView(view, x / scale, y / scale);
      const size_t atView = (static_cast<size_t>(y) * view.width() * scale + x) * 3;
      const size_t atPanel = (static_cast<size_t>(panel.y) * view.panelWidth + panel.x) * 3;
      if (toPanel)
        std::memcpy(&out.rgb[atPanel], &picture.rgb[atView], 3);
      else
        std::memcpy(&out.rgb[atView], &picture.rgb[atPanel], 3);
    }
  return out;
}

}  // namespace

RgbImage goldenView(const std::string& name, const SimView& view, int scale) {
  return turned(goldenPicture(name), view, scale, false);
}

::testing::AssertionResult matchesGolden(const RgbImage& frame, const std::string& name, const SimView& view) {
  const char* update = std::getenv("INAROW_UPDATE_GOLDEN");
  // Only the exact value "1" rewrites; the frame is turned back to panel pixels at scale 1, so
  // goldens stay in panel layout.
  if (update && std::string(update) == "1") {
    writeRgbPng(sourceDir() + "/tests/e2e/golden/" + name + ".png", turned(frame, view, 1, true));
    return ::testing::AssertionSuccess();
  }
  if (samePicture(frame, goldenView(name, view))) return ::testing::AssertionSuccess();
  const char* binary = std::getenv("INAROW_BINARY_DIR");
  // The differing frame goes to INAROW_BINARY_DIR, or the working folder when unset.
  const std::string error = std::string(binary ? binary : ".") + "/" + name + "_err.png";
  writeRgbPng(error, frame);
  return ::testing::AssertionFailure() << "the frame differs from " << name << ".png; it is in " << error;
}

std::string frameName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%04d.png", number);
  return name;
}

RgbImage lastFrame(const std::string& folder, int* number) {
  int last = 0;
  while (fileExists(folder + "/" + frameName(last + 1))) ++last;
  if (number) *number = last;
  return last > 0 ? pictureFile(folder + "/" + frameName(last)) : RgbImage();
}

RgbImage pictureFile(const std::string& path) {
  RgbImage image;
  readRgbPng(path, image);
  return image;
}

bool samePicture(const RgbImage& a, const RgbImage& b) {
  // Two empty pictures never count as the same.
  return a.width == b.width && a.height == b.height && !a.rgb.empty() && a.rgb == b.rgb;
}

int differingPixels(const RgbImage& a, const RgbImage& b, const PixelBox& box) {
  return countDiffering(a, b, [&](int x, int y) { return inside(box, x, y); });
}

int differingPixelsOutside(const RgbImage& a, const RgbImage& b, const PixelBox& box, const PixelBox& area) {
  return countDiffering(a, b, [&](int x, int y) { return inside(area, x, y) && !inside(box, x, y); });
}

PixelBox cellBox3(int column, int row, int width, int height) {
  // On an 800 x 512 picture cell (1, 0) spans 248 to 496 across, widened to 247 and 497, and 0 to
  // 170 down, widened to -1 and 171.
  const double across = width / 400.0;
  const double down = height / 256.0;
  return widened(124 * column * across, 85 * row * down, 124 * (column + 1) * across, 85 * (row + 1) * down);
}

// 372 is three 124-wide cells and 255 three 85-high rows.
PixelBox boardBox3(int width, int height) { return widened(0, 0, 372 * width / 400.0, 255 * height / 256.0); }

int viewCoordinate(int virtualCoordinate, int virtualSize, int viewSize) {
  // Half a virtual pixel is added so the result is the centre's pixel: 10 of 400 on 800 gives 21.
  return static_cast<int>((virtualCoordinate + 0.5) * viewSize / virtualSize);
}
