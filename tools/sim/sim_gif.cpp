/*
 * Encodes frames into a looping animated GIF with giflib, writing each frame only once the next
 * one arrives, since only then is its display time known. add keeps the latest distinct image as
 * pending_, and writePending writes it as the rectangle that differs from shown_, with a colour
 * table of its own; finish flushes the last pending frame and closes the file. Frames use no
 * disposal, so the viewer keeps the previous picture under each partial frame.
 */
#include "sim_gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Viewers show a delay under 2 hundredths of a second as a tenth; the longest a GIF can say.
constexpr int shortestDelay = 2;
constexpr int longestDelay = 65535;

struct Box {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

const uint8_t* pixel(const RgbImage& image, int x, int y) {
  return &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
}

bool sameSize(const RgbImage& a, const RgbImage& b) { return a.width == b.width && a.height == b.height; }

// The smallest box holding every pixel that differs; the whole picture when the sizes differ.
Box changedBox(const RgbImage& before, const RgbImage& after) {
  if (!sameSize(before, after)) return {0, 0, after.width, after.height};
  // Start inverted (left past the right edge, right at -1) so the first differing pixel sets all
  // four; pixels differing at (3,5) and (7,2) give left 3, top 2, width 5, height 4.
  int left = after.width, top = after.height, right = -1, bottom = -1;
  for (int y = 0; y < after.height; ++y)
    for (int x = 0; x < after.width; ++x)
      if (std::memcmp(pixel(before, x, y), pixel(after, x, y), 3) != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return {0, 0, 1, 1};  // unchanged: one pixel, as a GIF frame needs one
  return {left, top, right - left + 1, bottom - top + 1};
}

uint32_t colourKey(const uint8_t* rgb) { return static_cast<uint32_t>(rgb[0]) << 16 | rgb[1] << 8 | rgb[2]; }

// The box's pixels as indices into table; exact when the box has few enough colours.
void indexBox(const RgbImage& image, const Box& box, std::vector<GifByteType>& indices,
              std::vector<GifColorType>& table) {
  std::map<uint32_t, GifByteType> exact;
  // Counting stops as soon as a 257th colour is seen, since an exact table is then out of reach.
  for (int y = box.top; y < box.top + box.height && exact.size() <= 256; ++y)
    for (int x = box.left; x < box.left + box.width && exact.size() <= 256; ++x)
      exact.emplace(colourKey(pixel(image, x, y)), 0);
  indices.resize(static_cast<size_t>(box.width) * box.height);
  if (exact.size() <= 256) {
    table.clear();
    for (auto& entry : exact) {
      // Indices follow the map's ascending key order, so table entry i holds the i-th smallest
      // packed colour.
      entry.second = static_cast<GifByteType>(table.size());
      table.push_back({static_cast<GifByteType>(entry.first >> 16), static_cast<GifByteType>(entry.first >> 8),
                       static_cast<GifByteType>(entry.first)});
    }
    size_t at = 0;
    for (int y = box.top; y < box.top + box.height; ++y)
      for (int x = box.left; x < box.left + box.width; ++x) indices[at++] = exact[colourKey(pixel(image, x, y))];
    return;
  }
  std::vector<GifByteType> red, green, blue;
  for (int y = box.top; y < box.top + box.height; ++y)
    for (int x = box.left; x < box.left + box.width; ++x) {
      red.push_back(pixel(image, x, y)[0]);
      green.push_back(pixel(image, x, y)[1]);
      blue.push_back(pixel(image, x, y)[2]);
    }
  int size = 256;
  table.assign(256, GifColorType{0, 0, 0});
  // GifQuantizeBuffer reduces the box to at most size colours and sets size to the count it used;
  // the table is cut to that.
  GifQuantizeBuffer(box.width, box.height, &size, red.data(), green.data(), blue.data(), indices.data(), table.data());
  table.resize(size);
}

int hundredths(GifAnimation::Clock::duration duration) {
  const auto count = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
  // Rounds milliseconds to the nearest hundredth: 1234 ms gives 123, while 14 ms gives 1 and is
  // raised to 2.
  return static_cast<int>(std::clamp<long long>((count + 5) / 10, shortestDelay, longestDelay));
}

bool writeLoopForever(GifFileType* gif) {
  const GifByteType loops[] = {1, 0, 0};  // sub-block 1: repeat count 0, for ever
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof loops, loops) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool writeFrame(GifFileType* gif, const RgbImage& image, const Box& box, int delay) {
  std::vector<GifByteType> indices;
  std::vector<GifColorType> table;
  indexBox(image, box, indices, table);
  // A colour table holds a power of two entries, at least two.
  table.resize(static_cast<size_t>(1) << GifBitSize(static_cast<int>(std::max<size_t>(table.size(), 2))));
  // DISPOSE_DO_NOT leaves this frame in place, which the next frame's partial rectangle relies on.
  GraphicsControlBlock control = {DISPOSE_DO_NOT, false, delay, NO_TRANSPARENT_COLOR};
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(table.size()), table.data());
  bool written = map && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_OK &&
                 EGifPutImageDesc(gif, box.left, box.top, box.width, box.height, false, map) == GIF_OK;
  for (int row = 0; written && row < box.height; ++row)
    written = EGifPutLine(gif, &indices[static_cast<size_t>(row) * box.width], box.width) == GIF_OK;
  GifFreeMapObject(map);
  return written;
}

}  // namespace

