// One engine's process() against juce::dsp::Reverb on the same input, in one binary so
// the ratios come from one run.
#include "BenchSubjects.h"
#include "BenchSupport.h"

#include "engine/ReverbEngine.h"

#include <memory>

namespace
{
// Pushes every parameter index, 0 to numParameters - 1, into the engine from the same table the
// plug-in benchmarks use.
void setHall(ReverbEngine& e, double shimmer, double saturate, double stereo, double modulate = 0.5)
{
    const auto values = hallValues(shimmer, saturate, stereo, modulate);
    for (int i = 0; i < numParameters; ++i)
        e.setParameter(i, values[(size_t)i]);
}

void engineMono(benchmark::State& state, double shimmer, double saturate, double modulate)
{
    // One engine only, constructed with false and with Stereo at 0.
    auto engine = std::make_unique<ReverbEngine>(benchSampleRate, false);
    setHall(*engine, shimmer, saturate, 0.0, modulate);
    runBlocks(state, [&](const float* inL, const float* inR, float* outL, float* outR, int n)
              { engine->process(inL, inR, outL, outR, n); });
}

void BM_EngineShimmerOff(benchmark::State& state)
{
    engineMono(state, 0.0, 0.0, 0.5);
}

// Modulate 0: the taps never move, so the LFO work is only the phase bookkeeping.
void BM_EngineModulateOff(benchmark::State& state)
{
    engineMono(state, 0.0, 0.0, 0.0);
}

void BM_EngineShimmerPlusUpDownSoft(benchmark::State& state)
{
    // Full shimmer with saturation at 0.5, the same settings as the plug-in's shimmer benchmark.
    engineMono(state, 1.0, 0.5, 0.5);
}

void BM_EngineStereoPair(benchmark::State& state)
{
    auto left = std::make_unique<ReverbEngine>(benchSampleRate, false);
    // The pair differs only in the constructor flag, false for left and true for right; both get
    // Stereo at 1.
    auto right = std::make_unique<ReverbEngine>(benchSampleRate, true);
    setHall(*left, 0.0, 0.0, 1.0);
    setHall(*right, 0.0, 0.0, 1.0);
    runBlocks(state,
              [&](const float* inL, const float* inR, float* outL, float* outR, int n)
              {
                  left->process(inL, inR, outL, outR, n);
                  // The right engine writes the same output buffers after the left, so each
                  // frame's figures cover the cost of both engines.
                  right->process(inL, inR, outL, outR, n);
              });
}

void BM_JuceDspReverb(benchmark::State& state)
{
    // state.range(0) is the block size, so the peer is prepared for exactly the blocks runBlocks
    // feeds it.
    PeerReverb peer(static_cast<int>(state.range(0)));
    runBlocks(state, [&](const float* inL, const float* inR, float* outL, float* outR, int n)
              { peer.process(inL, inR, outL, outR, n); });
}
} // namespace

BENCHMARK(BM_JuceDspReverb)->QUILLMERE_BLOCK_SIZES;
BENCHMARK(BM_EngineShimmerOff)->QUILLMERE_BLOCK_SIZES;
BENCHMARK(BM_EngineModulateOff)->QUILLMERE_BLOCK_SIZES;
BENCHMARK(BM_EngineShimmerPlusUpDownSoft)->QUILLMERE_BLOCK_SIZES;
// Measured at two block sizes only, one live-playing size and the common default.
BENCHMARK(BM_EngineStereoPair)->Arg(64)->Arg(512);
