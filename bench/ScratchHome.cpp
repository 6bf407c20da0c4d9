#include "ScratchHome.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int runBenchmarksInScratchHome(int argc, char** argv, const std::function<void()>& prepare)
{
    auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("quillmere-bench-")
                       .getFullPathName() +
                   "XXXXXX";
    std::vector<char> path(pattern.toRawUTF8(), pattern.toRawUTF8() + pattern.getNumBytesAsUTF8() + 1);
    if (mkdtemp(path.data()) == nullptr)
    {
        std::fprintf(stderr, "cannot create a scratch folder\n");
        return 1;
    }
    const juce::File scratch(juce::String::fromUTF8(path.data()));
    setenv("HOME", path.data(), 1);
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
