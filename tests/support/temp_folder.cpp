/*
 * Owns one new temporary folder: construction makes it from the prefix or throws the error, and
 * destruction removes its whole tree.
 */
#include "temp_folder.h"

#include "sim_folders.h"

#include <fstream>
#include <stdexcept>

TempFolder::TempFolder(const std::string& prefix) {
  std::string error;
  path_ = makeTemporaryFolder(prefix, error);
  if (path_.empty()) throw std::runtime_error(error);
}

TempFolder::~TempFolder() { removeFolderTree(path_); }

void TempFolder::write(const std::string& name, const std::string& bytes) const {
  // Truncates any file already there.
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
