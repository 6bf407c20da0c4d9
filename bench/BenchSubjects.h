#pragma once

#include "processor/PluginProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

// What the benchmarks and the instruction counts measure, each as a host block of n stereo
// frames: the plug-in's processBlock with the hall settings, and JUCE's own reverb as a peer.

// The whole block callback as a host calls it, at 48 kHz with the engine benchmark's hall
// set as a host sets it (Stereo off), the given shimmer, saturation and modulation depth.
class HallPlugin
{
public:
    HallPlugin(int blockSize, float shimmer, float saturate, float modulate = 0.5f);

    // Processes inL and inR into the plug-in's own buffer.
    void process(const float* inL, const float* inR, int n);
    const float* output(int channel) const { return buffer.getReadPointer(channel); }

private:
    std::unique_ptr<TolvarReverbAudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// juce::dsp::Reverb with a large room, processing a copy of the input in place.
class PeerReverb
{
public:
    explicit PeerReverb(int blockSize);

    void process(const float* inL, const float* inR, float* outL, float* outR, int n);

private:
    std::unique_ptr<juce::dsp::Reverb> reverb;
};
