#include "sim_root_folder.h"

#include "config/property_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <sys/stat.h>

namespace {

const char* const defaultFiles[] = {"x.bmp", "o.bmp", "exit.bmp", "environment.txt", "properties.txt"};
const char* const deviceFolders[] = {"/mnt/sdcard/Tarnok", "/dev/input", "/mnt/flash/sysfile", "/var/run"};

int removeEntry(const char* path, const struct stat*, int, FTW*) { return ::remove(path); }

bool isFolder(const std::string& path) {
  struct stat entry;
  return stat(path.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode);
}

bool isFile(const std::string& path) {
  struct stat entry;
  return stat(path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode);
}

bool readWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream whole;
  whole << in.rdbuf();
  bytes = whole.str();
  return !in.bad();
}

bool copyFile(const std::string& from, const std::string& to, std::string& error) {
  std::string bytes;
  if (!readWhole(from, bytes)) {
    error = "cannot read " + from + ": " + std::strerror(errno);
    return false;
  }
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) error = "cannot write " + to;
  return static_cast<bool>(out);
}

bool copyTheme(const std::string& dataFolder, const std::string& theme, std::string& error) {
  DIR* folder = opendir(theme.c_str());
  if (!folder) {
    error = "cannot read the theme folder " + theme + ": " + std::strerror(errno);
    return false;
  }
  bool copied = true;
  while (const dirent* entry = readdir(folder)) {
    const std::string from = theme + "/" + entry->d_name;
    if (entry->d_name[0] == '.' || !isFile(from)) continue;
    copied = copyFile(from, dataFolder + entry->d_name, error);
    if (!copied) break;
  }
  closedir(folder);
  return copied;
}

std::string settingOr(const PropertyTable& table, const char* key, const char* fallback) {
  const auto found = table.find(key);
  return found == table.end() ? fallback : found->second;
}

int leadingNumber(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

PropertyTable readSettings(const std::string& path) {
  PropertyTable table;
  std::string bytes;
  if (readWhole(path, bytes)) parsePropertyText(bytes, table);
  return table;
}

}  // namespace

bool makeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return isFolder(path);
}

SimRootFolder::~SimRootFolder() {
  if (temporary_) nftw(path_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool SimRootFolder::make(const std::string& folder, std::string& error) {
  if (folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/inarow-sim-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      error = "cannot make a temporary simulation root in " + pattern + ": " + std::strerror(errno);
      return false;
    }
    path_ = pattern;
    temporary_ = true;
  } else {
    path_ = folder;
    while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
  }
  for (const char* device : deviceFolders)
    if (!makeFolders(path_ + device)) {
      error = "cannot make the folder " + path_ + device + ": " + std::strerror(errno);
      return false;
    }
  return true;
}

bool seedDataFolder(const std::string& dataFolder, const std::string& assets, const std::string& theme,
                    std::string& error) {
  if (!isFolder(assets)) {
    error = "no assets folder at " + assets + " (name one with --assets)";
    return false;
  }
  for (const char* name : defaultFiles) {
    const std::string from = assets + "/" + name;
    if (isFile(from) && !copyFile(from, dataFolder + name, error)) return false;
  }
  return theme.empty() || copyTheme(dataFolder, theme, error);
}

bool appendUserProperty(const std::string& dataFolder, const std::string& key, int value, std::string& error) {
  const std::string path = dataFolder + "properties.txt";
  std::string bytes;
  readWhole(path, bytes);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!bytes.empty() && bytes.back() != '\n') out << '\n';
  out << key << ": " << value << '\n';
  out.close();
  if (!out) error = "cannot write " + path;
  return static_cast<bool>(out);
}

SimView readSimView(const std::string& dataFolder, int panelWidth, int panelHeight) {
  const PropertyTable environment = readSettings(dataFolder + "environment.txt");
  const PropertyTable user = readSettings(dataFolder + "properties.txt");
  SimView view;
  view.panelWidth = panelWidth;
  view.panelHeight = panelHeight;
  // A switch is on when its leading number is 1; the quarter turn is on by default on a panel
  // that is not wider than high.
  view.rotate90 = leadingNumber(settingOr(user, "P_ROT90", panelWidth > panelHeight ? "0" : "1")) == 1;
  view.rotate180 = leadingNumber(settingOr(user, "P_ROT180", "0")) == 1;
  view.virtualWidth = leadingNumber(settingOr(environment, "E_VIRTUALSCREEN.width", "400"));
  view.virtualHeight = leadingNumber(settingOr(environment, "E_VIRTUALSCREEN.height", "256"));
  if (view.virtualWidth <= 0 || view.virtualHeight <= 0) {
    view.virtualWidth = 400;
    view.virtualHeight = 256;
  }
  return view;
}
