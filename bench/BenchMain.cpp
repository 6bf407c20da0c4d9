// The engine and block-callback benchmarks, run in a scratch HOME.
#include "BenchSupport.h"
#include "ScratchHome.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (const char* note = instructionCounterNote())
        std::fprintf(stderr, "instr_per_frame not reported: %s (measure with valgrind --tool=callgrind)\n",
                     note);

    return runBenchmarksInScratchHome(argc, argv);
}
