#include "sim_view.h"

#include "simdev/sim_touch.h"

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
  const SimTouchPoint touch = simTouchAtVirtual(x, y, view.virtualWidth, view.virtualHeight, view.panelWidth,
                                                view.panelHeight, view.rotate90, view.rotate180);
  return {touch.x, touch.y};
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
