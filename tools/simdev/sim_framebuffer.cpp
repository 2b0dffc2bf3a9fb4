/*
 * All state lives in the two files under the root, so the tests and the sim backend share it only
 * by reading and writing them. createSimFramebuffer makes zero pixels and a fresh information
 * record. The backend then changes the record as the game queries and pans. waitForSimPan polls
 * its pan count, and readSimPage copies out the rows of one page, converting each pixel to a
 * number.
 */
#include "sim_framebuffer.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

bool isUsablePanel(const SimPanel& panel) {
  PixelFormat format;
  return panel.width > 0 && panel.height > 0 && pixelFormatOfDepth(panel.bitsPerPixel, format) &&
         (panel.pages == 1 || panel.pages == 2);
}

// A fresh file each time: the old one may be a FIFO, a link, or still mapped by a game that has
// ended; a link put there meanwhile makes the write fail.
bool writeZeroBytes(const std::string& path, off_t length) {
  unlink(path.c_str());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd == -1) return false;
  // The descriptor is closed even when sizing fails; the result is true only when both steps
  // succeed.
  const bool sized = ftruncate(fd, length) == 0;
  return close(fd) == 0 && sized;
}

// The pixel's bytes as one little-endian number.
uint32_t pixelValue(const unsigned char* bytes, int bytesPerPixel) {
  uint32_t value = 0;
  // Going from the last byte down leaves bytes[0] lowest: {0x34, 0x12} gives 0x1234.
  for (int i = bytesPerPixel - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

bool readRows(const std::string& path, off_t first, size_t length, std::vector<unsigned char>& bytes) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd == -1) return false;
  bytes.resize(length);
  size_t done = 0;
  while (done < length) {
    const ssize_t got = pread(fd, bytes.data() + done, length - done, first + static_cast<off_t>(done));
    // A short read carries on from where it stopped, while end of file or an error stops the loop,
    // and the length check then fails.
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  close(fd);
  return done == length;
}

}  // namespace

std::string simFramebufferPath(const std::string& root) { return root + "/dev/fb"; }

std::string simFbInfoPathBelow(const std::string& root) { return root + "/dev/fb.info"; }

bool createSimFramebuffer(const std::string& root, const SimPanel& panel) {
  if (!isUsablePanel(panel)) return false;
  // The result is ignored: an existing folder is fine, and any other failure shows up when the
  // pixel file cannot be written.
  mkdir((root + "/dev").c_str(), 0755);
  SimFbInfo info;
  info.xres = static_cast<uint32_t>(panel.width);
  info.yres = static_cast<uint32_t>(panel.height);
  // The file has no extra columns, unlike pages in memory, so each line is exactly the visible
  // width.
  info.xresVirtual = info.xres;
  info.yresVirtual = info.yres * static_cast<uint32_t>(panel.pages);
  info.bitsPerPixel = static_cast<uint32_t>(panel.bitsPerPixel);
  info.lineLength = info.xresVirtual * (info.bitsPerPixel / 8);
  // For the default 480 x 272, 16 bits and 2 pages: 960 bytes a line, 544 rows, 522240 bytes.
  const off_t length = static_cast<off_t>(info.lineLength) * info.yresVirtual;
  return writeZeroBytes(simFramebufferPath(root), length) && writeSimFramebufferInfo(root, info);
}

bool readSimFramebufferInfo(const std::string& root, SimFbInfo& info) {
  // Reset first, so a failed read leaves defaults rather than stale fields.
  info = SimFbInfo();
  return readSimFbInfo(simFbInfoPathBelow(root).c_str(), info);
}

bool writeSimFramebufferInfo(const std::string& root, const SimFbInfo& info) {
  return writeSimFbInfo(simFbInfoPathBelow(root).c_str(), info);
}

bool setSimQueryFailing(const std::string& root, SimFbQuery query, bool failing) {
  SimFbInfo info;
  // Read, change one flag and write back, so every other field, the pan count included, is kept.
  if (!readSimFramebufferInfo(root, info)) return false;
  switch (query) {
    case SimFbQuery::FixedInfo: info.failFix = failing; break;
    case SimFbQuery::VariableInfo: info.failVar = failing; break;
    case SimFbQuery::PutVariableInfo: info.failPut = failing; break;
    case SimFbQuery::Pan: info.failPan = failing; break;
  }
  return writeSimFramebufferInfo(root, info);
}

uint32_t simPageOnShowRow(const std::string& root) {
  SimFbInfo info;
  // 0 is also page 0's first row, so an unreadable file cannot be told apart from page 0 on show.
  return readSimFramebufferInfo(root, info) ? info.yoffset : 0;
}

uint32_t simPanCount(const std::string& root) {
  SimFbInfo info;
  return readSimFramebufferInfo(root, info) ? info.panCount : 0;
}

bool waitForSimPan(const std::string& root, uint32_t panCount, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The count must rise strictly above the one passed, so pass the count read before presenting;
    // it is checked before the deadline, so even a timeout of 0 checks once.
    if (simPanCount(root) > panCount) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

Rgb SimPage::colourAt(int x, int y) const {
  const uint32_t pixel = at(x, y);
  // The stored number is split back into bytes lowest first, the order the file held them in, for
  // loadColour.
  const uint8_t bytes[4] = {static_cast<uint8_t>(pixel), static_cast<uint8_t>(pixel >> 8),
                            static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 24)};
  return loadColour(format, bytes);
}

bool readSimPage(const std::string& root, SimPage& page, int pageIndex) {
  SimFbInfo info;
  if (!readSimFramebufferInfo(root, info)) return false;
  PixelFormat format;
  if (!pixelFormatOfDepth(static_cast<int>(info.bitsPerPixel), format)) return false;
  // The page on show starts at yoffset; page n starts at n * yres, so page 1 of a 272-row panel
  // starts at row 272.
  const uint64_t firstRow = pageIndex == pageOnShow ? info.yoffset : static_cast<uint64_t>(pageIndex) * info.yres;
  // Index values below pageOnShow are refused; the sums are 64-bit so that large fields cannot
  // wrap past the check.
  if (pageIndex < pageOnShow || firstRow + info.yres > info.yresVirtual || info.xoffset + info.xres > info.xresVirtual)
    return false;
  const int pixelBytes = bytesPerPixel(format);
  // A line must hold the whole virtual width, otherwise pixel offsets would run into the next row.
  if (static_cast<uint64_t>(info.xresVirtual) * pixelBytes > info.lineLength) return false;
  std::vector<unsigned char> bytes;
  const size_t length = static_cast<size_t>(info.lineLength) * info.yres;
  // Whole lines are read from the first row, and the pan offset is applied per pixel below.
  if (!readRows(simFramebufferPath(root), static_cast<off_t>(firstRow * info.lineLength), length, bytes)) return false;
  page.width = static_cast<int>(info.xres);
  page.height = static_cast<int>(info.yres);
  page.format = format;
  page.pixels.resize(static_cast<size_t>(page.width) * page.height);
  for (int y = 0; y < page.height; ++y) {
    const unsigned char* row = bytes.data() + static_cast<size_t>(y) * info.lineLength;
    for (int x = 0; x < page.width; ++x)
      page.pixels[static_cast<size_t>(y) * page.width + x] =
          pixelValue(row + static_cast<size_t>(info.xoffset + x) * pixelBytes, pixelBytes);
  }
  return true;
}
