// A temporary folder of a test, removed with everything in it.
#pragma once

#include <string>

class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "inarow-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};
