#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/ReverbEngine.h"
#include "processor/Parameters.h"

struct StateContent;

class TolvarReverbAudioProcessor : public juce::AudioProcessor, public juce::AudioProcessorParameter::Listener
{
public:
    TolvarReverbAudioProcessor();
    ~TolvarReverbAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;

    // Current normalised value of parameter index (0 to 16); safe on any thread.
    float getParameterValue(int index) const;

    // Restores the state from "<Presets>/<name>.xml"; does nothing when there is no such file.
    void loadPreset(const juce::String& name);
    // The same, telling whether a state was restored: false, and nothing changed, for a file that is
    // missing, unreadable, empty, over the size bound or not XML.
    bool tryLoadPreset(const juce::String& name);

    // Hands every parameter's current value, index 0 to 16, to both engines.
    void syncEnginesFromParameters();

    juce::AudioProcessorValueTreeState parameters;

    // Longest slice handed to the engines at once; the scratch blocks have this size.
    static constexpr int sliceLength = 1024;

private:
    // Takes over a state or preset that was read whole: values, name, and a clear of the engines.
    void restoreState(const StateContent& content);
    // Takes over the values and clearing requested since the last block; audio thread only.
    void applyPendingChanges();
    void clearEngines();
    void noteEnginesCleared();
    // Clears the engines for a faulty block, unless the last such clear was too recent.
    void recoverWhenAllowed();
    // Runs one engine over n samples; a null input is silence, a null output is discarded.
    void processWithEngine(ReverbEngine& engine, const float* inL, const float* inR, float* outL, float* outR,
                           int n);
    void queueParameter(int index, float value);
    void refreshEditorPresetLabel();

    ReverbEngine leftEngine;
    ReverbEngine rightEngine;
    std::atomic<bool> stereoInput{true};

    juce::CriticalSection presetNameLock;
    juce::String presetName;

    // Hand-over to the audio thread: any thread stores a value and then raises its bit; processBlock
    // takes the bits and applies the values in index order, then any requested clearing.
    std::array<std::atomic<float>, numParameters> pendingValues;
    std::atomic<std::uint32_t> pendingMask{0};
    std::atomic<bool> clearPending{false};

    std::array<juce::RangedAudioParameter*, numParameters> parameterPointers{};

    // Audio thread only: whether the engines hold anything since they were last cleared, whether faulty
    // audio has asked for a clear not yet done (the engines stay silent meanwhile), and the samples
    // processed since faulty audio last cleared them.
    bool enginesRanSinceClear = false;
    bool recoveryClearOwed = false;
    int samplesSinceRecoveryClear = 0;

    // Silence for the inputs an engine does not hear and a sink for the outputs that have no channel.
    std::array<float, sliceLength> silence{};
    std::array<float, sliceLength> discard{};

    struct PresetLabelRefresher : juce::AsyncUpdater
    {
        explicit PresetLabelRefresher(TolvarReverbAudioProcessor& p) : owner(p) {}
        void handleAsyncUpdate() override { owner.refreshEditorPresetLabel(); }
        TolvarReverbAudioProcessor& owner;
    };
    PresetLabelRefresher presetLabelRefresher{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TolvarReverbAudioProcessor)
};
