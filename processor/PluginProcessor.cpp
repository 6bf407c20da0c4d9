#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"

TolvarReverbAudioProcessor::TolvarReverbAudioProcessor()
    : AudioProcessor(BusesProperties()
                         .withInput("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new TolvarReverbAudioProcessor(); }

juce::AudioProcessorEditor* TolvarReverbAudioProcessor::createEditor()
{
    return new TolvarReverbAudioProcessorEditor(*this);
}
