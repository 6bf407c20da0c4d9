// The whole block callback as a host calls it: parameter hand-over, both engines' routing,
// the finite-sample check.
#include "BenchSupport.h"

#include "BenchSubjects.h"

#include <chrono>
#include <memory>

namespace
{
void processorStereo(benchmark::State& state, float shimmer, float saturate)
{
    HallPlugin plugin(static_cast<int>(state.range(0)), shimmer, saturate);
    runBlocks(state,
              [&](const float* inL, const float* inR, float*, float*, int n)
              {
                  plugin.process(inL, inR, n);
                  benchmark::DoNotOptimize(plugin.output(0));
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

double millisecondsToCreateInstance()
{
    const auto start = std::chrono::steady_clock::now();
    auto processor = std::make_unique<TolvarReverbAudioProcessor>();
    benchmark::DoNotOptimize(processor.get());
    const auto end = std::chrono::steady_clock::now();
    processor.reset();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Creating an instance as a host does: the processor builds both engines, pushes every
// parameter into them and looks for the default preset. The first creation also pays for
// fresh memory; it is timed on its own (first_ms), the program's first instance when this
// benchmark runs alone (--benchmark_filter=CreateInstance).
void BM_CreateInstance(benchmark::State& state)
{
    static const double first = millisecondsToCreateInstance();
    for (auto _ : state)
        state.SetIterationTime(millisecondsToCreateInstance() / 1000.0);
    state.counters["first_ms"] = first;
}
} // namespace

BENCHMARK(BM_CreateInstance)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessBlockShimmerOff)->QUILLMERE_BLOCK_SIZES;
BENCHMARK(BM_ProcessBlockShimmerPlusUpDownSoft)->QUILLMERE_BLOCK_SIZES;
