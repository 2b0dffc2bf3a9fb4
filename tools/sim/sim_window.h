// The SDL2 window: the page on show as a person sees the panel, at the largest whole scale that
// the window holds, centred; the left mouse button as the pen; keys for screenshots and for
// closing. The title names the game's board arguments and, while the mouse is over the panel,
// the virtual-screen point under it, as a script would name it.
#pragma once

#include "sim_gif.h"
#include "sim_script.h"
#include "sim_view.h"

#include <functional>
#include <string>

struct SDL_Window;

// A pen action at touch coordinates, for the simulator to send and record; view is the pixel of
// the panel as seen.
using PenAction = std::function<void(ScriptStep step, ViewPoint touch, ViewPoint view)>;

class SimWindow {
 public:
  SimWindow() = default;
  ~SimWindow();
  SimWindow(const SimWindow&) = delete;
  SimWindow& operator=(const SimWindow&) = delete;

  // scale 0 picks the largest factor that fits the screen's usable area, and a larger one is
  // lowered to it, with a line saying so; false with error set when no display can be opened.
  bool open(const SimView& view, int scale, const std::string& boardArguments, std::string& error);
  int scale() const { return scale_; }
  // Where the keys save screenshots and animations; made when the first is saved.
  void setPicturesFolder(const std::string& folder) { picturesFolder_ = folder; }

  void show(const SimPage& page);
  // A new view of the panel (after a restart with other settings): the window takes its shape.
  void changeView(const SimView& view);
  // Whether R was pressed since the last call: the game is to start again.
  bool takeRestart();
  // Works off the pending events; false once the window was closed. The mouse drives the pen
  // while penEnabled is set.
  bool pump(const PenAction& pen, bool penEnabled);

 private:
  void fitTo(int width, int height);
  void present();
  bool viewAtWindow(int x, int y, bool clamp, ViewPoint& point) const;
  void sendPen(const PenAction& pen, ScriptStep step, int x, int y);
  void showPosition(int x, int y);
  void saveScreenshot(int scale) const;
  void toggleAnimation();
  bool handleKey(int key, unsigned modifiers);  // false for a key that closes the window

  SimView view_;
  int scale_ = 1;
  int left_ = 0;  // where the picture starts in the window
  int top_ = 0;
  std::string title_;
  SDL_Window* window_ = nullptr;
  SimPage page_;      // the page on show, for redrawing and screenshots
  RgbImage picture_;  // page_ as the window shows it
  bool penDown_ = false;
  ViewPoint lastView_ = {-1, -1};
  ViewPoint titlePoint_ = {-2, -2};
  std::string picturesFolder_ = ".";
  GifAnimation animation_;  // started and stopped with G
  std::string animationPath_;
  bool restart_ = false;
};

// The folder the window's keys save pictures to when none is named: ~/Pictures/inarow-sim.
std::string defaultPicturesFolder();

// The virtual-screen point that a person sees at view pixel (x, y).
ViewPoint virtualAtView(const SimView& view, int x, int y);
