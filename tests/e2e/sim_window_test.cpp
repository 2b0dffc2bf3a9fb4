// The simulator's window on a virtual X server: real mouse and key events from xdotool, a game
// played to a win, screenshots, a rotated panel, and closing the window. Skipped where Xvfb or
// xdotool is not installed.
#include "sim_process.h"

#include "sim_root.h"
#include "simdev/sim_framebuffer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <X11/Xlib.h>

extern char** environ;

namespace {

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The name of the one entry of folder; empty when there is none or more than one.
std::string onlyEntry(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* listing = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(listing))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(listing);
  }
  return names.size() == 1 ? names[0] : "";
}

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= folders.size();) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    if (access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// An X server of its own on a free display, which it picks and reports through a pipe.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int ends[2];
    if (pipe(ends) != 0) return;
    const std::string fd = std::to_string(ends[1]);
    // -noreset: a server that resets when its last client leaves refuses the next one meanwhile.
    const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                          "1280x1024x24", "-nolisten",  "tcp",      "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    report_ = ends[0];
    // The number comes in more than one write, and the server dies if the pipe closes between.
    std::string number;
    pollfd ready = {report_, POLLIN, 0};
    char byte = 0;
    while (pid_ > 0 && number.find('\n') == std::string::npos && poll(&ready, 1, 10000) == 1 &&
           read(report_, &byte, 1) == 1)
      number += byte;
    if (number.find('\n') != std::string::npos) name_ = ":" + std::to_string(std::atoi(number.c_str()));
  }

  ~VirtualDisplay() {
    close(report_);
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

  const std::string& name() const { return name_; }  // empty when the server did not start

 private:
  pid_t pid_ = -1;
  int report_ = -1;  // the pipe the server reports its display number through
  std::string name_;
};

class SimWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
    display_ = std::make_unique<VirtualDisplay>();
    ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
  }

  // With keptRoot false the simulator makes a temporary root in the test's tmp folder.
  void startSim(std::vector<std::string> arguments, bool keptRoot = true) {
    SimSetup setup;
    if (keptRoot) setup.arguments = {"--root", root()};
    setup.arguments.insert(setup.arguments.end(), {"--pictures", folder_.file("pictures")});
    setup.arguments.insert(setup.arguments.end(), arguments.begin(), arguments.end());
    mkdir(folder_.file("tmp").c_str(), 0755);
    setup.environment = {"DISPLAY=" + display_->name(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                         "TMPDIR=" + folder_.file("tmp")};
    setup.folder = folder_.path();
    sim_ = std::make_unique<SimProcess>(setup);
    for (int waited = 0; window_.empty() && waited < 15000; waited += 100) {
      window_ = xdotool("search --onlyvisible --name '^inarow-sim'");
      if (window_.find('\n') != std::string::npos) window_.resize(window_.find('\n'));
      if (window_.empty()) pause(100);
    }
    ASSERT_FALSE(window_.empty()) << "no window; the simulator said: " << sim_->err();
    if (!keptRoot) root_ = folder_.file("tmp/" + onlyEntry(folder_.file("tmp")));
    ASSERT_TRUE(waitForSimPan(root(), 0, 10000)) << "no first frame";
    pans_ = simPanCount(root());
  }

  std::string root() const { return root_.empty() ? folder_.file("root") : root_; }

  std::string xdotool(const std::string& arguments) const {
    // Bounded: --sync waits for the X server's answer, which a broken server never gives.
    const std::string command = "DISPLAY=" + display_->name() + " timeout 10 xdotool " + arguments + " 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
      pclose(pipe);
    }
    return output;
  }

  int windowSize(const char* side) const {
    const std::string geometry = xdotool("getwindowgeometry --shell " + window_);
    const size_t at = geometry.find(std::string(side) + "=");
    return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + std::string(side).size() + 1);
  }

  // The window pixel in the middle of a virtual-screen point, for a window showing a view of
  // viewWidth x viewHeight at scale from (left, top) on.
  std::string windowPoint(int virtualX, int virtualY) const {
    return std::to_string(left_ + viewCoordinate(virtualX, 400, viewWidth_) * scale_ + scale_ / 2) + " " +
           std::to_string(top_ + viewCoordinate(virtualY, 256, viewHeight_) * scale_ + scale_ / 2);
  }

  std::string title() const {
    std::string name = xdotool("getwindowname " + window_);
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
  }

  bool titleBecomes(const std::string& expected) const {
    for (int waited = 0; waited < 3000; waited += 50) {
      if (title() == expected) return true;
      pause(50);
    }
    return false;
  }

  // Pen down and, a moment later, up: the game shows the preview, then the mark.
  void slowClick(int virtualX, int virtualY) {
    xdotool("mousemove --window " + window_ + " " + windowPoint(virtualX, virtualY) +
            " mousedown 1 sleep 0.3 mouseup 1");
  }

  void awaitFrame() {
    ASSERT_TRUE(waitForSimPan(root(), pans_, 5000)) << "no frame after the mouse";
    pans_ = simPanCount(root());
  }

  void click(int virtualX, int virtualY) {
    xdotool("mousemove --window " + window_ + " " + windowPoint(virtualX, virtualY) + " mousedown 1 mouseup 1");
  }

  void drag(int fromX, int fromY, int toX, int toY) {
    xdotool("mousemove --window " + window_ + " " + windowPoint(fromX, fromY) + " mousedown 1 mousemove --window " +
            window_ + " " + windowPoint(toX, toY) + " mouseup 1");
  }

  // Presses the key and returns the screenshot it saved.
  RgbImage screenshot(const char* key, int number) {
    xdotool("windowfocus --sync " + window_ + " key " + key);
    char name[64];
    std::snprintf(name, sizeof name, "inarow-screenshot-%03d.png", number);
    const std::string path = folder_.file("pictures/" + std::string(name));
    for (int waited = 0; !fileExists(path) && waited < 5000; waited += 50) pause(50);
    pause(100);  // written whole by then
    return pictureFile(path);
  }

  TempFolder folder_;
  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<SimProcess> sim_;
  std::string window_;
  std::string root_;  // a temporary root; the kept one when empty
  uint32_t pans_ = 0;
  int scale_ = 1;
  int left_ = 0;
  int top_ = 0;
  int viewWidth_ = 480;
  int viewHeight_ = 272;
};

int centreX3(int column) { return 61 + 124 * column; }
int centreY3(int row) { return 42 + 85 * row; }
constexpr int exitX = 387;
constexpr int exitY = 243;

TEST_F(SimWindowTest, MouseWinsAGameAndTheKeysSaveIt) {
  startSim({"3", "3", "3", "0"});
  // The largest whole factor that fits 1280 x 1024.
  scale_ = 2;
  EXPECT_EQ(windowSize("WIDTH"), 960);
  EXPECT_EQ(windowSize("HEIGHT"), 544);

  xdotool("windowfocus --sync " + window_ + " key g");  // an animation of the game from here
  click(centreX3(0), centreY3(0));                      // X
  awaitFrame();
  click(centreX3(1), centreY3(0));  // O
  awaitFrame();
  click(centreX3(1), centreY3(1));  // X
  awaitFrame();
  click(centreX3(2), centreY3(0));  // O
  awaitFrame();
  drag(centreX3(0), centreY3(2), centreX3(2), centreY3(2));  // X, lifted on the winning cell
  for (int waited = 0; waited < 5000; waited += 50) {
    SimPage page;
    if (readSimPage(root(), page) && samePicture(pageToRgb(page), goldenPicture("won_3x3"))) break;
    pause(50);
  }

  EXPECT_TRUE(samePicture(screenshot("s", 1), goldenPicture("won_3x3")));
  EXPECT_TRUE(samePicture(screenshot("F12", 2), goldenPicture("won_3x3")));
  EXPECT_TRUE(samePicture(screenshot("shift+s", 3), goldenView("won_3x3", SimView(), 2)));  // the window's scale
  xdotool("windowfocus --sync " + window_ + " key g");
  click(exitX, exitY);
  EXPECT_EQ(sim_->wait(10000), 0) << sim_->err();
  const std::string pictures = folder_.file("pictures/");
  EXPECT_NE(sim_->out().find("screenshot saved to " + pictures + "inarow-screenshot-001.png"), std::string::npos)
      << sim_->out();
  EXPECT_NE(sim_->out().find("animation saved to " + pictures + "inarow-animation-001.gif"), std::string::npos)
      << sim_->out();
  EXPECT_EQ(readFileBytes(pictures + "inarow-animation-001.gif").substr(0, 6), "GIF89a");
}

