// Diagnostic log and time helpers: one line "### message" per message in Debug.log of the data
// directory, a wrapping millisecond clock, elapsed-time lines collected in blocks, and a few
// text helpers over the shared scratch buffer.
#pragma once

#include "device/data_file.h"

#include <cstdint>

extern char scratchText[256];  // shared text buffer: use or copy a text before the next format

// Appends "### ", the text and a line feed in one write; a line the card has no room for is
// left out whole.
void logMessage(const char* text);
// Formats into scratchText, cutting what does not fit, and logs it.
__attribute__((format(printf, 1, 2))) void logFormatted(const char* format, ...);

// One line naming the file and the fault, "environment.txt: Not a regular file!"; maxLength is
// the limit the file was opened with.
void logFileFault(FileFault fault, const char* name, int64_t maxLength);

// Wall-clock milliseconds in 32-bit wrapping arithmetic; only differences are meaningful.
int32_t clockMs();
int32_t millisecondsOf(int64_t seconds, int64_t microseconds);  // the arithmetic of clockMs

void pmStart();
void pmStep(const char* label);
void pmFlush();

const char* getEnv(const char* name);
void formatTimestamp();        // ctime text of now into scratchText
int stripThroughChar(char c);  // drops scratchText up to and including the first c
