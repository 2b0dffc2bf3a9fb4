// The two property files of the data directory: environment.txt for environment properties,
// properties.txt for user properties. Lines "key=value" or "key: value", comments from a '#' or
// '!' in the first byte, and a header of comment lines at the top of each written file.
#pragma once

#include "config/property_table.h"
#include "device/data_file.h"

#include <string>
#include <string_view>

// Adds the entries of the kind's file to table; a missing or unreadable file adds none.
void readPropertyFile(PropertyKind kind, PropertyTable& table);
// The same reading of the settings file at one of the system's fixed paths, by the same rules (a
// regular file of at most 1 MiB); adds nothing and returns the fault, unlogged, when it cannot.
FileFault readPropertyFileAt(const char* fixedPath, PropertyTable& table);
// Replaces the kind's file by the table's entries; false, with the old file kept, when the new
// one cannot be written whole.
bool writePropertyFile(PropertyKind kind, const PropertyTable& table);

// One line without its line feed; false for a comment and for a line without '=' or ':'.
bool parsePropertyLine(std::string_view line, std::string& key, std::string& value);
// Every line of a file's bytes into the table; a later line for a key replaces an earlier one.
void parsePropertyText(std::string_view text, PropertyTable& table);
// The bytes of a kind's file: its header lines, then "key: value" for each entry in key order.
std::string formatPropertyFile(PropertyKind kind, const PropertyTable& table);
