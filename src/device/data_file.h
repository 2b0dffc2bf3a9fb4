// The data directory and the guarded opening of the files the program reads or appends to: its
// settings, pictures and log there, and the touch calibration file. Every open is non-blocking
// and only a regular file is accepted, so that nothing put in the place of one (a FIFO without a
// writer, a link to /dev/zero, a device) can hang the program or feed it without end. A fault is
// returned as a value, for the caller to log (logFileFault of device/log.h): the log itself
// appends through this module.
#pragma once

#include <cstdint>

extern const char dataDirectory[];  // "/mnt/sdcard/Tarnok/", ends in a slash

// A file name of the data directory that would lead outside it: absolute, or with a ".." part.
// Names come from settings files and callers, so every loader checks them.
bool leadsOutsideDataDirectory(const char* name);

enum class FileFault { None, OutsideDataDirectory, NameTooLong, Open, NotRegular, UnknownLength, TooLarge };

// An open file to read, positioned at its start.
struct OpenedFile {
  int fd = -1;
  int64_t length = 0;  // bytes in the file when it was opened
};

// Opens one of the system's fixed paths for reading; a file longer than maxLength bytes is
// refused. On a fault nothing stays open.
FileFault openFileToRead(const char* fixedPath, int64_t maxLength, OpenedFile& file);

// The same for a file of the data directory by its name. name receives a copy of the requested
// name, cut to fit, since the caller's text may live in scratchText, which this formats into.
FileFault openDataFileToRead(const char* requested, char (&name)[256], int64_t maxLength, OpenedFile& file);

// Opens a regular file of the data directory for appending, creating it when missing; -1 when
// it cannot be opened or is no regular file.
int openDataFileToAppend(const char* name);
