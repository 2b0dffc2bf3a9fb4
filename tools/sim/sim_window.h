// The SDL2 window: the page on show as a person sees the panel, scaled by a whole factor; the
// left mouse button as the pen; S or F12 for a screenshot.
#pragma once

#include "sim_view.h"
#include "simdev/sim_touch.h"

#include <string>

struct SDL_Window;

class SimWindow {
 public:
  SimWindow() = default;
  ~SimWindow();
  SimWindow(const SimWindow&) = delete;
  SimWindow& operator=(const SimWindow&) = delete;

  // scale 0 picks the largest factor that fits the screen's usable area; false with error set
  // when no display can be opened.
  bool open(const SimView& view, int scale, std::string& error);
  int scale() const { return scale_; }

  void show(const SimPage& page);
  // Works off the pending events; false once the window was closed. The mouse drives pen
  // while penEnabled is set.
  bool pump(SimTouchWriter& pen, bool penEnabled);

 private:
  void present();
  ViewPoint touchAtWindow(int x, int y) const;
  void saveScreenshot() const;

  SimView view_;
  int scale_ = 1;
  SDL_Window* window_ = nullptr;
  SimPage page_;      // the page on show, for redrawing and screenshots
  RgbImage picture_;  // page_ as the window shows it
  bool penDown_ = false;
  ViewPoint lastTouch_ = {0, 0};
};
