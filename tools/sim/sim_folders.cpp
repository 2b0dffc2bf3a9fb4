/*
 * Makes the folders a simulation root needs and removes them again: whole paths one level at a
 * time, the device folders under a root, a temporary folder under TMPDIR or /tmp, and a tree taken
 * down from the bottom.
 */
#include "sim_folders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <sys/stat.h>

namespace {

const char* const deviceFolders[] = {"/mnt/sdcard/Tarnok", "/dev/input", "/mnt/flash/sysfile", "/var/run"};

int removeEntry(const char* path, const struct stat*, int, FTW*) { return std::remove(path); }

bool isFolder(const std::string& path) {
  struct stat entry;
  return stat(path.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode);
}

}  // namespace

bool makeFolders(const std::string& path) {
  // The search starts past the leading slash so that "/a/b" makes "/a", then "/a/b". An existing
  // entry passes mkdir, so the final check catches a file in the way.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return isFolder(path);
}

bool makeDeviceFolders(const std::string& root, std::string& error) {
  for (const char* device : deviceFolders)
    if (!makeFolders(root + device)) {
      error = "cannot make the folder " + root + device + ": " + std::strerror(errno);
      return false;
    }
  return true;
}

std::string makeTemporaryFolder(const std::string& prefix, std::string& error) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  // mkdtemp fills in the XXXXXX in place, so pattern then names the new folder.
  if (mkdtemp(pattern.data())) return pattern;
  error = "cannot make a temporary folder " + pattern + ": " + std::strerror(errno);
  return "";
}

// FTW_DEPTH removes each folder's contents before the folder, and FTW_PHYS removes a symbolic link
// itself rather than what it points to.
void removeFolderTree(const std::string& path) { nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }
