#include "sim_window.h"

#include "display/framebuffer.h"
#include "sim_folders.h"
#include "sim_log.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int largestAutomaticScale = 16;

// When no display can be reached, SDL settles for a driver that shows nothing, unless the user
// asked for that driver by name.
bool showsNothing(const char* driver) {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
         !(asked && SDL_strcmp(asked, driver) == 0);
}

// The first PREFIX-NNN.EXTENSION of folder that does not exist yet, made when missing; empty when
// the folder cannot be made.
std::string freeName(const std::string& folder, const char* prefix, const char* extension) {
  if (!makeFolders(folder)) return "";
  char name[64];
  for (int number = 1;; ++number) {
    std::snprintf(name, sizeof name, "/%s-%03d.%s", prefix, number, extension);
    struct stat entry;
    if (lstat((folder + name).c_str(), &entry) != 0) return folder + name;
  }
}

void say(const std::string& message) {
  std::printf("inarow-sim: %s\n", printable(message).c_str());
  std::fflush(stdout);
}

void complain(const std::string& message) { std::fprintf(stderr, "inarow-sim: %s\n", printable(message).c_str()); }

// The largest whole factor at which the view fits width x height, at least 1.
int fittingScale(const SimView& view, int width, int height) {
  return std::clamp(std::min(width / view.width(), height / view.height()), 1, largestAutomaticScale);
}

// The scale to open with: the asked one, or the largest that fits the screen when none was asked
// or the asked one does not fit.
int openingScale(const SimView& view, int asked) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return asked > 0 ? asked : 1;
  const int fitting = fittingScale(view, usable.w, usable.h);
  if (asked == 0) return fitting;
  if (view.width() * asked <= usable.w && view.height() * asked <= usable.h) return asked;
  std::printf("inarow-sim: --scale %d makes a %d x %d window, larger than the screen's %d x %d: using scale %d\n",
              asked, view.width() * asked, view.height() * asked, usable.w, usable.h, fitting);
  std::fflush(stdout);
  return fitting;
}

}  // namespace

ViewPoint virtualAtView(const SimView& view, int x, int y) {
  return {scalePixelCentre(x, view.virtualWidth, view.width()), scalePixelCentre(y, view.virtualHeight, view.height())};
}

std::string defaultPicturesFolder() {
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/Pictures/inarow-sim";
}

SimWindow::~SimWindow() {
  if (animation_.isOpen()) toggleAnimation();
  if (window_) SDL_DestroyWindow(window_);
  // No SDL_Quit: it unloads the X11 and D-Bus libraries that SDL loaded, which keep allocations
  // until the process ends, and the sanitizer builds' leak check could then no longer tell them
  // from ours. The process ends right after the window.
}

bool SimWindow::open(const SimView& view, int scale, const std::string& boardArguments, std::string& error) {
  view_ = view;
  // The simulator handles Ctrl-C itself, stopping the game before it ends.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Without a display named, SDL's drivers would only complain (Wayland's about XDG_RUNTIME_DIR).
  const bool driverAsked = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
  const bool hasX = SDL_getenv("DISPLAY") && *SDL_getenv("DISPLAY");
  const bool hasWayland = SDL_getenv("WAYLAND_DISPLAY") && *SDL_getenv("WAYLAND_DISPLAY");
  if (!driverAsked && !hasX && !hasWayland) {
    error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  if (!driverAsked && !hasWayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // The window's surface in plain memory: with the accelerated one SDL destroys the window it
  // just made and opens another for OpenGL, which flashes and leaves a stale window id behind.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || showsNothing(driver)) {
    error = std::string("SDL found no display, only its \"") + (driver ? driver : "") + "\" video driver";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  scale_ = openingScale(view, scale);
  title_ = "inarow-sim " + (boardArguments.empty() ? std::string("(3 3 3 0)") : boardArguments) + " - " +
           std::to_string(view.panelWidth) + "x" + std::to_string(view.panelHeight) + " panel";
  window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, view.width() * scale_,
                             view.height() * scale_, SDL_WINDOW_RESIZABLE);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, view.width(), view.height());
  present();
  return true;
}

void SimWindow::show(const SimPage& page) {
  page_ = page;
  picture_ = viewImage(view_, page_, scale_);
  if (animation_.isOpen()) animation_.add(viewImage(view_, page_, 1), GifAnimation::Clock::now());
  present();
}

void SimWindow::changeView(const SimView& view) {
  const bool turned = view.width() != view_.width() || view.height() != view_.height();
  view_ = view;
  page_ = SimPage();
  picture_ = RgbImage();
  SDL_SetWindowMinimumSize(window_, view.width(), view.height());
  if (turned) SDL_SetWindowSize(window_, view.width() * scale_, view.height() * scale_);
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  fitTo(width, height);
}

bool SimWindow::takeRestart() {
  const bool asked = restart_;
  restart_ = false;
  return asked;
}

void SimWindow::fitTo(int width, int height) {
  // Window managers may ignore the minimum size; the whole panel at scale 1 always shows.
  if (width < view_.width() || height < view_.height()) {
    width = std::max(width, view_.width());
    height = std::max(height, view_.height());
    SDL_SetWindowSize(window_, width, height);
  }
  const int scale = fittingScale(view_, width, height);
  left_ = std::max(0, (width - view_.width() * scale) / 2);
  top_ = std::max(0, (height - view_.height() * scale) / 2);
  if (scale != scale_) {
    scale_ = scale;
    if (!page_.pixels.empty()) picture_ = viewImage(view_, page_, scale_);
  }
  present();
}

