#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Bus layouts a host may offer and whether the effect takes them: mono or stereo in, stereo out only.
struct BusLayoutCase
{
    juce::AudioChannelSet in, out;
    bool accepted;
};

inline const BusLayoutCase busLayoutCases[] = {
    {juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), true},
    {juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true},
    {juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), false},
    {juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false},
    {juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), false},
    {juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::stereo(), false},
    {juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create5point1(), false},
    {juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled(), false},
};

// One main input bus and one main output bus.
inline juce::AudioProcessor::BusesLayout makeBusesLayout(const juce::AudioChannelSet& in,
                                                         const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(in);
    layout.outputBuses.add(out);
    return layout;
}
