#include "sim_window.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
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

std::string currentFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : ".";
}

// The first inarow-screenshot-NNN.png of the current folder that does not exist yet.
std::string freeScreenshotName() {
  char name[64];
  for (int number = 1;; ++number) {
    std::snprintf(name, sizeof name, "inarow-screenshot-%03d.png", number);
    struct stat entry;
    if (lstat(name, &entry) != 0) return name;
  }
}

}  // namespace

SimWindow::~SimWindow() {
  if (window_) SDL_DestroyWindow(window_);
  // No SDL_Quit: it unloads the X11 and D-Bus libraries that SDL loaded, which keep allocations
  // until the process ends, and the sanitizer builds' leak check could then no longer tell them
  // from ours. The process ends right after the window.
}

bool SimWindow::open(const SimView& view, int scale, std::string& error) {
  view_ = view;
  // The simulator handles Ctrl-C itself, stopping the game before it ends.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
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
  scale_ = scale;
  if (scale_ == 0) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, view.width(), view.height()};
    scale_ = std::clamp(std::min(usable.w / view.width(), usable.h / view.height()), 1, largestAutomaticScale);
  }
  char title[64];
  std::snprintf(title, sizeof title, "inarow-sim %dx%d", view.panelWidth, view.panelHeight);
  window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, view.width() * scale_,
                             view.height() * scale_, 0);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  present();
  return true;
}

void SimWindow::show(const SimPage& page) {
  page_ = page;
  picture_ = viewImage(view_, page_, scale_);
  present();
}

void SimWindow::present() {
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target) return;
  if (picture_.rgb.empty()) {
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  } else {
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(picture_.rgb.data(), picture_.width, picture_.height, 24,
                                                             picture_.width * 3, SDL_PIXELFORMAT_RGB24);
    if (source) {
      SDL_BlitSurface(source, nullptr, target, nullptr);
      SDL_FreeSurface(source);
    }
  }
  SDL_UpdateWindowSurface(window_);
}

ViewPoint SimWindow::touchAtWindow(int x, int y) const {
  // The mouse stays captured while a button is held, so it can report points beyond the window.
  const int viewX = std::clamp(x / scale_, 0, view_.width() - 1);
  const int viewY = std::clamp(y / scale_, 0, view_.height() - 1);
  return touchAtView(view_, viewX, viewY);
}

void SimWindow::saveScreenshot() const {
  if (page_.pixels.empty()) {
    std::fprintf(stderr, "inarow-sim: no screenshot: the game has not shown a frame yet\n");
    return;
  }
  const std::string name = freeScreenshotName();
  if (writeRgbPng(name, viewImage(view_, page_, 1)))
    std::printf("inarow-sim: screenshot saved to %s/%s\n", currentFolder().c_str(), name.c_str());
  else
    std::fprintf(stderr, "inarow-sim: cannot write the screenshot %s/%s\n", currentFolder().c_str(), name.c_str());
  std::fflush(stdout);
}

bool SimWindow::pump(SimTouchWriter& pen, bool penEnabled) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: return false;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) present();
        break;
      case SDL_KEYDOWN:
        if (!event.key.repeat && (event.key.keysym.sym == SDLK_s || event.key.keysym.sym == SDLK_F12)) saveScreenshot();
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button != SDL_BUTTON_LEFT || !penEnabled || penDown_) break;
        lastTouch_ = touchAtWindow(event.button.x, event.button.y);
        penDown_ = pen.penDown(lastTouch_.x, lastTouch_.y);
        break;
      case SDL_MOUSEMOTION:
        if (penDown_) {
          const ViewPoint touch = touchAtWindow(event.motion.x, event.motion.y);
          if (touch.x != lastTouch_.x || touch.y != lastTouch_.y) pen.penMove(touch.x, touch.y);
          lastTouch_ = touch;
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT || !penDown_) break;
        {
          const ViewPoint touch = touchAtWindow(event.button.x, event.button.y);
          if (touch.x != lastTouch_.x || touch.y != lastTouch_.y) pen.penMove(touch.x, touch.y);
        }
        pen.penUp();
        penDown_ = false;
        break;
      default: break;
    }
  }
  return true;
}
