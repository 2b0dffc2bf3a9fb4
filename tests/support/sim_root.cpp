/*
 * Gives one test its own simulation root: the constructor makes the device folders in a temporary
 * folder and points INAROW_ROOT at it, and the destructor puts the earlier value back or unsets
 * it. Every file helper maps a fixed path by prefixing the root. sourceDir and sourceFile read the
 * project's tree instead.
 */
#include "sim_root.h"

#include "sim_folders.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

SimRoot::SimRoot() {
  std::string error;
  if (!makeDeviceFolders(root(), error)) throw std::runtime_error(error);
  // Copied before setenv, as the string getenv returns may not outlive a change to the
  // environment.
  if (const char* previous = std::getenv("INAROW_ROOT")) {
    previousRoot_ = previous;
    hadPreviousRoot_ = true;
  }
  setenv("INAROW_ROOT", root().c_str(), 1);
}

SimRoot::~SimRoot() {
  if (hadPreviousRoot_)
    setenv("INAROW_ROOT", previousRoot_.c_str(), 1);
  else
    unsetenv("INAROW_ROOT");
}

// fixedPath is appended as it is, so it needs a leading slash: "/dev/ts" gives ROOT/dev/ts.
std::string SimRoot::path(const std::string& fixedPath) const { return root() + fixedPath; }

std::string SimRoot::dataPath(const std::string& name) const { return root() + "/mnt/sdcard/Tarnok/" + name; }

void SimRoot::writeFile(const std::string& fixedPath, const std::string& bytes) const {
  const std::string real = path(fixedPath);
  makeFolders(real.substr(0, real.rfind('/')));
  std::ofstream out(real, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string SimRoot::readFile(const std::string& fixedPath) const {
  std::ifstream in(path(fixedPath), std::ios::binary);
  std::ostringstream bytes;
  // A missing file leaves the stream failed, so an empty string comes back.
  bytes << in.rdbuf();
  return bytes.str();
}

bool SimRoot::exists(const std::string& fixedPath) const { return access(path(fixedPath).c_str(), F_OK) == 0; }

void SimRoot::remove(const std::string& fixedPath) const { ::remove(path(fixedPath).c_str()); }

void SimRoot::makeFifo(const std::string& fixedPath) const {
  if (mkfifo(path(fixedPath).c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed: " + fixedPath);
}

std::string sourceFile(const std::string& relative) {
  std::ifstream in(sourceDir() + "/" + relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string sourceDir() {
  const char* dir = std::getenv("INAROW_SOURCE_DIR");
  return dir ? dir : INAROW_SOURCE_DIR_DEFAULT;
}
