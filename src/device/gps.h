// GPS feed reader: the altitude above mean sea level from the GGA sentences of the device's NMEA
// feed, read without ever waiting for data.
#pragma once

#include <poll.h>

extern int gpsFeed;           // descriptor of "/var/run/gpsfeed"; -1 while closed
extern pollfd gpsPoll;        // poll record of gpsFeed, asking for POLLIN
extern char gpsBuffer[1024];  // the chunk of the last read; not NUL-terminated
extern double gpsAltitude;    // altitude of the last chunk read, in metres; 0.0 when it had none

int openGpsFeed();  // the descriptor, or -1

// Polls and reads one chunk without waiting; the altitude of this read, or the previous one when
// nothing was read.
double readGpsAltitude();

// Field 9 of the first complete "$GPGGA" sentence in data, or 0.0 when there is none or when the
// field is not a plain decimal number.
double parseGgaAltitude(const char* data, int length);
