// The state of the property store that no other module reads: declared for its own file, its tests
// and their helpers only.
#pragma once

#include "config/property_table.h"

extern PropertyTable* environmentProperties;  // created by createPropertyTables
extern PropertyTable* userProperties;
extern bool environmentModified;  // set by every setProperty of the kind, cleared by a save
extern bool userModified;
