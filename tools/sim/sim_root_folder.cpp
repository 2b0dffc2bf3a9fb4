/*
 * Makes and guards the simulator's root folder. listSeedFiles gathers the default files and the
 * theme's, which checkKeptRoot and make check the root against and seedDataFolder writes into its
 * data folder. make locks the root, checks a kept root again for links, files with more than one
 * name and device nodes, and makes the device folders; every later write goes through descriptors
 * opened from the locked root without following any link. readGameSettings, settledFile and
 * readSimView then work out which settings the game will read and the view's panel, rotation and
 * virtual screen size.
 */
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
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <fcntl.h>
#include <ftw.h>
#include <iterator>

namespace {

// Only these names are taken from the assets folder, in this order; a missing one is passed over.
const char* const defaultFiles[] = {"x.bmp", "o.bmp", "exit.bmp", "environment.txt", "properties.txt"};

// Below the root: the folders the simulator makes and the files that it or the game writes.
const char* const deviceFolders[] = {"dev/input", "mnt/sdcard/Tarnok", "mnt/flash/sysfile", "var/run"};
// The paths below the root that refuseLinks checks, along with each prefix of the device folders
// and every file in the data folder.
const char* const writtenFiles[] = {"dev/fb",       "dev/fb.info",      "dev/fb.info.new",
                                    "dev/ts",       "dev/input/event0", "mnt/flash/sysfile/cal",
                                    "dev/watchdog", "dev/pwm",          "var/run/gpsfeed"};
const char* const writtenDataFiles[] = {"Debug.log", "environment.txt", "properties.txt", "environment.txt.new",
                                        "properties.txt.new"};
// The trailing slash lets a file name be appended directly.
const char dataFolderBelowRoot[] = "mnt/sdcard/Tarnok/";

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
  // Only a bad stream counts as failure, so an empty file reads as empty bytes.
  return !in.bad();
}

// A name already listed takes the new source and keeps its place, so a theme file replaces the
// default of the same name; a new name is appended.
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
    // Names starting with a dot are skipped, which includes "." and ".."; stat follows links, so a
    // link to a regular file is taken.
    if (entry->d_name[0] != '.' && isFile(from)) putSeed(files, entry->d_name, from);
  }
  closedir(folder);
  return true;
}

const char* settingOr(const PropertyTable& table, const char* key, const char* fallback) {
  const auto found = table.find(key);
  return found == table.end() ? fallback : found->second.c_str();
}

// A switch is on when its leading number is 1, as the game reads it.
bool switchSetting(const PropertyTable& table, const char* key, const char* fallback, int override) {
  // A command-line value of 0 or 1 wins over the file; otherwise the file's value, or the fallback
  // when the key is absent, is on only when its leading number is 1.
  return override >= 0 ? override == 1 : leadingNumber(settingOr(table, key, fallback)) == 1;
}

std::string parentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // For example "a/b" gives "a", "/a" gives "/" and "a" gives ".".
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Every path below the root that the simulator or the game writes, and the folders on the way.
std::vector<std::string> writtenPaths(const std::vector<SeedFile>& seeds) {
  std::vector<std::string> paths;
  for (const char* folder : deviceFolders)
    for (size_t slash = 0; slash != std::string::npos;) {
      slash = std::string(folder).find('/', slash + 1);
      paths.push_back(std::string(folder).substr(0, slash));
    }
  paths.insert(paths.end(), std::begin(writtenFiles), std::end(writtenFiles));
  for (const char* name : writtenDataFiles) paths.push_back(dataFolderBelowRoot + std::string(name));
  for (const SeedFile& seed : seeds) paths.push_back(dataFolderBelowRoot + seed.name);
  return paths;
}

// nftw's callback has no user argument, so the path it found comes back through this variable.
thread_local std::string foundDevice;

int noteDevice(const char* path, const struct stat* entry, int, FTW*) {
  if (!S_ISCHR(entry->st_mode) && !S_ISBLK(entry->st_mode)) return 0;
  foundDevice = path;
  // A nonzero return stops the walk, and nftw returns that 1.
  return 1;
}