// A portrait panel held a quarter turn and upside down, on the event driver: the window shows
// the game upright and a click lands on the cell under the mouse.
TEST_F(SimWindowTest, RotatedPanelStandsUprightUnderTheMouse) {
  startSim({"--panel", "240x320", "--rot90", "1", "--rot180", "1", "--driver", "event", "--scale", "2"});
  scale_ = 2;
  viewWidth_ = 320;
  viewHeight_ = 240;
  EXPECT_EQ(windowSize("WIDTH"), 640);
  EXPECT_EQ(windowSize("HEIGHT"), 480);

  const RgbImage before = screenshot("s", 1);
  click(centreX3(2), centreY3(0));
  awaitFrame();
  const RgbImage after = screenshot("s", 2);
  ASSERT_EQ(after.width, viewWidth_);
  const PixelBox cell = cellBox3(2, 0, viewWidth_, viewHeight_);
  EXPECT_GT(differingPixels(before, after, cell), 0);
  EXPECT_EQ(differingPixelsOutside(before, after, cell, boardBox3(viewWidth_, viewHeight_)), 0);
  click(exitX, exitY);
  EXPECT_EQ(sim_->wait(10000), 0) << sim_->err();
}

// A window made larger keeps the largest whole scale that it holds, centred, and the mouse
// still lands on the cell under it.
TEST_F(SimWindowTest, ResizedWindowKeepsAWholeScaleCentred) {
  startSim({"--scale", "1", "3", "3", "3", "0"});
  EXPECT_EQ(windowSize("WIDTH"), 480);
  xdotool("windowsize --sync " + window_ + " 1000 700");
  ASSERT_EQ(windowSize("WIDTH"), 1000);
  scale_ = 2;  // 960 x 544 in 1000 x 700
  left_ = 20;
  top_ = 78;
  pause(300);  // for the simulator to take the new size
  const RgbImage before = screenshot("s", 1);
  click(centreX3(2), centreY3(2));
  awaitFrame();
  const RgbImage after = screenshot("s", 2);
  const PixelBox cell = cellBox3(2, 2, viewWidth_, viewHeight_);
  EXPECT_GT(differingPixels(before, after, cell), 0);
  EXPECT_EQ(differingPixelsOutside(before, after, cell, boardBox3(viewWidth_, viewHeight_)), 0);
}

TEST_F(SimWindowTest, ScaleLargerThanTheScreenIsLowered) {
  startSim({"--scale", "3"});
  EXPECT_EQ(windowSize("WIDTH"), 960);
  EXPECT_EQ(windowSize("HEIGHT"), 544);
  EXPECT_NE(sim_->out().find("--scale 3 makes a 1440 x 816 window, larger than the screen's 1280 x 1024: using "
                             "scale 2"),
            std::string::npos)
      << sim_->out();
}

