/*
 * Converts between the upright view, panel pixels and touch coordinates with the shared display
 * and simulator mappings, and draws a page as the upright picture at a whole-number scale.
 */
#include "sim_view.h"

#include "simdev/sim_touch.h"

ViewPoint panelAtView(const SimView& view, int x, int y) {
  const Point panel = panelOfUpright(Point{x, y}, view.panelWidth, view.panelHeight, view.rotate90, view.rotate180);
  return {panel.x, panel.y};
}

ViewPoint touchAtView(const SimView& view, int x, int y) {
  const ViewPoint panel = panelAtView(view, x, y);
  // The touch point comes from the panel pixel, not the view pixel, because the quarter turn
  // changes the touch frame.
  const Point touch = frameOfPanel(Point{panel.x, panel.y}, view.panelWidth, view.rotate90);
  return {touch.x, touch.y};
}

ViewPoint touchAtVirtual(const SimView& view, int x, int y) {
  const SimTouchPoint touch = simTouchAtVirtual(x, y, view.virtualWidth, view.virtualHeight, view.panelWidth,
                                                view.panelHeight, view.rotate90, view.rotate180);
  return {touch.x, touch.y};
}

RgbImage viewImage(const SimView& view, const SimPage& page, int scale) {
  RgbImage image;
  // An empty image results when the page is not the panel's size or the scale is below 1.
  if (page.width != view.panelWidth || page.height != view.panelHeight || scale < 1) return image;
  image.width = view.width() * scale;
  image.height = view.height() * scale;
  image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
  for (int y = 0; y < image.height; ++y) {
    uint8_t* out = &image.rgb[static_cast<size_t>(y) * image.width * 3];
    for (int x = 0; x < image.width; ++x) {
      // Each output pixel is traced back to a panel pixel; integer division at scale 3 fills a 3 x
      // 3 block from one view pixel.
      const ViewPoint panel = panelAtView(view, x / scale, y / scale);
      const Rgb colour = page.colourAt(panel.x, panel.y);
      *out++ = static_cast<uint8_t>(colour.red);
      *out++ = static_cast<uint8_t>(colour.green);
      *out++ = static_cast<uint8_t>(colour.blue);
    }
  }
  return image;
}