// A link where something is written would carry the write outside the root; so would a second
// name (a hard link) of a file written in place.
bool refuseLinks(const std::string& root, const std::vector<SeedFile>& seeds, std::string& error) {
  for (const std::string& relative : writtenPaths(seeds)) {
    const std::string path = root + "/" + relative;
    struct stat entry;
    // A path that does not exist yet is skipped: it will be made fresh.
    if (lstat(path.c_str(), &entry) != 0) continue;
    if (S_ISLNK(entry.st_mode))
      error = "the root holds a link at " + path +
              ", where the simulator or the game writes: it follows no link "
              "out of its root (remove the link)";
    else if (S_ISREG(entry.st_mode) && entry.st_nlink > 1)
      error = "the root's file " + path + " has other names (a hard link): writing it would change them too";
    if (!error.empty()) return false;
  }
  return true;
}

bool refuseDevices(const std::string& root, std::string& error) {
  foundDevice.clear();
  // FTW_PHYS walks links without following them and FTW_MOUNT stays on the root's file system. Any
  // result but 1, a walk error included, lets the root pass.
  if (nftw(root.c_str(), noteDevice, 16, FTW_PHYS | FTW_MOUNT) != 1) return true;
  error = "the root holds the device node " + foundDevice +
          ": a simulation root holds files and FIFOs only (is it a real system's root?)";
  return false;
}

// The folder at relative path below the open folder from, following no link; made when missing
// if make is set. -1 with errno set on failure.
int openFolderBelow(int from, const std::string& relative, bool make) {
  // Works on a duplicate of from, since each step closes the folder before it, which leaves the
  // caller's descriptor open.
  int folder = fcntl(from, F_DUPFD_CLOEXEC, 0);
  std::istringstream parts(relative);
  for (std::string part; folder >= 0 && std::getline(parts, part, '/');) {
    // Empty parts, from "a//b" or a leading slash, are skipped; an empty relative path gives a
    // duplicate of from itself.
    if (part.empty()) continue;
    // An existing entry is accepted here; the openat below then fails with ELOOP or ENOTDIR when
    // it is a link or not a folder.
    if (make && mkdirat(folder, part.c_str(), 0755) != 0 && errno != EEXIST) {
      const int failure = errno;
      close(folder);
      errno = failure;
      return -1;
    }
    const int next = openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // errno is kept before close, which could change it.
    const int failure = errno;
    close(folder);
    folder = next;
    errno = failure;
  }
  return folder;
}

void splitPath(const std::string& relative, std::string& folder, std::string& name) {
  const size_t slash = relative.find_last_of('/');
  folder = slash == std::string::npos ? "" : relative.substr(0, slash);
  // With no slash, the folder is the root itself and the name is the whole path.
  name = relative.substr(slash == std::string::npos ? 0 : slash + 1);
}

bool writeAll(int file, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = write(file, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried; a count of 0 is taken as failure so the loop cannot spin.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    done += static_cast<size_t>(count);
  }
  return true;
}

std::string reasonOf(int failure) {
  if (failure == ELOOP || failure == ENOTDIR)
    return "a link or not a folder on the way (the simulator follows no link)";
  return std::strerror(failure);
}

// Opens the file for writing below the root: no link followed, a regular file of one name only.
// -1 with error set on failure; -2 when it exists and create was asked with keep.
int openToWrite(int root, const std::string& rootPath, const std::string& relative, int flags, std::string& error) {
  std::string folderPath;
  std::string name;
  splitPath(relative, folderPath, name);
  const int folder = openFolderBelow(root, folderPath, true);
  if (folder < 0) {
    error = "cannot write " + rootPath + "/" + relative + ": " + reasonOf(errno);
    return -1;
  }
  // O_NOFOLLOW refuses a link at the last name. O_NONBLOCK keeps the open from waiting for a
  // reader when the name is a FIFO, which the type check below then refuses.
  const int file = openat(folder, name.c_str(), flags | O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  const int failure = errno;
  close(folder);
  // -2 only for an exclusive create that found the file there; writeFile takes it as "keep what is
  // there".
  if (file < 0 && failure == EEXIST && (flags & O_EXCL)) return -2;
  struct stat entry;
  // The type and the single name are checked on the open descriptor, so the file checked is the
  // very one written.
  if (file >= 0 && fstat(file, &entry) == 0 && S_ISREG(entry.st_mode) && entry.st_nlink == 1) return file;
  if (file >= 0) close(file);
  error = "cannot write " + rootPath + "/" + relative + ": " +
          (file >= 0 ? "not a regular file of one name" : reasonOf(failure));
  return -1;
}

}  // namespace