// What a script writer needs: the board arguments, and the virtual point under the mouse.
TEST_F(SimWindowTest, TitleShowsTheBoardAndThePointUnderTheMouse) {
  startSim({"--scale", "1", "7", "6", "4", "1"});
  const std::string board = "inarow-sim 7 6 4 1 - 480x272 panel";
  xdotool("mousemove --window " + window_ + " " + windowPoint(185, 127));
  EXPECT_TRUE(titleBecomes(board + " - virtual 185, 127")) << title();
  xdotool("mousemove 0 0");  // off the window, which is centred on the screen
  EXPECT_TRUE(titleBecomes(board)) << title();
}

// A session played with the mouse and recorded replays headless to the same frames.
TEST_F(SimWindowTest, RecordedSessionReplaysToTheSameFrames) {
  const std::string recording = folder_.file("session.txt");
  startSim({"--scale", "1", "--record", recording, "--frames", folder_.file("window"), "3", "3", "3", "0"});
  slowClick(centreX3(1), centreY3(1));  // X
  pause(400);
  xdotool("mousemove --window " + window_ + " " + windowPoint(centreX3(0), centreY3(2)) +
          " mousedown 1 sleep 0.4 mousemove --window " + window_ + " " + windowPoint(centreX3(0), centreY3(0)) +
          " sleep 0.4 mouseup 1");  // O, dragged from the bottom left to the top left
  pause(400);
  slowClick(centreX3(2), centreY3(2));  // X
  pause(400);
  slowClick(exitX, exitY);
  ASSERT_EQ(sim_->wait(10000), 0) << sim_->err();
  const std::string script = readFileBytes(recording);
  EXPECT_NE(script.find("coords panel\n"), std::string::npos) << script;
  EXPECT_NE(script.find("\noptions --panel 480x272 --depth 16 --driver ts --rot90 0 --rot180 0 -- 3 3 3 0\n"),
            std::string::npos)
      << script;
  EXPECT_EQ(script.substr(script.size() - 5), "exit\n") << script;

  const SimOutcome replay =
      runSim({"--headless", "--script", recording, "--frames", folder_.file("replay"), "3", "3", "3", "0"});
  ASSERT_EQ(replay.status, 0) << replay.err << script;
  int windowFrames = 0;
  int replayFrames = 0;
  lastFrame(folder_.file("window"), &windowFrames);
  lastFrame(folder_.file("replay"), &replayFrames);
  EXPECT_GE(windowFrames, 7);
  ASSERT_EQ(replayFrames, windowFrames) << script;
  for (int number = 1; number <= windowFrames; ++number)
    EXPECT_TRUE(samePicture(pictureFile(folder_.file("window/" + frameName(number))),
                            pictureFile(folder_.file("replay/" + frameName(number)))))
        << frameName(number) << "\n"
        << script;
}

// The game the simulator started (among its children is the watch that cleans up after it).
pid_t gameOf(pid_t simulator) {
  std::istringstream children(
      readFileBytes("/proc/" + std::to_string(simulator) + "/task/" + std::to_string(simulator) + "/children"));
  for (long child; children >> child;) {
    char target[4096];
    const std::string exe = "/proc/" + std::to_string(child) + "/exe";
    const ssize_t length = readlink(exe.c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target, static_cast<size_t>(length)) == INAROW_GAME_EXECUTABLE)
      return static_cast<pid_t>(child);
  }
  return 0;
}

