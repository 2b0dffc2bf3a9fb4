// The property store: every setting is a named text, looked up with a default supplied by the
// caller. Two kinds, chosen by the key's first byte: 'E' environment properties (environment.txt),
// 'P' user properties (properties.txt). A kind's file is loaded by its first lookup.
#pragma once

#include "config/property_table.h"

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

// The table and the modified flag of a kind; creates the tables when they do not exist yet.
PropertyTable& propertyTableOf(PropertyKind kind);
bool& modifiedFlagOf(PropertyKind kind);

// Adds the entries of the kind's file to the kind's table; a missing or unreadable file adds none.
void loadPropertyFile(PropertyKind kind);
// Writes the file of each kind whose modified flag is set, environment.txt first, and clears
// that flag. A file that cannot be written whole keeps its old contents and its flag.
void savePropertyFiles();
