#pragma once

#include <functional>

// Runs the benchmarks named on the command line with HOME pointed at a fresh scratch folder, so
// the processor, which reads and writes its settings file and presets, never touches the real
// user's files. prepare runs first, inside the framework's lifetime (to lay out presets, say).
// Returns the program's exit code.
int runBenchmarksInScratchHome(int argc, char** argv, const std::function<void()>& prepare = {});
