#pragma once

#include <functional>

// Runs body with HOME pointed at a fresh scratch folder, inside the framework's lifetime, so
// the processor, which reads and writes its settings file and presets, never touches the real
// user's files. Returns body's result, or 1 when no scratch folder can be made.
int runInScratchHome(const std::function<int()>& body);

// Runs the benchmarks named on the command line in a scratch HOME. prepare runs first, inside
// the framework's lifetime (to lay out presets, say). Returns the program's exit code.
int runBenchmarksInScratchHome(int argc, char** argv, const std::function<void()>& prepare = {});
