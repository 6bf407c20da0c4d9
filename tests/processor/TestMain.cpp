#include "TestSupport.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

// The test process never touches the real user's files: HOME points at a scratch folder from the start,
// and each test swaps in its own (TemporaryHome).
int main(int argc, char** argv)
{
    const auto scratch = makeUniqueTemporaryFolder("quillmere-tests-");
    setenv("HOME", scratch.getFullPathName().toRawUTF8(), 1);
    unsetenv("XDG_CONFIG_HOME");

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }

    scratch.deleteRecursively();
    return result;
}
