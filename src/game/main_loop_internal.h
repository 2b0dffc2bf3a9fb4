// The state of the main loop that no other module reads: declared for its own file, its tests and
// their helpers only.
#pragma once

extern bool needsRedraw;  // the screen must be drawn before the next sleep
extern bool exitTapped;   // the last sample was a release on the exit picture
extern int tapX;          // the last sample on the virtual screen
extern int tapY;
