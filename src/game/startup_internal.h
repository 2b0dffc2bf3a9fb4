// The state of the start-up that no other module reads: declared for its own file, its tests and
// their helpers only.
#pragma once

#include "platform/navigation_session.h"

extern NavigationSession* navigationSession;  // created at start-up, never used
