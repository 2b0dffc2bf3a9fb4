// An animated GIF of a run: every presented frame, shown for as long as it was on the panel.
// Each frame after the first holds only the rectangle that changed, with a colour table of its
// own (exact when it has 256 colours or fewer, as the game's frames do).
#pragma once

#include "simdev/page_png.h"

#include <chrono>
#include <string>

struct GifFileType;

class GifAnimation {
 public:
  using Clock = std::chrono::steady_clock;

  GifAnimation() = default;
  ~GifAnimation();  // finishes the file
  GifAnimation(const GifAnimation&) = delete;
  GifAnimation& operator=(const GifAnimation&) = delete;

  // False with error set when the file cannot be made.
  bool open(const std::string& path, std::string& error);
  bool isOpen() const { return gif_ != nullptr; }
  // The frame shown from shownAt on; a frame equal to the one before only lengthens that one.
  void add(const RgbImage& image, Clock::time_point shownAt);
  // Writes the last frame, shown until endsAt, and closes the file; false with error set when
  // a write failed.
  bool finish(Clock::time_point endsAt, std::string& error);

 private:
  bool writePending(Clock::time_point until);

  std::string path_;
  GifFileType* gif_ = nullptr;
  bool failed_ = false;
  int frames_ = 0;
  RgbImage shown_;    // the frame written last, what the viewer shows under the next one
  RgbImage pending_;  // the frame waiting for its duration
  Clock::time_point pendingSince_;
};