bool processRuns(pid_t pid) {
  const std::string stat = readFileBytes("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// What a window manager sends when the person closes the window.
void askToClose(const std::string& display, const std::string& window) {
  Display* connection = XOpenDisplay(display.c_str());
  ASSERT_NE(connection, nullptr);
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = std::stoul(window);
  event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(connection, event.xclient.window, False, NoEventMask, &event);
  XCloseDisplay(connection);
}

// The close button, Esc, Q and Ctrl+Q, all listed when the window opens.
class SimWindowClose : public SimWindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SimWindowClose, StopsTheGameAndEndsWithZero) {
  startSim({"7", "6", "4", "1"});
  EXPECT_NE(sim_->out().find("Esc, Q or Ctrl+Q closes the window"), std::string::npos) << sim_->out();
  const pid_t game = gameOf(sim_->pid());
  ASSERT_GT(game, 0);
  if (std::string(GetParam()) == "button")
    askToClose(display_->name(), window_);
  else
    xdotool("windowfocus --sync " + window_ + " key " + GetParam());
  EXPECT_EQ(sim_->wait(10000), 0) << sim_->err();
  EXPECT_EQ(kill(game, 0), -1) << "the game still runs";
  EXPECT_EQ(errno, ESRCH);
}

INSTANTIATE_TEST_SUITE_P(Ways, SimWindowClose, ::testing::Values("button", "Escape", "q", "ctrl+q"));

// A lost display ends the simulator from inside the X library; the game and the temporary root
// go all the same, and the end is no success.
TEST_F(SimWindowTest, LostDisplayLeavesNoGameAndNoTemporaryRoot) {
  startSim({"3", "3", "3", "0"}, false);
  const pid_t game = gameOf(sim_->pid());
  ASSERT_GT(game, 0);
  ASSERT_FALSE(onlyEntry(folder_.file("tmp")).empty());
  Display* connection = XOpenDisplay(display_->name().c_str());
  ASSERT_NE(connection, nullptr);
  XKillClient(connection, std::stoul(window_));
  XCloseDisplay(connection);
  const int status = sim_->wait(10000);
  EXPECT_NE(status, 0);
  EXPECT_NE(status, -1000) << "the simulator still runs";
  for (int waited = 0; waited < 5000 && (processRuns(game) || !onlyEntry(folder_.file("tmp")).empty()); waited += 50)
    pause(50);
  EXPECT_FALSE(processRuns(game)) << "the game still runs";
  EXPECT_EQ(onlyEntry(folder_.file("tmp")), "") << "the temporary root is still there";
}

// R starts the game again with the root's settings as they are now: here a background edited to
// have no red.
TEST_F(SimWindowTest, RestartKeyTakesTheEditedSettings) {
  startSim({"--scale", "1", "3", "3", "3", "0"});
  const pid_t first = gameOf(sim_->pid());
  SimPage page;
  ASSERT_TRUE(readSimPage(root(), page));
  int x = 0;  // a pixel of the background
  while (x < page.width && !(page.colourAt(x, 1).red == 240 && page.colourAt(x, 1).blue == 240)) ++x;
  ASSERT_LT(x, page.width);
  std::ofstream(root() + "/mnt/sdcard/Tarnok/environment.txt", std::ios::app) << "E_BG.r: 0\n";
  xdotool("windowfocus --sync " + window_ + " key r");
  bool redrawn = false;
  for (int waited = 0; waited < 5000 && !redrawn; waited += 50) {
    pause(50);
    redrawn = simPanCount(root()) > 0 && readSimPage(root(), page) && page.colourAt(x, 1).red == 0 &&
              page.colourAt(x, 1).blue == 240;
  }
  EXPECT_TRUE(redrawn) << sim_->out() << sim_->err();
  EXPECT_FALSE(processRuns(first)) << "the first game still runs";
  EXPECT_NE(sim_->out().find("the game starts again"), std::string::npos) << sim_->out();
  click(exitX, exitY);
  EXPECT_EQ(sim_->wait(10000), 0) << sim_->err();
}

// However small the window is made, it keeps the whole panel at scale 1, exit picture included.
TEST_F(SimWindowTest, WindowKeepsItsMinimumSize) {
  startSim({"--scale", "2", "3", "3", "3", "0"});
  xdotool("windowsize --sync " + window_ + " 300 200");
  int width = 0;
  int height = 0;
  for (int waited = 0; waited < 3000 && (width < 480 || height < 272); waited += 50) {
    pause(50);
    width = windowSize("WIDTH");
    height = windowSize("HEIGHT");
  }
  EXPECT_GE(width, 480);
  EXPECT_GE(height, 272);
  click(exitX, exitY);
  EXPECT_EQ(sim_->wait(10000), 0) << sim_->err();
}

}  // namespace
