// Builds without pixman: the comparison with it is left out.
#include "pixman_frame.h"

bool pixmanAvailable() { return false; }
void pixmanUsePages(uint8_t*, int, int, int) {}
int pixmanAddPicture(const uint16_t*, int, int) { return 0; }
void pixmanFill(int, int, int, int, int, int, int, int) {}
void pixmanComposite(int, int, int, int, int, int) {}
