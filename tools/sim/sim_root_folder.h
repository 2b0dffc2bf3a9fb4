// The simulation root the game runs in: a temporary folder removed at the end, or one the user
// names and keeps; its data folder seeded from the default pictures and settings with a theme
// over them; the rotation switches written into its properties.txt; and the view of the panel
// worked out from the settings the game will read, before anything is made.
#pragma once

#include "sim_view.h"

#include <string>
#include <vector>

class SimRootFolder {
 public:
  SimRootFolder() = default;
  ~SimRootFolder();  // removes a temporary root
  SimRootFolder(const SimRootFolder&) = delete;
  SimRootFolder& operator=(const SimRootFolder&) = delete;

  // A temporary root when folder is empty; false with error set when it cannot be made.
  bool make(const std::string& folder, std::string& error);
  const std::string& path() const { return path_; }
  std::string dataFolder() const { return dataFolderOf(path_); }

  static std::string dataFolderOf(const std::string& root) { return root + "/mnt/sdcard/Tarnok/"; }

 private:
  std::string path_;
  bool temporary_ = false;
};

// A file of the data folder and where its seed comes from.
struct SeedFile {
  std::string name;
  std::string source;
};

// The default files that exist in assets, each replaced by the theme's file of that name, and
// the theme's other files (none when theme is empty); false with error set when a folder cannot
// be read.
bool listSeedFiles(const std::string& assets, const std::string& theme, std::vector<SeedFile>& files,
                   std::string& error);

// Copies each seed file into the data folder, only where it is missing unless replace is set;
// false with error set when a file cannot be read or written.
bool seedDataFolder(const std::string& dataFolder, const std::vector<SeedFile>& files, bool replace,
                    std::string& error);

// The file that the data folder will hold under name after seeding: the one there, or its seed.
// Empty when there will be none.
std::string settledFile(const std::string& dataFolder, const std::vector<SeedFile>& files, bool replace,
                        const std::string& name);

// Sets "key: value" in the data folder's properties.txt by appending the line, where a later
// line wins; nothing is written when the file already gives that value.
bool setUserProperty(const std::string& dataFolder, const std::string& key, int value, std::string& error);

// The rotation switches and the virtual screen size from the two settings files (either may be
// empty or missing), with the game's defaults for what they leave out; a rotation switch of 0 or
// 1 overrides the file's.
SimView readSimView(const std::string& environmentFile, const std::string& propertiesFile, int panelWidth,
                    int panelHeight, int rotate90, int rotate180);
