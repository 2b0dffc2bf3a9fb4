// The simulator executable as the tests run it: a child process with its own arguments,
// environment, working folder and standard input, its output kept in files; and the picture
// checks that its frames and screenshots are held to.
#pragma once

#include "child_process.h"
#include "sim_view.h"
#include "simdev/page_png.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>
#include <vector>

struct SimSetup {
  std::vector<std::string> arguments;    // after the program name
  std::vector<std::string> environment;  // "NAME=value" set for the simulator, "NAME" removed
  std::string folder;                    // working folder; the test's own when empty
  std::string input;                     // standard input
};

class SimProcess {
 public:
  explicit SimProcess(const SimSetup& setup);  // starts the simulator
  ~SimProcess();                               // stops it if it still runs
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  pid_t pid() const { return process_.pid(); }
  bool running() { return process_.running(); }
  // The exit status (128 + the signal when a signal ended it), or -1000 when it still runs after
  // timeoutMs; it is stopped then.
  int wait(int timeoutMs = 30000);
  std::string out() const;
  std::string err() const;

 private:
  TempFolder files_;
  ChildProcess process_;
  bool started_ = false;
};

struct SimOutcome {
  int status;
  std::string out;
  std::string err;
};

SimOutcome runSim(const SimSetup& setup);
SimOutcome runSim(const std::vector<std::string>& arguments, const std::string& input = "",
                  const std::vector<std::string>& environment = {});

std::string readFileBytes(const std::string& path);  // empty when missing
bool fileExists(const std::string& path);

RgbImage goldenPicture(const std::string& name);  // tests/e2e/golden/<name>.png, the panel's pixels
// The golden picture as a frame shows it: the panel turned upright for view, at scale.
RgbImage goldenView(const std::string& name, const SimView& view, int scale = 1);
// Whether the frame shows the golden picture; on a difference writes <name>_err.png into the
// build tree and says where. INAROW_UPDATE_GOLDEN=1 rewrites the golden from the frame.
::testing::AssertionResult matchesGolden(const RgbImage& frame, const std::string& name,
                                         const SimView& view = SimView());
RgbImage pictureFile(const std::string& path);  // empty when missing
std::string frameName(int number);              // "frame-0001.png" for 1
// The last frame-NNNN.png of folder and its number; an empty picture and 0 when there is none.
RgbImage lastFrame(const std::string& folder, int* number = nullptr);
bool samePicture(const RgbImage& a, const RgbImage& b);

// A rectangle of picture pixels, right and bottom excluded.
struct PixelBox {
  int left;
  int top;
  int right;
  int bottom;
};

// Pixels that differ between two pictures of one size: inside box, or within area but outside box.
int differingPixels(const RgbImage& a, const RgbImage& b, const PixelBox& box);
int differingPixelsOutside(const RgbImage& a, const RgbImage& b, const PixelBox& box, const PixelBox& area);

// Where a cell of the default 3 x 3 layout (cells of 124 x 85 on the 400 x 256 virtual screen)
// shows on an upright picture of width x height, a pixel wider on each side for the rounding;
// and the whole board likewise.
PixelBox cellBox3(int column, int row, int width, int height);
PixelBox boardBox3(int width, int height);
// The picture pixel at the middle of a virtual-screen point.
int viewCoordinate(int virtualCoordinate, int virtualSize, int viewSize);
