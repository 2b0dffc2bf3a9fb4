// The platform boundary: every path the program opens is one of the system's fixed paths
// ("/dev/fb", "/mnt/sdcard/Tarnok/Debug.log", ...). The backend linked into the executable
// decides what such a path really opens: the device backend opens it as it is, the sim backend
// opens the same path below a simulation root and answers the framebuffer and PWM requests, and
// the web backend opens it in the browser's in-memory file system with its own framebuffer and
// touch screen (platform_web.cpp).
#pragma once

#include <cstddef>
#include <cstdio>
#include <sys/mman.h>
#include <sys/types.h>

// Writes the path that this build opens for fixedPath into out; false when it does not fit.
bool resolvePath(const char* fixedPath, char* out, size_t outSize);

int platformOpen(const char* fixedPath, int flags, mode_t mode = 0);  // open(2)
FILE* platformFopen(const char* fixedPath, const char* mode);         // fopen(3)
int platformRename(const char* fixedFrom, const char* fixedTo);       // rename(2)
int platformRemove(const char* fixedPath);                            // remove(3)
int platformClose(int fd);                                            // close(2)
int platformIoctl(int fd, unsigned long request, void* arg);          // ioctl(2)

// mmap(2) at an address of the system's choosing; MAP_FAILED when refused.
void* platformMmap(size_t length, int protection, int flags, int fd, off_t offset);