SimRootFolder::~SimRootFolder() {
  // A temporary root is removed whole before the descriptor that holds the lock is closed.
  if (temporary_) removeFolderTree(path_);
  if (folder_ >= 0) close(folder_);
}

bool checkKeptRoot(const std::string& folder, const std::vector<SeedFile>& seeds, std::string& error) {
  const std::string root = withoutTrailingSlashes(folder);
  // The folder that holds the root must exist; the root itself may be made.
  if (!isFolder(parentOf(root))) {
    error = "--root " + folder + ": the folder " + parentOf(root) + " it goes in does not exist";
    return false;
  }
  char real[PATH_MAX];
  // realpath fails for a root that does not exist yet, and such a root passes this test.
  if (realpath(root.c_str(), real) && std::strcmp(real, "/") == 0) {
    error = "--root " + folder + ": the machine's own root / cannot be a simulation root";
    return false;
  }
  struct stat entry;
  if (stat(root.c_str(), &entry) != 0) return true;  // made new: nothing in it yet
  if (!S_ISDIR(entry.st_mode)) {
    error = "--root " + folder + ": not a folder";
    return false;
  }
  return refuseLinks(root, seeds, error) && refuseDevices(root, error);
}

bool SimRootFolder::make(const std::string& folder, bool temporary, const std::vector<SeedFile>& seeds,
                         std::string& error) {
  if (temporary) {
    path_ = folder;
    temporary_ = true;
  } else {
    path_ = withoutTrailingSlashes(folder);
    // An existing path is accepted here; the open with O_DIRECTORY and checkKeptRoot then refuse
    // it when it is not a folder.
    if (mkdir(path_.c_str(), 0755) != 0 && errno != EEXIST) {
      error = "cannot make the root " + path_ + ": " + std::strerror(errno);
      return false;
    }
  }
  folder_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) {
    error = "cannot open the root " + path_ + ": " + std::strerror(errno);
    return false;
  }
  // The lock lasts as long as folder_ is open, which is until the destructor. LOCK_NB makes a
  // second simulator on the same root fail at once instead of waiting.
  if (flock(folder_, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? "the root " + path_ + " is in use by another inarow-sim"
                                 : "cannot lock the root " + path_ + ": " + std::strerror(errno);
    return false;
  }
  // Checked again under the lock: the root may have changed since the plan looked.
  if (!temporary_ && !checkKeptRoot(path_, seeds, error)) return false;
  for (const char* device : deviceFolders) {
    const int made = openFolderBelow(folder_, device, true);
    if (made < 0) {
      error = "cannot make the folder " + path_ + "/" + device + ": " + reasonOf(errno);
      return false;
    }
    close(made);
  }
  // A dev/fb.info.new left by an earlier run is removed before the game starts.
  removeFile("dev/fb.info.new");
  return true;
}