GifAnimation::~GifAnimation() {
  std::string error;
  // Finishing here takes the present time as the last frame's end and drops any error.
  if (gif_) finish(Clock::now(), error);
}

bool GifAnimation::open(const std::string& path, std::string& error) {
  // giflib would make the file readable by its owner only.
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file < 0) {
    error = "cannot write the animation " + path + ": " + std::strerror(errno);
    return false;
  }
  int code = 0;
  gif_ = EGifOpenFileHandle(file, &code);
  if (!gif_) {
    ::close(file);
    error = "cannot write the animation " + path + ": " + GifErrorString(code);
    return false;
  }
  path_ = path;
  // true selects GIF89, which the graphics control and application extensions written later need.
  EGifSetGifVersion(gif_, true);
  return true;
}

void GifAnimation::add(const RgbImage& image, Clock::time_point shownAt) {
  if (!gif_ || image.rgb.empty() || (sameSize(image, pending_) && image.rgb == pending_.rgb)) return;
  // The pending frame is written only now, its delay being the time until this image; a failed
  // write is remembered in failed_ while later frames are still taken.
  if (!pending_.rgb.empty() && !writePending(shownAt)) failed_ = true;
  pending_ = image;
  pendingSince_ = shownAt;
}

bool GifAnimation::writePending(Clock::time_point until) {
  // The first frame sets the logical screen to its size, with 8 bits of colour resolution and no
  // global colour table, followed by the loop extension.
  if (frames_ == 0 &&
      (EGifPutScreenDesc(gif_, pending_.width, pending_.height, 8, 0, nullptr) != GIF_OK || !writeLoopForever(gif_)))
    return false;
  // Frames of another size cannot follow the first; the window's frames keep theirs.
  if (frames_ > 0 && !sameSize(pending_, shown_)) return false;
  // The first frame covers the whole screen; later ones only what differs from shown_, the picture
  // the viewer already has.
  const Box box = frames_ == 0 ? Box{0, 0, pending_.width, pending_.height} : changedBox(shown_, pending_);
  if (!writeFrame(gif_, pending_, box, hundredths(until - pendingSince_))) return false;
  ++frames_;
  shown_ = pending_;
  return true;
}

bool GifAnimation::finish(Clock::time_point endsAt, std::string& error) {
  if (!gif_) return true;
  if (!pending_.rgb.empty() && !writePending(endsAt)) failed_ = true;
  int code = 0;
  if (EGifCloseFile(gif_, &code) != GIF_OK) failed_ = true;
  gif_ = nullptr;
  if (failed_) error = "the animation " + path_ + " could not be written whole";
  if (!failed_ && frames_ == 0) error = "the animation " + path_ + " has no frames: the game showed none";
  return !failed_ && frames_ > 0;
}
