// Any bytes as environment.txt: loading must not crash, and the written form of what was loaded
// must read back to the same table, apart from keys that begin with '#' or '!' (written, then
// read as comments).
#include "config/catalogue.h"
#include "config/properties.h"
#include "config/properties_internal.h"
#include "config/property_file.h"
#include "platform/platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

const char environmentFile[] = "/mnt/sdcard/Tarnok/environment.txt";

void makeDataDirectory() {
  char path[4096];
  if (!resolvePath("/mnt/sdcard/Tarnok", path, sizeof path)) std::abort();
  const std::string directory = path;
  for (size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
    mkdir(directory.substr(0, slash).c_str(), 0755);
    if (slash == std::string::npos) break;
  }
}

void writeEnvironmentFile(const uint8_t* data, size_t size) {
  FILE* file = platformFopen(environmentFile, "w");
  if (!file) std::abort();
  if (std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
}

PropertyTable surviving(const PropertyTable& table) {
  PropertyTable kept;
  for (const auto& entry : table)
    if (entry.first.empty() || (entry.first[0] != '#' && entry.first[0] != '!')) kept.insert(entry);
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = (makeDataDirectory(), true);
  (void)prepared;
  writeEnvironmentFile(data, size);

  resetPropertyStore();
  loadPropertyFile(PropertyKind::Environment);
  const PropertyTable loaded = *environmentProperties;

  // The writer's bytes, read back without the disk: a save syncs the card and would slow every run.
  PropertyTable reread;
  parsePropertyText(formatPropertyFile(PropertyKind::Environment, loaded), reread);
  if (reread != surviving(loaded)) std::abort();

  readPictureAndColourSettings();
  return 0;
}
