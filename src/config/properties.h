// The property store: every setting is a named text, looked up with a default supplied by the
// caller. Two kinds, chosen by the key's first byte: 'E' environment properties (environment.txt),
// 'P' user properties (properties.txt). A kind's file is loaded by its first lookup.
#pragma once

#include <map>
#include <string>

enum class PropertyKind { Environment, User };

// Keys ordered byte-wise as unsigned bytes, the shorter first on a common prefix.
using PropertyTable = std::map<std::string, std::string>;

extern PropertyTable* environmentProperties;  // created by createPropertyTables
extern PropertyTable* userProperties;
extern bool environmentModified;  // set by every setProperty of the kind, cleared by a save
extern bool userModified;

// Creates both tables empty, unless they exist, and registers their destruction at process exit.
void createPropertyTables();
// Empties both tables and clears both flags, as at start-up; for tests.
void resetPropertyStore();

// The stored value, which stays valid and unchanged until the key is next set; the empty text
// for a key of no kind.
const char* getProperty(const char* key, const char* defaultValue);
const char* getNumberProperty(const char* key, float defaultValue);
void setProperty(const char* key, const char* value);
void setNumberProperty(const char* key, double value);

// The leading decimal number of a setting's text as strtol in base 10 reads it, 0 without one,
// held to the range of int as the 32-bit device's long holds it, so that host and device agree.
int leadingNumber(const char* text);

// The table and the modified flag of a kind, for the file reader and writer; creates the tables
// when they do not exist yet.
PropertyTable& propertyTableOf(PropertyKind kind);
bool& modifiedFlagOf(PropertyKind kind);
