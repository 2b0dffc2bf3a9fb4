// The page starts the game through here rather than through the runtime's own start, which no
// longer sees what main returns once main has slept: the status goes to the runtime's exit,
// which runs the program's exit handlers and tells the page (Module.onExit).
#include <emscripten.h>

int main(int argc, char** argv);

void webStartGame(int argc, char** argv) { emscripten_force_exit(main(argc, argv)); }