bool SimRootFolder::writeFile(const std::string& relative, const std::string& bytes, bool replace,
                              std::string& error) const {
  // Without replace, O_EXCL turns an existing file into a kept one, so only missing files are
  // seeded.
  const int file = openToWrite(folder_, path_, relative, O_CREAT | (replace ? 0 : O_EXCL), error);
  if (file == -2) return true;
  if (file < 0) return false;
  // Truncating here instead of with O_TRUNC at the open leaves a refused file, such as one with a
  // second name, untouched.
  const bool written = ftruncate(file, 0) == 0 && writeAll(file, bytes);
  // The file is closed even when the write failed; the message takes errno from whichever step
  // failed last.
  if (close(file) != 0 || !written) {
    error = "cannot write " + path_ + "/" + relative + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool SimRootFolder::appendFile(const std::string& relative, const std::string& bytes, std::string& error) const {
  const int file = openToWrite(folder_, path_, relative, O_CREAT | O_APPEND, error);
  if (file < 0) return false;
  const bool written = writeAll(file, bytes);
  if (close(file) != 0 || !written) {
    error = "cannot write " + path_ + "/" + relative + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void SimRootFolder::removeFile(const std::string& relative) const {
  std::string folderPath;
  std::string name;
  splitPath(relative, folderPath, name);
  const int folder = openFolderBelow(folder_, folderPath, false);
  if (folder < 0) return;
  struct stat entry;
  // Only regular files and FIFOs are removed; links, folders and devices stay, and a failed unlink
  // is passed over.
  if (fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
      (S_ISREG(entry.st_mode) || S_ISFIFO(entry.st_mode)))
    unlinkat(folder, name.c_str(), 0);
  close(folder);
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

bool seedDataFolder(const SimRootFolder& root, const std::vector<SeedFile>& files, bool replace, std::string& error) {
  for (const SeedFile& file : files) {
    std::string bytes;
    if (!readWhole(file.source, bytes)) {
      error = "cannot read " + file.source + ": " + std::strerror(errno);
      return false;
    }
    // The first failure stops the seeding; the files written before it stay.
    if (!root.writeFile(dataFolderBelowRoot + file.name, bytes, replace, error)) return false;
  }
  return true;
}

std::string settledFile(const std::string& dataFolder, const std::vector<SeedFile>& files, bool replace,
                        const std::string& name) {
  // The file the game will read: without replace, one already in the data folder stays and is
  // read; otherwise the seed of that name, then whatever the folder holds, and empty when there is
  // none.
  if (!replace && isFile(dataFolder + name)) return dataFolder + name;
  for (const SeedFile& file : files)
    if (file.name == name) return file.source;
  return isFile(dataFolder + name) ? dataFolder + name : "";
}

bool setUserProperty(const SimRootFolder& root, const std::string& key, int value, std::string& error) {
  std::string bytes;
  // A missing file reads as empty, and the line then starts a new one.
  readWhole(root.dataFolder() + "properties.txt", bytes);
  PropertyTable table;
  parsePropertyText(bytes, table);
  const auto found = table.find(key);
  // Nothing is written when the key already holds that value.
  if (found != table.end() && found->second == std::to_string(value)) return true;
  const std::string line =
      (!bytes.empty() && bytes.back() != '\n' ? "\n" : "") + key + ": " + std::to_string(value) + "\n";
  return root.appendFile(dataFolderBelowRoot + std::string("properties.txt"), line, error);
}

namespace {

// The file's path from the machine's root, as the game's reader takes it with "/" as its root.
std::string fromMachineRoot(const std::string& path) {
  // A relative path is made absolute from the working folder; when getcwd fails, the path is
  // passed on as it is.
  if (path.empty() || path[0] == '/') return path;
  char here[PATH_MAX];
  return getcwd(here, sizeof here) ? std::string(here) + "/" + path : path;
}

void readSettingsFile(const std::string& path, PropertyTable& table) {
  if (!path.empty()) readPropertyFileAt(fromMachineRoot(path).c_str(), table);
}

}  // namespace

bool readGameSettings(const std::string& environmentFile, const std::string& propertiesFile, PropertyTable& environment,
                      PropertyTable& user, std::string& error) {
  // The game's reader opens the system's fixed paths below $INAROW_ROOT: with "/" there, it reads
  // the two files where they are, by the rules it reads them with in the game. It only reads, and
  // logs nothing: the game itself logs what it leaves out. This process opens nothing else by
  // those paths and gives the game its own root, so "/" stays once set: the first call, at the
  // start before any thread, sets it, and a restart's call, while the window's threads may read
  // the environment, finds it set and leaves the environment alone.
  const char* root = std::getenv("INAROW_ROOT");
  // setenv is called only when the variable is not already "/", so a later call leaves the
  // environment as it is.
  if (!(root && std::strcmp(root, "/") == 0) && setenv("INAROW_ROOT", "/", 1) != 0) {
    error = std::string("cannot read the settings: ") + std::strerror(errno);
    return false;
  }
  readSettingsFile(environmentFile, environment);
  readSettingsFile(propertiesFile, user);
  return true;
}

SimView readSimView(const PropertyTable& environment, const PropertyTable& user, int panelWidth, int panelHeight,
                    int rotate90, int rotate180) {
  SimView view;
  view.panelWidth = panelWidth;
  view.panelHeight = panelHeight;
  // Without a command-line value or a P_ROT90 setting, the default depends on the panel's size;
  // P_ROT180 defaults to "0".
  view.rotate90 = switchSetting(user, "P_ROT90", defaultRotate90(panelWidth, panelHeight), rotate90);
  view.rotate180 = switchSetting(user, "P_ROT180", "0", rotate180);
  // 400 and 256 stand in when the environment file names no virtual screen size.
  virtualScreenSize(settingOr(environment, "E_VIRTUALSCREEN.width", "400"),
                    settingOr(environment, "E_VIRTUALSCREEN.height", "256"), view.virtualWidth, view.virtualHeight);
  return view;
}
