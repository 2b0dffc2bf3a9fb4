// The remembered picture boxes: the game draws its pictures into the same few boxes in every
// frame, so each box's copy is worked out once (the runs of each row that are drawn and their
// pixels as the page stores them) and then copied with memcpy. A change of the canvas's panel,
// pixel format, virtual screen or rotations leaves every box unused.
#pragma once

#include "display/canvas.h"
#include "display/source_walk.h"

// Works out the copy of the walk of currentImage into the box, unless it is remembered already or
// the memory kept for copies is used up. The picture's pixels must not change while it is
// remembered.
void rememberBox(const BoxKey& key, const PictureWalk& walk);
// Copies the box onto the page when it is remembered for the canvas as it is now; false when not.
bool drawRememberedBox(const BoxKey& key, const Page& page);
void forgetPictureBoxes();
