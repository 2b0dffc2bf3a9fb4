// What the fuzz targets share: the data directory below the simulation root the run was given,
// with the log sent nowhere, a file of it written from the input, and a small panel in memory
// standing in for the framebuffer.
#pragma once

#include "platform/platform.h"
#include "simdev/memory_page.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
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

// The canvas over pages of the panel in memory, in place of those of the last input. The pages end
// where their allocation ends, so that the address sanitizer sees a write past them.
inline MemoryPage& useFuzzPanel(const SimPanel& panel) {
  static std::unique_ptr<MemoryPage> page;
  page.reset();
  page = std::make_unique<MemoryPage>(panel);
  return *page;
}
