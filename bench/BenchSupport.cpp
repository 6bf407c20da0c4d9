/*
 * Holds what the benchmarks share: the hall parameter table, a scoped change to the SSE control
 * register, fixed noise built once per channel, and one process-wide instruction counter behind
 * the start, stop and note calls.
 */
#include "BenchSupport.h"

#include "InstructionCounter.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

std::array<double, numParameters> hallValues(double shimmer, double saturate, double stereo, double modulate)
{
    // Slots follow parameter index order: modulate sits at 8, shimmer at 13, stereo at 14 and
    // saturate at 15.
    return {1.0, 0.8, 0.6, 0.5, 0.5,     0.5,    0.1,      0.8, modulate,
            0.5, 0.8, 0.7, 0.5, shimmer, stereo, saturate, 0.0};
}

FlushDenormals::FlushDenormals()
{
#if defined(__SSE__)
    saved = _mm_getcsr();
    // ORs bits into the saved word so the rest of the control state is kept; the destructor writes
    // back the exact saved word.
    _mm_setcsr(saved | 0x8040u);
#endif
}

FlushDenormals::~FlushDenormals()
{
#if defined(__SSE__)
    _mm_setcsr(saved);
#endif
}

namespace
{
std::vector<float> makeNoise(uint32_t seed)
{
    std::vector<float> v(10 * benchSampleRate);
    uint32_t s = seed;
    for (auto& x : v)
    {
        s = s * 1664525u + 1013904223u;
        // s >> 8 keeps the top 24 bits, 0 to 16777215; dividing by 8388608 gives 0 to just under
        // 2, so the sample lands in -0.5 to just under 0.5.
        x = 0.5f * (static_cast<float>(s >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

InstructionCounter& counter()
{
    static InstructionCounter c;
    return c;
}
} // namespace

const std::vector<float>& benchNoise(int channel)
{
    static const std::vector<float> channels[2] = {makeNoise(12345u), makeNoise(777u)};
    return channels[channel];
}

void startCountingInstructions()
{
    counter().start();
}

bool stopCountingInstructions(uint64_t& instructions)
{
    instructions = counter().stop();
    return counter().available();
}

void setFrameCounters(benchmark::State& state, int64_t frames, bool counted, uint64_t instructions)
{
    const double f = static_cast<double>(frames);
    state.counters["ns_per_frame"] =
        benchmark::Counter(f, benchmark::Counter::kIsRate | benchmark::Counter::kInvert); // shown as ns
    // frames > 0 keeps the division from running on zero.
    if (counted && frames > 0)
        state.counters["instr_per_frame"] = static_cast<double>(instructions) / f;
    // realtime is audio seconds per wall second: 48000 frames in 0.01 s gives 100.
    state.counters["realtime"] = benchmark::Counter(f / benchSampleRate, benchmark::Counter::kIsRate);
}

const char* instructionCounterNote()
{
    return counter().available() ? nullptr : counter().why().c_str();
}
