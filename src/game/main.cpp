// The entry point. The start-up runs before main, as the initialisation of this file's one
// process-wide value, so that every setting is known before main runs.
#include "game/startup.h"

namespace {
const bool processInitialised = (initialiseProcess(), true);
}

int main(int argc, char** argv) {
  (void)processInitialised;
  return runGame(argc, argv);
}
