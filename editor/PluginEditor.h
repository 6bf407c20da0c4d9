#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class TolvarReverbAudioProcessor;

// Temporary stub window; the real editor replaces it.
class TolvarReverbAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit TolvarReverbAudioProcessorEditor(TolvarReverbAudioProcessor& processor);
    ~TolvarReverbAudioProcessorEditor() override;

    // Shows the processor's current program name; message thread only.
    void refreshPresetLabel();

    void paint(juce::Graphics& g) override;

private:
    void timerCallback() override {}

    TolvarReverbAudioProcessor& audioProcessor;
};