void SimWindow::present() {
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target) return;
  SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  if (!picture_.rgb.empty()) {
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(picture_.rgb.data(), picture_.width, picture_.height, 24,
                                                             picture_.width * 3, SDL_PIXELFORMAT_RGB24);
    if (source) {
      SDL_Rect at = {left_, top_, picture_.width, picture_.height};
      SDL_BlitSurface(source, nullptr, target, &at);
      SDL_FreeSurface(source);
    }
  }
  SDL_UpdateWindowSurface(window_);
}

// The view pixel under window point (x, y); outside the picture false, unless clamp brings it to
// the nearest edge (the mouse stays captured while a button is held, beyond the window too).
bool SimWindow::viewAtWindow(int x, int y, bool clamp, ViewPoint& point) const {
  const int viewX = (x - left_) / scale_ - (x < left_ ? 1 : 0);
  const int viewY = (y - top_) / scale_ - (y < top_ ? 1 : 0);
  point = {std::clamp(viewX, 0, view_.width() - 1), std::clamp(viewY, 0, view_.height() - 1)};
  return clamp || (point.x == viewX && point.y == viewY);
}

void SimWindow::sendPen(const PenAction& pen, ScriptStep step, int x, int y) {
  ViewPoint view;
  viewAtWindow(x, y, true, view);
  if (step == ScriptStep::Move && view.x == lastView_.x && view.y == lastView_.y) return;
  lastView_ = view;
  pen(step, touchAtView(view_, view.x, view.y), view);
}

void SimWindow::showPosition(int x, int y) {
  ViewPoint view;
  ViewPoint point = {-1, -1};
  if (viewAtWindow(x, y, false, view)) point = virtualAtView(view_, view.x, view.y);
  if (point.x == titlePoint_.x && point.y == titlePoint_.y) return;
  titlePoint_ = point;
  std::string title = title_;
  if (point.x >= 0) title += " - virtual " + std::to_string(point.x) + ", " + std::to_string(point.y);
  SDL_SetWindowTitle(window_, title.c_str());
}

void SimWindow::saveScreenshot(int scale) const {
  if (page_.pixels.empty()) {
    complain("no screenshot: the game has not shown a frame yet");
    return;
  }
  const std::string name = freeName(picturesFolder_, "inarow-screenshot", "png");
  if (name.empty())
    complain("cannot make the folder " + picturesFolder_ + " for screenshots: " + std::strerror(errno));
  else if (writeRgbPng(name, viewImage(view_, page_, scale)))
    say("screenshot saved to " + name);
  else
    complain("cannot write the screenshot " + name + ": " + std::strerror(errno));
}

// The animation starts with the frame on show and takes every flip until G is pressed again.
void SimWindow::toggleAnimation() {
  std::string error;
  if (animation_.isOpen()) {
    if (animation_.finish(GifAnimation::Clock::now(), error))
      say("animation saved to " + animationPath_);
    else
      complain(error);
    return;
  }
  animationPath_ = freeName(picturesFolder_, "inarow-animation", "gif");
  if (animationPath_.empty()) {
    complain("cannot make the folder " + picturesFolder_ + " for animations: " + std::strerror(errno));
    return;
  }
  if (!animation_.open(animationPath_, error)) {
    complain(error);
    return;
  }
  say("recording an animation to " + animationPath_ + "; G again ends it");
  if (!page_.pixels.empty()) animation_.add(viewImage(view_, page_, 1), GifAnimation::Clock::now());
}

bool SimWindow::handleKey(int key, unsigned modifiers) {
  if (key == SDLK_ESCAPE || key == SDLK_q) return false;  // Q with or without Ctrl
  // With Shift at the window's scale, without it at the panel's own size.
  if ((key == SDLK_s && !(modifiers & KMOD_CTRL)) || key == SDLK_F12)
    saveScreenshot(modifiers & KMOD_SHIFT ? scale_ : 1);
  if (key == SDLK_g && !(modifiers & KMOD_CTRL)) toggleAnimation();
  if (key == SDLK_r && !(modifiers & KMOD_CTRL)) restart_ = true;
  return true;
}

bool SimWindow::pump(const PenAction& pen, bool penEnabled) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: return false;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) fitTo(event.window.data1, event.window.data2);
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) present();
        if (event.window.event == SDL_WINDOWEVENT_LEAVE) showPosition(-1, -1);
        break;
      case SDL_KEYDOWN:
        if (!event.key.repeat && !handleKey(event.key.keysym.sym, event.key.keysym.mod)) return false;
        break;
      case SDL_MOUSEBUTTONDOWN: {
        ViewPoint view;
        if (event.button.button != SDL_BUTTON_LEFT || !penEnabled || penDown_ ||
            !viewAtWindow(event.button.x, event.button.y, false, view))
          break;
        penDown_ = true;
        sendPen(pen, ScriptStep::Press, event.button.x, event.button.y);
        break;
      }
      case SDL_MOUSEMOTION:
        showPosition(event.motion.x, event.motion.y);
        if (penDown_) sendPen(pen, ScriptStep::Move, event.motion.x, event.motion.y);
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT || !penDown_) break;
        sendPen(pen, ScriptStep::Release, event.button.x, event.button.y);
        penDown_ = false;
        break;
      default: break;
    }
  }
  return true;
}
