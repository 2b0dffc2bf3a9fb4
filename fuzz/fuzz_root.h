// What the fuzz targets share: the data directory below the simulation root the run was given,
// with the log sent nowhere, a file of it written from the input, and a small 16-bit page in
// memory standing in for the framebuffer.
#pragma once

#include "display/framebuffer.h"
#include "platform/platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

inline std::string resolvedFuzzPath(const char* fixedPath) {
  char path[4096];
  if (!resolvePath(fixedPath, path, sizeof path)) std::abort();
  return path;
}

// Every refused input logs a line; the log goes nowhere so that a long run does not fill the disk.
inline void prepareFuzzDataDirectory() {
  std::filesystem::create_directories(resolvedFuzzPath("/mnt/sdcard/Tarnok"));
  const std::string log = resolvedFuzzPath("/mnt/sdcard/Tarnok/Debug.log");
  unlink(log.c_str());
  if (symlink("/dev/null", log.c_str()) != 0) std::abort();
}

// Written beside the file and renamed into place, so that a reader still holding the previous
// input (a font face maps its file) keeps it whole.
inline void writeFuzzFile(const char* fixedPath, const uint8_t* data, size_t size) {
  const std::string path = resolvedFuzzPath(fixedPath);
  const std::string written = path + ".new";
  std::FILE* file = std::fopen(written.c_str(), "wb");
  if (!file) std::abort();
  if (std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
  if (std::rename(written.c_str(), path.c_str()) != 0) std::abort();
}

// A 16-bit panel of width x height pixels with one page, the virtual screen at its default. The
// page is the caller's array of exactly its size, so that the address sanitizer sees a write
// past it; the tests' MemoryPage keeps alignment slack after its pages, where such a write
// would go unnoticed.
template <int width, int height>
void useFuzzPage(uint16_t (&page)[width * height]) {
  fbVarInfo = {};
  fbFixInfo = {};
  fbVarInfo.xres = width;
  fbVarInfo.yres = height;
  fbVarInfo.xres_virtual = width;
  fbVarInfo.yres_virtual = height;
  fbVarInfo.bits_per_pixel = 16;
  fbFixInfo.line_length = 2 * width;
  fbMemory = reinterpret_cast<uint8_t*>(page);
  fbMemoryLength = sizeof page;
  virtualWidth = 400;
  virtualHeight = 256;
}
