// The state of the rules that no other module reads: declared for its own file, its tests and their
// helpers only.
#pragma once

extern int previewCell;  // index of the cell showing the preview, -1 for none
extern bool gameOver;    // ended by a win or a full board; the next release restarts
