// Runs every scene in every form and reports the time per frame: with Google Benchmark where the
// build has it, otherwise with a timing loop of our own (the cross build for the device).
#pragma once

int runBenchmarks(int argc, char** argv);
