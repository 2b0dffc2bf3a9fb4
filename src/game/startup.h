// The program's start: what runs before main, the arguments, the opening of the display and the
// touch screen, the pictures and the board, then the main loop (game/main_loop.h).
#pragma once

// Everything that runs before main, in its fixed order.
void initialiseProcess();

// main's body: arguments, devices, pictures, layout, then the main loop.
int runGame(int argc, char** argv);

// The board parameters from the command line; logs and falls back to 3 x 3 when they are wrong.
void parseArguments(int argc, char** argv);
// The board of those parameters allocated for the virtual screen, or 3 x 3 with a line when it
// does not fit; false when not even 3 x 3 fits.
bool prepareBoard();
