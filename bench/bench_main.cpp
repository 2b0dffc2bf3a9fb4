// inarow_bench: the drawing's benchmarks.
//   inarow_bench [benchmark options]   every scene in every form (Google Benchmark where built
//                                      with it, otherwise a table of times per frame)
//   inarow_bench --frames=N --scene=NAME [--form=ours|reference|pixman|memset]
//                                      N frames of one scene in one form, for callgrind
// --assets=DIR reads the pictures from DIR instead of the source tree's assets.
#include "bench_runner.h"
#include "scenes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef INAROW_ASSETS_DIR
#define INAROW_ASSETS_DIR "assets"
#endif

// callgrind counts from the entry to the return of this function: --toggle-collect=inarowBenchFrames.
extern "C" __attribute__((noinline)) void inarowBenchFrames(const Scene* scene, Form form, int frames) {
  for (int i = 0; i < frames; ++i) drawFrame(*scene, form);
}

namespace {

bool takeOption(const char* argument, const char* name, std::string& value) {
  const size_t length = std::strlen(name);
  if (std::strncmp(argument, name, length) != 0 || argument[length] != '=') return false;
  value = argument + length + 1;
  return true;
}

int runFrames(const std::string& sceneName, const std::string& formText, int frames) {
  const Scene* scene = findScene(sceneName);
  Form form = Form::Ours;
  if (!scene || !parseForm(formText, form)) {
    std::fprintf(stderr, "inarow_bench: unknown scene \"%s\" or form \"%s\"; scenes:", sceneName.c_str(),
                 formText.c_str());
    for (const Scene& s : benchScenes()) std::fprintf(stderr, " %s", s.name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  if (form == Form::Pixman && !pixmanAvailable()) {
    std::fprintf(stderr, "inarow_bench: built without pixman\n");
    return 2;
  }
  startScene(*scene, form);
  const auto start = std::chrono::steady_clock::now();
  inarowBenchFrames(scene, form, frames);
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  std::printf("%s %s: %d frames, %.1f us per frame\n", scene->name, formName(form), frames, spent.count() / frames);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string assets = INAROW_ASSETS_DIR;
  std::string scene;
  std::string form = "ours";
  std::string framesText;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (!takeOption(argv[i], "--assets", assets) && !takeOption(argv[i], "--scene", scene) &&
        !takeOption(argv[i], "--form", form) && !takeOption(argv[i], "--frames", framesText))
      rest.push_back(argv[i]);
  }
  if (!setUpBench(assets)) return 1;
  if (!framesText.empty()) {
    const int frames = std::atoi(framesText.c_str());
    if (frames < 1) {
      std::fprintf(stderr, "inarow_bench: --frames needs a count of 1 or more\n");
      return 2;
    }
    return runFrames(scene, form, frames);
  }
  int restCount = static_cast<int>(rest.size());
  return runBenchmarks(restCount, rest.data());
}
