// The program's spine: the start-up that runs before main, the arguments, the opening of the
// display and the touch screen, the pictures, and the single main loop that polls the touch
// screen, hands each sample to the rules and redraws when something changed.
#pragma once

#include "platform/navigation_session.h"

extern bool needsRedraw;  // the screen must be drawn before the next sleep
extern bool exitTapped;   // the last sample was a release on the exit picture
extern int tapX;          // the last sample on the virtual screen
extern int tapY;
extern NavigationSession* navigationSession;  // created at start-up, never used

// Everything that runs before main, in its fixed order.
void initialiseProcess();

// main's body: arguments, devices, pictures, layout, then the main loop.
int runGame(int argc, char** argv);

// The board parameters from the command line; logs and falls back to 3 x 3 when they are wrong.
void parseArguments(int argc, char** argv);

// touchSample mapped to the virtual screen under both rotation switches, into tapX and tapY.
void mapTapToVirtual();

// One touch sample: its point, the exit test and the rules.
void processSample();
