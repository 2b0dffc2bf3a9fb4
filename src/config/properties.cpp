#include "config/properties.h"
#include "config/properties_internal.h"

#include "config/property_file.h"
#include "device/log.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

PropertyTable* environmentProperties = nullptr;
PropertyTable* userProperties = nullptr;
bool environmentModified = false;
bool userModified = false;

namespace {

bool destructionRegistered = false;  // atexit holds destroyPropertyTables

void destroyPropertyTables() {
  delete environmentProperties;
  environmentProperties = nullptr;
  delete userProperties;
  userProperties = nullptr;
}

// Only the first byte counts: "E" and "P" alone, without the underscore, are keys of a kind.
bool kindOfKey(const char* key, PropertyKind& kind) {
  if (key[0] == 'E') {
    kind = PropertyKind::Environment;
    return true;
  }
  if (key[0] == 'P') {
    kind = PropertyKind::User;
    return true;
  }
  return false;
}

// A key too long for the scratch buffer is cut by snprintf.
void logUnknownKind(const char* key) { logFormatted("Unknown proptype: %s", key); }

// Above about 1e254 the text no longer fits the scratch buffer, and a cut text would be another
// number; such a text is formatted at its full length instead.
std::string numberText(double value) {
  const int length = std::snprintf(scratchText, sizeof scratchText, "%0.1f", value);
  if (length < static_cast<int>(sizeof scratchText)) return scratchText;
  std::vector<char> text(static_cast<size_t>(length) + 1);
  std::snprintf(text.data(), text.size(), "%0.1f", value);
  return std::string(text.data(), static_cast<size_t>(length));
}

}  // namespace

void createPropertyTables() {
  if (!environmentProperties) environmentProperties = new PropertyTable;
  if (!userProperties) userProperties = new PropertyTable;
  if (!destructionRegistered) destructionRegistered = std::atexit(destroyPropertyTables) == 0;
}

void resetPropertyStore() {
  createPropertyTables();
  environmentProperties->clear();
  userProperties->clear();
  environmentModified = false;
  userModified = false;
}

int leadingNumber(const char* text) {
  const long number = std::strtol(text, nullptr, 10);
  if (number > INT_MAX) return INT_MAX;
  if (number < INT_MIN) return INT_MIN;
  return static_cast<int>(number);
}

PropertyTable& propertyTableOf(PropertyKind kind) {
  createPropertyTables();
  return kind == PropertyKind::Environment ? *environmentProperties : *userProperties;
}

bool& modifiedFlagOf(PropertyKind kind) {
  return kind == PropertyKind::Environment ? environmentModified : userModified;
}

// A value the file leaves empty counts as missing. The looked-up key always stays in the table,
// so a kind's file is loaded at most once a run.
const char* getProperty(const char* key, const char* defaultValue) {
  PropertyKind kind;
  if (!kindOfKey(key, kind)) {
    logUnknownKind(key);
    return "";
  }
  PropertyTable& table = propertyTableOf(kind);
  if (table.empty()) loadPropertyFile(kind);
  std::string& value = table[key];
  if (value.empty()) setProperty(key, defaultValue);
  return value.c_str();
}

const char* getNumberProperty(const char* key, float defaultValue) {
  const std::string defaultText = numberText(defaultValue);
  return getProperty(key, defaultText.c_str());
}

// The file of the kind is not loaded first: a table this makes non-empty is never loaded.
void setProperty(const char* key, const char* value) {
  PropertyKind kind;
  if (!kindOfKey(key, kind)) {
    logUnknownKind(key);
    return;
  }
  propertyTableOf(kind)[key] = value;
  modifiedFlagOf(kind) = true;
}

void setNumberProperty(const char* key, double value) {
  const std::string text = numberText(value);
  setProperty(key, text.c_str());
}

void loadPropertyFile(PropertyKind kind) { readPropertyFile(kind, propertyTableOf(kind)); }

void savePropertyFiles() {
  for (PropertyKind kind : {PropertyKind::Environment, PropertyKind::User}) {
    bool& modified = modifiedFlagOf(kind);
    if (modified && writePropertyFile(kind, propertyTableOf(kind))) modified = false;
  }
}
