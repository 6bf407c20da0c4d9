// The whole block callback as a host calls it: parameter hand-over, both engines' routing,
// the finite-sample check.
#include "BenchSupport.h"

#include "BenchSubjects.h"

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
} // namespace

BENCHMARK(BM_ProcessBlockShimmerOff)->QUILLMERE_BLOCK_SIZES;
BENCHMARK(BM_ProcessBlockShimmerPlusUpDownSoft)->QUILLMERE_BLOCK_SIZES;
