// The timing loop of builds without Google Benchmark: each scene in each form repeated until it
// has run for a while, reported with its ratio to memset of one page.
#include "bench_runner.h"
#include "scenes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

double microsecondsPerFrame(const Scene& scene, Form form, double minimumSeconds) {
  startScene(scene, form);
  for (int frames = 1;; frames *= 2) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) drawFrame(scene, form);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    if (spent.count() >= minimumSeconds) return spent.count() * 1e6 / frames;
  }
}

}  // namespace

int runBenchmarks(int argc, char** argv) {
  const double minimumSeconds = argc > 1 ? std::atof(argv[1]) : 0.5;
  if (argc > 2 || !(minimumSeconds > 0)) {
    std::fprintf(stderr, "usage: inarow_bench [seconds per measurement]\n");
    return 2;
  }
  const Scene* page = findScene("page");
  const double memsetTime = microsecondsPerFrame(*page, Form::Memset, minimumSeconds);
  std::printf("%-10s %-10s %14s %12s\n", "scene", "form", "us per frame", "x memset");
  for (const Scene& scene : benchScenes())
    for (const Form form : formsOf(scene)) {
      const double time = &scene == page ? memsetTime : microsecondsPerFrame(scene, form, minimumSeconds);
      std::printf("%-10s %-10s %14.1f %12.2f\n", scene.name, formName(form), time, time / memsetTime);
    }
  return 0;
}
