// GPS feed reader: the altitude above mean sea level from the GGA sentences of the device's NMEA
// feed, read without ever waiting for data.
#pragma once

#include <poll.h>

int openGpsFeed();  // the descriptor, or -1

// Polls and reads one chunk without waiting; the altitude of this read, or the previous one when
// nothing was read.
double readGpsAltitude();

// Field 9 of the first complete "$GPGGA" sentence in data, or 0.0 when there is none or when the
// field is not a plain decimal number.
double parseGgaAltitude(const char* data, int length);
