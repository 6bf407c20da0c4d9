#include "ScratchHome.h"

#include "StateFixtures.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

int runBenchmarksInScratchHome(int argc, char** argv, const std::function<void()>& prepare)
{
    juce::File scratch;
    try
    {
        scratch = makeUniqueTemporaryFolder("quillmere-bench-");
    }
    catch (const std::exception&)
    {
        std::fprintf(stderr, "cannot create a scratch folder\n");
        return 1;
    }
    setenv("HOME", scratch.getFullPathName().toRawUTF8(), 1);
    unsetenv("XDG_CONFIG_HOME");

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        if (prepare)
            prepare();
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    scratch.deleteRecursively();
    return result;
}
