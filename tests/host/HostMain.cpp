#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

// The plug-in reads and writes files under HOME: point it at a scratch folder before it is loaded, so the
// real user's presets and settings are never touched.
int main(int argc, char** argv)
{
    std::string pattern = (juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName() +
                           "/quillmere-host-XXXXXX")
                              .toStdString();
    if (mkdtemp(pattern.data()) == nullptr)
        return 2;
    const juce::File home(pattern);
    setenv("HOME", pattern.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
