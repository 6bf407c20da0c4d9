#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "StateFixtures.h"
#include "processor/PluginProcessor.h"

// Points HOME at a fresh empty folder for the lifetime of the object and resets the shared settings, so
// no test ever sees the real user's files or another test's.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    juce::File home() const { return folder; }
    juce::File dataFolder() const;
    juce::File presetsFolder() const;
    juce::File settingsFile() const;

    // Writes text as "<Presets>/<name>.xml", creating the folders first.
    void writePreset(const juce::String& name, const juce::String& text) const;

private:
    juce::File folder;
    juce::String previousHome;
};

class ProcessorTest : public ::testing::Test
{
protected:
    TemporaryHome home;
};

std::unique_ptr<TolvarReverbAudioProcessor> makeProcessor();

// Sets a parameter the way the editor or a host does.
void setParameter(TolvarReverbAudioProcessor& p, int index, float value);

// Sets a distinctive value on every parameter: 0.01 * (index + 1).
void setEveryParameter(TolvarReverbAudioProcessor& p);

// Runs buffer through the processor in blocks of blockSize samples.
void processInBlocks(TolvarReverbAudioProcessor& p, juce::AudioBuffer<float>& buffer, int blockSize);

// Deterministic noise in -0.5..0.5.
juce::AudioBuffer<float> makeNoise(int channels, int samples, int seed = 1);

juce::MemoryBlock stateOf(TolvarReverbAudioProcessor& p);
juce::String xmlTextOf(const juce::MemoryBlock& blob);

bool isSilent(const juce::AudioBuffer<float>& buffer);
