/*
 * Builds a session on the heap and copies both names into its fixed buffers. Nothing is opened or
 * sent.
 */
#include "platform/navigation_session.h"

#include <cstdio>
#include <new>
#include <unistd.h>

const char navigationServerName[] = INAROW_NAVIGATION_SERVER;

NavigationSession* createNavigationSession(const char* clientName, const char* serverName, int processId) {
  NavigationSession* session = new (std::nothrow) NavigationSession;
  if (!session) return nullptr;
  // snprintf cuts a name longer than 31 characters and always ends the buffer with a null, so a
  // long name never overruns it.
  std::snprintf(session->clientName, sizeof session->clientName, "%s", clientName);
  std::snprintf(session->serverName, sizeof session->serverName, "%s", serverName);
  session->processId = processId == -1 ? static_cast<int>(getpid()) : processId;
  return session;
}
