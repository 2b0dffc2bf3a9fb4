// A simulation root of its own for one test: a temporary directory with the device's folders,
// set as INAROW_ROOT while the object lives and removed afterwards.
#pragma once

#include "temp_folder.h"

#include <string>

class SimRoot {
 public:
  SimRoot();
  ~SimRoot();
  SimRoot(const SimRoot&) = delete;
  SimRoot& operator=(const SimRoot&) = delete;

  const std::string& root() const { return folder_.path(); }
  // The real path of one of the system's fixed paths below this root.
  std::string path(const std::string& fixedPath) const;
  // The same for a file of the data directory ("Debug.log", "x.bmp").
  std::string dataPath(const std::string& name) const;

  void writeFile(const std::string& fixedPath, const std::string& bytes) const;
  std::string readFile(const std::string& fixedPath) const;  // empty when missing
  bool exists(const std::string& fixedPath) const;
  void remove(const std::string& fixedPath) const;
  void makeFifo(const std::string& fixedPath) const;

  std::string log() const { return readFile("/mnt/sdcard/Tarnok/Debug.log"); }

 private:
  TempFolder folder_{"inarow-root"};
  std::string previousRoot_;
  bool hadPreviousRoot_ = false;
};

// Where the project's sources are, for fixtures under tests/ and the assets.
std::string sourceDir();
// The bytes of a file of the source tree, by its path below the tree; empty when missing.
std::string sourceFile(const std::string& relative);
