/*
 * Builds the two benchmark subjects, a prepared plug-in processor with a reused stereo buffer and
 * a prepared juce::dsp::Reverb, both sized for one block length, so n must never exceed it.
 */
#include "BenchSubjects.h"

#include "BenchSupport.h"

#include <algorithm>

HallPlugin::HallPlugin(int blockSize, float shimmer, float saturate, float modulate)
    : processor(std::make_unique<TolvarReverbAudioProcessor>()), buffer(2, blockSize)
{
    processor->prepareToPlay(benchSampleRate, blockSize);
    // Stereo is passed as 0 here, so the hall always runs with Stereo off.
    const auto values = hallValues(shimmer, saturate, 0.0, modulate);
    for (int i = 0; i < numParameters; ++i)
        processor->parameters.getParameter(parameterIDs[i])
            ->setValueNotifyingHost(static_cast<float>(values[(size_t)i]));
}

void HallPlugin::process(const float* inL, const float* inR, int n)
{
    buffer.copyFrom(0, 0, inL, n);
    buffer.copyFrom(1, 0, inR, n);
    processor->processBlock(buffer, midi);
}

PeerReverb::PeerReverb(int blockSize) : reverb(std::make_unique<juce::dsp::Reverb>())
{
    juce::dsp::Reverb::Parameters p;
    p.roomSize = 0.9f;
    reverb->setParameters(p);
    reverb->prepare({static_cast<double>(benchSampleRate), static_cast<juce::uint32>(blockSize), 2});
}

void PeerReverb::process(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    // The reverb works in place, so the input is copied to the outputs first and the caller's
    // input stays untouched.
    std::copy(inL, inL + n, outL);
    std::copy(inR, inR + n, outR);
    float* channels[2] = {outL, outR};
    juce::dsp::AudioBlock<float> block(channels, 2, static_cast<size_t>(n));
    reverb->process(juce::dsp::ProcessContextReplacing<float>(block));
}
