#include "sim_view.h"

namespace {

// The game's tap mapping along one axis, before the half turn: int((t + 0.5) * virtual / span).
int tapOf(int touch, int virtualSize, int span) {
  return static_cast<int>((touch + 0.5) * virtualSize / span);
}

// The smallest touch coordinate whose tap reaches v; the straight inverse can be a pixel off
// either way because the mapping truncates.
int firstTouchReaching(int v, int virtualSize, int span) {
  int touch = static_cast<int>(static_cast<double>(v) * span / virtualSize);
  while (touch > 0 && tapOf(touch - 1, virtualSize, span) >= v) --touch;
  while (touch < span - 1 && tapOf(touch, virtualSize, span) < v) ++touch;
  return touch;
}

}  // namespace

ViewPoint panelAtView(const SimView& view, int x, int y) {
  const int w = view.panelWidth;
  const int h = view.panelHeight;
  if (view.rotate90 && view.rotate180) return {y, h - 1 - x};
  if (view.rotate90) return {w - 1 - y, x};
  if (view.rotate180) return {w - 1 - x, h - 1 - y};
  return {x, y};
}

ViewPoint touchAtView(const SimView& view, int x, int y) {
  const ViewPoint panel = panelAtView(view, x, y);
  if (view.rotate90) return {panel.y, view.panelWidth - 1 - panel.x};
  return panel;
}

ViewPoint touchAtVirtual(const SimView& view, int x, int y) {
  if (view.rotate180) {
    x = view.virtualWidth - 1 - x;
    y = view.virtualHeight - 1 - y;
  }
  const int across = view.rotate90 ? view.panelHeight : view.panelWidth;
  const int down = view.rotate90 ? view.panelWidth : view.panelHeight;
  return {firstTouchReaching(x, view.virtualWidth, across), firstTouchReaching(y, view.virtualHeight, down)};
}

RgbImage viewImage(const SimView& view, const SimPage& page, int scale) {
  RgbImage image;
  if (page.width != view.panelWidth || page.height != view.panelHeight || scale < 1) return image;
  image.width = view.width() * scale;
  image.height = view.height() * scale;
  image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
  for (int y = 0; y < image.height; ++y) {
    uint8_t* out = &image.rgb[static_cast<size_t>(y) * image.width * 3];
    for (int x = 0; x < image.width; ++x) {
      const ViewPoint panel = panelAtView(view, x / scale, y / scale);
      const Rgb colour = page.colourAt(panel.x, panel.y);
      *out++ = static_cast<uint8_t>(colour.red);
      *out++ = static_cast<uint8_t>(colour.green);
      *out++ = static_cast<uint8_t>(colour.blue);
    }
  }
  return image;
}
