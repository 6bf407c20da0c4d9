#include "PluginHost.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <iostream>

// The plug-in reads and writes files in its data folder: point it at a scratch place before it is
// loaded, so the real user's presets and settings are never touched.
int main(int argc, char** argv)
{
    const auto scratch = quillmere_host::useScratchDataFolder();
    if (scratch == juce::File())
    {
        std::cerr << "no scratch data folder: refusing to touch this machine's plug-in files\n";
        return 2;
    }

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }

    scratch.deleteRecursively();
    return result;
}
