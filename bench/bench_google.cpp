/*
 * Registers one Google Benchmark per scene and form, named like "full3x3/ours". Each one prepares
 * its scene once and then times drawFrame in microseconds. The remaining arguments go to the
 * library, which runs whichever benchmarks they select.
 */
#include "bench_runner.h"
#include "scenes.h"

#include <benchmark/benchmark.h>

#include <string>

int runBenchmarks(int argc, char** argv) {
  for (const Scene& scene : benchScenes())
    for (const Form form : formsOf(scene)) {
      const std::string name = std::string(scene.name) + "/" + formName(form);
      // The scene is captured by reference into benchScenes' static table, which outlives every
      // run.
      benchmark::RegisterBenchmark(name.c_str(), [&scene, form](benchmark::State& state) {
        startScene(scene, form);
        for (auto _ : state) {
          drawFrame(scene, form);
          benchmark::ClobberMemory();
        }
      })->Unit(benchmark::kMicrosecond);
    }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
