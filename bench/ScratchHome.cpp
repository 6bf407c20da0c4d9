/*
 * Points HOME at a fresh temporary folder for one body run inside a JUCE initialiser, then deletes
 * the folder; the benchmark runner is one such body.
 */
#include "ScratchHome.h"

#include "StateFixtures.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

int runInScratchHome(const std::function<int()>& body)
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
    // Without this a set XDG_CONFIG_HOME could still send config lookups outside the scratch
    // folder.
    unsetenv("XDG_CONFIG_HOME");

    int result = 0;
    {
        // The inner scope ends the framework's lifetime before the folder is deleted.
        juce::ScopedJuceInitialiser_GUI juce;
        result = body();
    }
    scratch.deleteRecursively();
    return result;
}

int runBenchmarksInScratchHome(int argc, char** argv, const std::function<void()>& prepare)
{
    return runInScratchHome(
        [&]
        {
            if (prepare)
                prepare();
            // Initialize strips the flags it knows from argc and argv, so only leftovers are
            // reported as unrecognised.
            benchmark::Initialize(&argc, argv);
            const bool unrecognised = benchmark::ReportUnrecognizedArguments(argc, argv);
            if (!unrecognised)
                benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            return unrecognised ? 1 : 0;
        });
}
