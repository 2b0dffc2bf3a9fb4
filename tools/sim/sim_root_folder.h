// The simulation root the game runs in: a temporary folder removed at the end, or one the user
// names and keeps; its data folder seeded with the default pictures and settings and a theme
// over them; the rotation switches written into its properties.txt; and the device settings
// read back from it as the game will read them.
#pragma once

#include "sim_view.h"

#include <string>

class SimRootFolder {
 public:
  SimRootFolder() = default;
  ~SimRootFolder();  // removes a temporary root
  SimRootFolder(const SimRootFolder&) = delete;
  SimRootFolder& operator=(const SimRootFolder&) = delete;

  // A temporary root when folder is empty; false with error set when it cannot be made.
  bool make(const std::string& folder, std::string& error);
  const std::string& path() const { return path_; }
  std::string dataFolder() const { return path_ + "/mnt/sdcard/Tarnok/"; }

 private:
  std::string path_;
  bool temporary_ = false;
};

// Copies the default files that exist in assets, then every file of theme (when not empty)
// over them; false with error set when a folder or a file cannot be read or written.
bool seedDataFolder(const std::string& dataFolder, const std::string& assets, const std::string& theme,
                    std::string& error);

// Appends "key: value" to the data folder's properties.txt, where a later line wins.
bool appendUserProperty(const std::string& dataFolder, const std::string& key, int value, std::string& error);

// The rotation switches and the virtual screen size from the data folder's settings files, with
// the game's defaults for what they leave out.
SimView readSimView(const std::string& dataFolder, int panelWidth, int panelHeight);

bool makeFolders(const std::string& path);  // with the folders on the way
