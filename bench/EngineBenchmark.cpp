// One engine's process() on 48 kHz white noise in 512-sample blocks, with denormals
// flushed as the plug-in runs it, next to juce::dsp::Reverb on the same input.
// Counters: ns_per_frame (time per stereo sample frame) and realtime (times faster than
// real time at 48 kHz).
#include "engine/ReverbEngine.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <memory>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{
constexpr int sampleRate = 48000;
constexpr int blockSize = 512;
constexpr int inputLength = 10 * sampleRate;

// Flush-to-zero and denormals-are-zero for the scope, as the plug-in's block callback does.
class FlushDenormals
{
public:
    FlushDenormals()
    {
#if defined(__SSE__)
        saved = _mm_getcsr();
        _mm_setcsr(saved | 0x8040u);
#endif
    }
    ~FlushDenormals()
    {
#if defined(__SSE__)
        _mm_setcsr(saved);
#endif
    }

private:
    unsigned saved = 0;
};

const std::vector<float>& noise(int channel)
{
    static const std::vector<float> channels[2] = {
        []
        {
            std::vector<float> v(inputLength);
            uint32_t s = 12345u;
            for (auto& x : v)
            {
                s = s * 1664525u + 1013904223u;
                x = 0.5f * (static_cast<float>(s >> 8) / 8388608.0f - 1.0f);
            }
            return v;
        }(),
        []
        {
            std::vector<float> v(inputLength);
            uint32_t s = 777u;
            for (auto& x : v)
            {
                s = s * 1664525u + 1013904223u;
                x = 0.5f * (static_cast<float>(s >> 8) / 8388608.0f - 1.0f);
            }
            return v;
        }()};
    return channels[channel];
}

// A typical hall: mid decay, modulation, gentle filtering.
void setHall(ReverbEngine& e, double shimmer, double saturate, double stereo)
{
    const double values[numParameters] = {1.0, 0.8, 0.6, 0.5, 0.5,     0.5,    0.1,      0.8, 0.5,
                                          0.5, 0.8, 0.7, 0.5, shimmer, stereo, saturate, 0.0};
    for (int i = 0; i < numParameters; ++i)
        e.setParameter(i, values[i]);
}

void setCounters(benchmark::State& state)
{
    const double frames = static_cast<double>(state.iterations()) * blockSize;
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(frames / sampleRate, benchmark::Counter::kIsRate);
}

// Runs `processBlock(inL, inR, outL, outR)` over the noise, 512 frames per iteration.
template <typename Fn> void runBlocks(benchmark::State& state, Fn&& processBlock)
{
    FlushDenormals flush;
    const auto& inL = noise(0);
    const auto& inR = noise(1);
    std::vector<float> outL(blockSize), outR(blockSize);
    int pos = 0;
    // Fill the tanks first so the timing sees a running reverb.
    for (int i = 0; i < sampleRate / blockSize; ++i)
    {
        processBlock(inL.data() + pos, inR.data() + pos, outL.data(), outR.data());
        pos = (pos + blockSize) % (inputLength - blockSize);
    }
    for (auto _ : state)
    {
        processBlock(inL.data() + pos, inR.data() + pos, outL.data(), outR.data());
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
        pos = (pos + blockSize) % (inputLength - blockSize);
    }
    setCounters(state);
}

void engineMono(benchmark::State& state, double shimmer, double saturate)
{
    auto engine = std::make_unique<ReverbEngine>(sampleRate, false);
    setHall(*engine, shimmer, saturate, 0.0);
    runBlocks(state, [&](const float* inL, const float* inR, float* outL, float* outR)
              { engine->process(inL, inR, outL, outR, blockSize); });
}

void BM_EngineShimmerOff(benchmark::State& state)
{
    engineMono(state, 0.0, 0.0);
}

void BM_EngineShimmerPlusUpDownSoft(benchmark::State& state)
{
    engineMono(state, 1.0, 0.5);
}

void BM_EngineStereoPair(benchmark::State& state)
{
    auto left = std::make_unique<ReverbEngine>(sampleRate, false);
    auto right = std::make_unique<ReverbEngine>(sampleRate, true);
    setHall(*left, 0.0, 0.0, 1.0);
    setHall(*right, 0.0, 0.0, 1.0);
    runBlocks(state,
              [&](const float* inL, const float* inR, float* outL, float* outR)
              {
                  left->process(inL, inR, outL, outR, blockSize);
                  right->process(inL, inR, outL, outR, blockSize);
              });
}

void BM_JuceDspReverb(benchmark::State& state)
{
    auto reverb = std::make_unique<juce::dsp::Reverb>();
    juce::dsp::Reverb::Parameters p;
    p.roomSize = 0.9f;
    reverb->setParameters(p);
    reverb->prepare({static_cast<double>(sampleRate), static_cast<juce::uint32>(blockSize), 2});
    runBlocks(state,
              [&](const float* inL, const float* inR, float* outL, float* outR)
              {
                  std::copy(inL, inL + blockSize, outL);
                  std::copy(inR, inR + blockSize, outR);
                  float* channels[2] = {outL, outR};
                  juce::dsp::AudioBlock<float> block(channels, 2, static_cast<size_t>(blockSize));
                  reverb->process(juce::dsp::ProcessContextReplacing<float>(block));
              });
}
} // namespace

BENCHMARK(BM_JuceDspReverb);
BENCHMARK(BM_EngineShimmerOff);
BENCHMARK(BM_EngineShimmerPlusUpDownSoft);
BENCHMARK(BM_EngineStereoPair);

BENCHMARK_MAIN();
