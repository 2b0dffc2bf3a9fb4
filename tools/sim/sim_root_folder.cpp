#include "sim_root_folder.h"

#include "config/properties.h"
#include "config/property_file.h"
#include "config/catalogue.h"
#include "sim_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

const char* const defaultFiles[] = {"x.bmp", "o.bmp", "exit.bmp", "environment.txt", "properties.txt"};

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

void putSeed(std::vector<SeedFile>& files, const std::string& name, const std::string& source) {
  for (SeedFile& file : files)
    if (file.name == name) {
      file.source = source;
      return;
    }
  files.push_back({name, source});
}

bool listTheme(const std::string& theme, std::vector<SeedFile>& files, std::string& error) {
  DIR* folder = opendir(theme.c_str());
  if (!folder) {
    error = "cannot read the theme folder " + theme + ": " + std::strerror(errno);
    return false;
  }
  while (const dirent* entry = readdir(folder)) {
    const std::string from = theme + "/" + entry->d_name;
    if (entry->d_name[0] != '.' && isFile(from)) putSeed(files, entry->d_name, from);
  }
  closedir(folder);
  return true;
}

PropertyTable readSettings(const std::string& path) {
  PropertyTable table;
  std::string bytes;
  if (!path.empty() && readWhole(path, bytes)) parsePropertyText(bytes, table);
  return table;
}

const char* settingOr(const PropertyTable& table, const char* key, const char* fallback) {
  const auto found = table.find(key);
  return found == table.end() ? fallback : found->second.c_str();
}

// A switch is on when its leading number is 1, as the game reads it.
bool switchSetting(const PropertyTable& table, const char* key, const char* fallback, int override) {
  return override >= 0 ? override == 1 : leadingNumber(settingOr(table, key, fallback)) == 1;
}

}  // namespace

SimRootFolder::~SimRootFolder() {
  if (temporary_) removeFolderTree(path_);
}

bool SimRootFolder::make(const std::string& folder, std::string& error) {
  if (folder.empty()) {
    path_ = makeTemporaryFolder("inarow-sim", error);
    if (path_.empty()) return false;
    temporary_ = true;
  } else {
    path_ = folder;
    while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
  }
  return makeDeviceFolders(path_, error);
}

bool listSeedFiles(const std::string& assets, const std::string& theme, std::vector<SeedFile>& files,
                   std::string& error) {
  files.clear();
  if (!isFolder(assets)) {
    error = "no assets folder at " + assets + " (name one with --assets)";
    return false;
  }
  for (const char* name : defaultFiles)
    if (isFile(assets + "/" + name)) files.push_back({name, assets + "/" + name});
  return theme.empty() || listTheme(theme, files, error);
}

bool seedDataFolder(const std::string& dataFolder, const std::vector<SeedFile>& files, bool replace,
                    std::string& error) {
  for (const SeedFile& file : files) {
    const std::string target = dataFolder + file.name;
    if ((replace || !isFile(target)) && !copyFile(file.source, target, error)) return false;
  }
  return true;
}

std::string settledFile(const std::string& dataFolder, const std::vector<SeedFile>& files, bool replace,
                        const std::string& name) {
  if (!replace && isFile(dataFolder + name)) return dataFolder + name;
  for (const SeedFile& file : files)
    if (file.name == name) return file.source;
  return isFile(dataFolder + name) ? dataFolder + name : "";
}

bool setUserProperty(const std::string& dataFolder, const std::string& key, int value, std::string& error) {
  const std::string path = dataFolder + "properties.txt";
  std::string bytes;
  readWhole(path, bytes);
  PropertyTable table;
  parsePropertyText(bytes, table);
  const auto found = table.find(key);
  if (found != table.end() && found->second == std::to_string(value)) return true;
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!bytes.empty() && bytes.back() != '\n') out << '\n';
  out << key << ": " << value << '\n';
  out.close();
  if (!out) error = "cannot write " + path;
  return static_cast<bool>(out);
}

SimView readSimView(const std::string& environmentFile, const std::string& propertiesFile, int panelWidth,
                    int panelHeight, int rotate90, int rotate180) {
  const PropertyTable environment = readSettings(environmentFile);
  const PropertyTable user = readSettings(propertiesFile);
  SimView view;
  view.panelWidth = panelWidth;
  view.panelHeight = panelHeight;
  view.rotate90 = switchSetting(user, "P_ROT90", defaultRotate90(panelWidth, panelHeight), rotate90);
  view.rotate180 = switchSetting(user, "P_ROT180", "0", rotate180);
  virtualScreenSize(settingOr(environment, "E_VIRTUALSCREEN.width", "400"),
                    settingOr(environment, "E_VIRTUALSCREEN.height", "256"), view.virtualWidth, view.virtualHeight);
  return view;
}
