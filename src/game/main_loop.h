// The game's one loop: it polls the touch screen without blocking, hands each sample to the
// rules, and when idle redraws the screen if something changed, sleeps 150 ms and ends after a
// release on the exit picture.
#pragma once

// Draws the screen, then runs until the exit picture is tapped.
void runMainLoop();

// touchSample mapped to the virtual screen under both rotation switches, into tapX and tapY.
void mapTapToVirtual();

// One touch sample: its point, the exit test and the rules.
void processSample();
