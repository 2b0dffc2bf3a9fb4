// The real inarow executable in a simulation root of its own: a simulated panel and touch
// screen, the default pictures and settings, scripted pen actions at virtual-screen points, and
// the presented page read back and compared with a golden picture.
#pragma once

#include "sim_root.h"
#include "simdev/page_png.h"
#include "simdev/sim_framebuffer.h"
#include "simdev/sim_touch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

struct GameSetup {
  std::vector<std::string> arguments;  // after the program name
  SimPanel panel;
  SimTouchDriver driver = SimTouchDriver::Character;
  int rotate90 = -1;        // "P_ROT90" in properties.txt; -1 leaves it to the panel's default
  bool rotate180 = false;   // "P_ROT180" in properties.txt
  std::string environment;  // contents of environment.txt; none when empty
  bool withFramebuffer = true;
  bool withTouch = true;
  std::vector<std::string> missingPictures;  // default pictures left out of the data directory
};

class GameRun {
 public:
  explicit GameRun(const GameSetup& setup);
  ~GameRun();  // kills the game if it still runs

  // Starts the game and, unless told otherwise, waits for its first frame and connects the pen;
  // false when that fails.
  bool start(bool waitForFirstFrame = true);
  // Waits for the next presented frame after the ones seen so far.
  bool waitForFrame(int timeoutMs = 5000);
  // Pen actions at a point of the virtual screen, turned into panel coordinates the way the
  // game maps them back. Each waits for the frame it causes when expectFrame is set, and
  // otherwise gives the game time for an idle turn.
  void press(int virtualX, int virtualY);
  void move(int virtualX, int virtualY);
  void release(int virtualX, int virtualY);
  void tap(int virtualX, int virtualY, bool expectFrame = true);
  // Records of pen actions, to be sent together: one write reaches the game as one burst.
  std::string pressRecords(int virtualX, int virtualY) const;
  std::string releaseRecords(int virtualX, int virtualY) const;  // moves there, then lifts
  void send(const std::string& records);
  void settle();  // long enough for the game to work off what was sent and sleep once
  // Waits for the game to end; its exit status, or -1000 after the timeout.
  int waitForExit(int timeoutMs = 5000);
  bool running();

  std::string log() const { return sim_.log(); }
  const SimRoot& sim() const { return sim_; }
  bool page(SimPage& page) const { return readSimPage(sim_.root(), page); }
  // Compares the page on show with tests/e2e/golden/<name>.png; on a difference writes
  // <name>_err.png into the build tree and says where. INAROW_UPDATE_GOLDEN=1 rewrites the golden.
  ::testing::AssertionResult matchesGolden(const std::string& name) const;

  // The panel point that the game's tap mapping takes to this virtual point.
  void panelPoint(int virtualX, int virtualY, int& x, int& y) const;

 private:
  void sendAndWait(const std::string& records, bool expectFrame);

  GameSetup setup_;
  SimRoot sim_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
  uint32_t framesSeen_ = 0;
  std::unique_ptr<SimTouchWriter> touch_;
  SimTouchScreen screen_;
  bool rotate90_ = false;
  bool rotate180_ = false;
  int virtualWidth_ = 400;
  int virtualHeight_ = 256;
};
