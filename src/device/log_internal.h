// The state of the log that no other module reads: declared for its own file, its tests and their
// helpers only.
#pragma once

#include <cstdint>

extern char pmBuffer[4096];  // collected elapsed-time lines
extern int pmLength;         // bytes in pmBuffer
extern int32_t pmReference;  // clockMs of the last pmStart
