// The two kinds of settings and the table that holds one kind, shared by the property store and
// the property file reader and writer.
#pragma once

#include <map>
#include <string>

// Chosen by a key's first byte: 'E' environment properties (environment.txt), 'P' user
// properties (properties.txt).
enum class PropertyKind { Environment, User };

// Keys ordered byte-wise as unsigned bytes, the shorter first on a common prefix.
using PropertyTable = std::map<std::string, std::string>;
