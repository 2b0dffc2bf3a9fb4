// The state of the GPS feed reader that no other module reads: declared for its own file, its tests
// and their helpers only.
#pragma once

#include <poll.h>

extern int gpsFeed;           // descriptor of "/var/run/gpsfeed"; -1 while closed
extern pollfd gpsPoll;        // poll record of gpsFeed, asking for POLLIN
extern char gpsBuffer[1024];  // the chunk of the last read; not NUL-terminated
extern double gpsAltitude;    // altitude of the last chunk read, in metres; 0.0 when it had none
