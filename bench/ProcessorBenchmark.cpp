// The whole block callback as a host calls it: parameter hand-over, both engines' routing,
// the finite-sample check.
#include "BenchSupport.h"

#include "processor/PluginProcessor.h"

#include <memory>

namespace
{
// The engine benchmark's hall, set as a host sets it; Stereo off.
void setHall(TolvarReverbAudioProcessor& p, float shimmer, float saturate)
{
    const auto values = hallValues(shimmer, saturate, 0.0);
    for (int i = 0; i < numParameters; ++i)
        p.parameters.getParameter(parameterIDs[i])
            ->setValueNotifyingHost(static_cast<float>(values[(size_t)i]));
}

void processorStereo(benchmark::State& state, float shimmer, float saturate)
{
    const int block = static_cast<int>(state.range(0));
    auto processor = std::make_unique<TolvarReverbAudioProcessor>();
    processor->prepareToPlay(benchSampleRate, block);
    setHall(*processor, shimmer, saturate);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    runBlocks(state,
              [&](const float* inL, const float* inR, float*, float*, int n)
              {
                  buffer.copyFrom(0, 0, inL, n);
                  buffer.copyFrom(1, 0, inR, n);
                  processor->processBlock(buffer, midi);
                  benchmark::DoNotOptimize(buffer.getReadPointer(0));
              });
}

void BM_ProcessBlockShimmerOff(benchmark::State& state)
{
    processorStereo(state, 0.0f, 0.0f);
}

void BM_ProcessBlockShimmerPlusUpDownSoft(benchmark::State& state)
{
    processorStereo(state, 1.0f, 0.5f);
}
} // namespace

BENCHMARK(BM_ProcessBlockShimmerOff)->QUILLMERE_BLOCK_SIZES;
BENCHMARK(BM_ProcessBlockShimmerPlusUpDownSoft)->QUILLMERE_BLOCK_SIZES;
