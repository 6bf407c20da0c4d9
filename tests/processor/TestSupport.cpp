/*
 * Implements the shared test helpers. TemporaryHome points HOME at a fresh folder and resets the
 * shared pluginWidth setting both when it is built and when it is destroyed, and its path
 * accessors all derive from that folder. The other helpers build processors, set parameters
 * through the parameter tree as a host would, run audio in sub-blocks, make seeded noise, and
 * capture or unwrap saved state.
 */
#include "TestSupport.h"

#include "processor/PluginSettings.h"
#include "processor/StateEnvelope.h"

#include <cstdlib>
#include <vector>

TemporaryHome::TemporaryHome()
{
    folder = makeUniqueTemporaryFolder("quillmere-home-");
    // Saved so the destructor can put HOME back once this test's folder is gone.
    previousHome = juce::SystemStats::getEnvironmentVariable("HOME", {});
    setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    // -1 is the width the tests expect when no settings file has been read.
    pluginSettings.pluginWidth = -1;
}

TemporaryHome::~TemporaryHome()
{
    // Read-only flags are cleared recursively first so that the deletion can succeed.
    folder.setReadOnly(false, true);
    folder.deleteRecursively();
    setenv("HOME", previousHome.toRawUTF8(), 1);
    // Reset again so that a width loaded during this test does not carry into the next one.
    pluginSettings.pluginWidth = -1;
}

juce::File TemporaryHome::dataFolder() const
{
    return folder.getChildFile(".config/Orrindale/Quillmere");
}
juce::File TemporaryHome::presetsFolder() const
{
    return dataFolder().getChildFile("Presets");
}
juce::File TemporaryHome::settingsFile() const
{
    return dataFolder().getChildFile("Settings.json");
}

void TemporaryHome::writePreset(const juce::String& name, const juce::String& text) const
{
    presetsFolder().createDirectory();
    // A failed assertion here ends only this helper; the calling test still fails but keeps
    // running.
    ASSERT_TRUE(presetsFolder().getChildFile(name + ".xml").replaceWithText(text, false, false, "\n"));
}

std::unique_ptr<TolvarReverbAudioProcessor> makeProcessor()
{
    return std::make_unique<TolvarReverbAudioProcessor>();
}

void setParameter(TolvarReverbAudioProcessor& p, int index, float value)
{
    p.parameters.getParameter(parameterIDs[index])->setValueNotifyingHost(value);
}

void setEveryParameter(TolvarReverbAudioProcessor& p)
{
    // Index 0 gets 0.01, index 1 gets 0.02, and so on.
    for (int i = 0; i < numParameters; ++i)
        setParameter(p, i, 0.01f * (float)(i + 1));
}

void processInBlocks(TolvarReverbAudioProcessor& p, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 run as 512, then 488.
        const int n = std::min(blockSize, buffer.getNumSamples() - start);
        // The view shares the buffer's memory, so the processor's output lands in buffer itself.
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        p.processBlock(view, midi);
    }
}

juce::AudioBuffer<float> makeNoise(int channels, int samples, int seed)
{
    juce::Random random(seed);
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(c, i, random.nextFloat() - 0.5f);
    return buffer;
}

juce::MemoryBlock stateOf(TolvarReverbAudioProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation(blob);
    return blob;
}

juce::String xmlTextOf(const juce::MemoryBlock& blob)
{
    const auto text = StateEnvelope::unwrap(blob);
    // If unwrapping fails, the result is an empty string.
    return text ? juce::String::fromUTF8(text->data, (int)text->numBytes) : juce::String();
}

bool isSilent(const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample(c, i) != 0.0f)
                return false;
    return true;
}
