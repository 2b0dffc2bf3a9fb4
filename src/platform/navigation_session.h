// The device vendor's navigation SDK session, reduced to what the program uses of it: a handle
// created once at start-up from a client name, a server name and a process id. It opens nothing
// and sends nothing.
#pragma once

// The vendor's server name; one constant so that a device build can set another.
#ifndef INAROW_NAVIGATION_SERVER
#define INAROW_NAVIGATION_SERVER "NavigationServer"
#endif
extern const char navigationServerName[];

struct NavigationSession {
  char clientName[32];
  char serverName[32];
  int processId;  // -1 asks for the calling process's own id
};

// Null when the session cannot be allocated.
NavigationSession* createNavigationSession(const char* clientName, const char* serverName, int processId);
