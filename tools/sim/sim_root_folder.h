// The simulation root the game runs in: a temporary folder removed at the end, or one the user
// names and keeps; its data folder seeded from the default pictures and settings with a theme
// over them; the rotation switches written into its properties.txt; and the view of the panel
// worked out from the settings the game will read, before anything is made.
//
// Nothing outside the root is created, changed or removed: a kept root is refused when it is
// "/", when it holds a device node, or when a link (or a second name of a file) stands where
// the simulator or the game writes; the simulator writes below the root's open folder with
// openat and follows no link; and a lock on the root keeps a second simulator out.
#pragma once

#include "sim_view.h"

#include "config/property_table.h"

#include <string>
#include <vector>

// A file of the data folder and where its seed comes from.
struct SeedFile {
  std::string name;
  std::string source;
};

class SimRootFolder {
 public:
  SimRootFolder() = default;
  ~SimRootFolder();  // removes a temporary root
  SimRootFolder(const SimRootFolder&) = delete;
  SimRootFolder& operator=(const SimRootFolder&) = delete;

  // The temporary root folder made for this run (removed with this object), or the kept root
  // folder (made when only it is missing), checked, locked and given the device's folders; false
  // with error set when it cannot be made or is refused.
  bool make(const std::string& folder, bool temporary, const std::vector<SeedFile>& seeds, std::string& error);
  const std::string& path() const { return path_; }
  bool isTemporary() const { return temporary_; }
  int lockDescriptor() const { return folder_; }  // the open root, locked
  std::string dataFolder() const { return dataFolderOf(path_); }

  // Writes bytes to the file at relative path below the root, through no link; with replace
  // false an existing file is kept. False with error set when it cannot be written.
  bool writeFile(const std::string& relative, const std::string& bytes, bool replace, std::string& error) const;
  // Appends bytes to the file at relative path below the root, through no link.
  bool appendFile(const std::string& relative, const std::string& bytes, std::string& error) const;
  // Removes the FIFO or file at relative path below the root, if there is one.
  void removeFile(const std::string& relative) const;

  static std::string dataFolderOf(const std::string& root) { return root + "/mnt/sdcard/Tarnok/"; }

 private:
  std::string path_;
  bool temporary_ = false;
  int folder_ = -1;
};

// Refuses a --root value before anything is made: one whose parent folder does not exist, "/",
// or an existing root that holds a device node or a link (or a file with a second name) where
// the simulator or the game writes. seeds names the data folder's files the run writes.
bool checkKeptRoot(const std::string& folder, const std::vector<SeedFile>& seeds, std::string& error);

// The default files that exist in assets, each replaced by the theme's file of that name, and
// the theme's other files (none when theme is empty); false with error set when a folder cannot
// be read.
bool listSeedFiles(const std::string& assets, const std::string& theme, std::vector<SeedFile>& files,
                   std::string& error);

// Copies each seed file into the root's data folder, only where it is missing unless replace is
// set; false with error set when a file cannot be read or written.
bool seedDataFolder(const SimRootFolder& root, const std::vector<SeedFile>& files, bool replace, std::string& error);

// The file that the data folder will hold under name after seeding: the one there, or its seed.
// Empty when there will be none.
std::string settledFile(const std::string& dataFolder, const std::vector<SeedFile>& files, bool replace,
                        const std::string& name);

// Sets "key: value" in the root's properties.txt by appending the line, where a later line wins;
// nothing is written when the file already gives that value.
bool setUserProperty(const SimRootFolder& root, const std::string& key, int value, std::string& error);

// The two settings files (either may be empty or missing) read by the game's own code, with its
// rules for what it leaves out (a file too large, not a regular file), where they are: nothing
// is made for it. It leaves INAROW_ROOT at "/" in this process, for the game's reader: call it
// first before any thread starts. False with error set when they cannot be read.
bool readGameSettings(const std::string& environmentFile, const std::string& propertiesFile, PropertyTable& environment,
                      PropertyTable& user, std::string& error);

// The rotation switches and the virtual screen size from the two settings tables, with the
// game's defaults for what they leave out; a rotation switch of 0 or 1 overrides the file's.
SimView readSimView(const PropertyTable& environment, const PropertyTable& user, int panelWidth, int panelHeight,
                    int rotate90, int rotate180);
