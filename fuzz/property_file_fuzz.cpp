// Any bytes as environment.txt: loading must not crash, and the written form of what was loaded
// must read back to the same table, apart from keys that begin with '#' or '!' (written, then
// read as comments).
#include "config/catalogue.h"
#include "config/properties.h"
#include "config/properties_internal.h"
#include "config/property_file.h"
#include "fuzz_root.h"

#include <cstdint>
#include <cstdlib>

namespace {

const char environmentFile[] = "/mnt/sdcard/Tarnok/environment.txt";

PropertyTable surviving(const PropertyTable& table) {
  PropertyTable kept;
  for (const auto& entry : table)
    if (entry.first.empty() || (entry.first[0] != '#' && entry.first[0] != '!')) kept.insert(entry);
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = (prepareFuzzDataDirectory(), true);
  (void)prepared;
  writeFuzzFile(environmentFile, data, size);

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
