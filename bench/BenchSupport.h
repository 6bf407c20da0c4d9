#pragma once

#include "engine/ParameterIndex.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

// What every benchmark here shares: 48 kHz stereo noise fed in host blocks of a given
// size, denormals flushed as the plug-in's block callback flushes them, and per-frame
// counters. Counters: ns_per_frame (time per stereo sample frame), instr_per_frame
// (instructions per frame, where the kernel offers a counter) and realtime (times
// faster than real time at 48 kHz).

constexpr int benchSampleRate = 48000;

// A typical hall, as normalised values by parameter index: mid decay, modulation, gentle
// filtering, with the given shimmer, saturation, stereo and modulation.
std::array<double, numParameters> hallValues(double shimmer, double saturate, double stereo,
                                             double modulate = 0.5);

// The host block sizes measured: live playing (32 to 128), a common default (512) and
// the largest the engine runs in chunks (2048 is two of them).
#define QUILLMERE_BLOCK_SIZES Arg(32)->Arg(64)->Arg(128)->Arg(512)->Arg(2048)

// Flush-to-zero and denormals-are-zero for the scope.
class FlushDenormals
{
public:
    FlushDenormals();
    ~FlushDenormals();

private:
    unsigned saved = 0;
};

// Ten seconds of noise in -0.5..0.5 for channel 0 or 1.
const std::vector<float>& benchNoise(int channel);

// Sets the counters from the frames processed and, when counted, the instructions.
void setFrameCounters(benchmark::State& state, int64_t frames, bool counted, uint64_t instructions);

// Instruction counting around a benchmark's timed loop.
void startCountingInstructions();
bool stopCountingInstructions(uint64_t& instructions);
// Why instructions are not counted on this machine, or nullptr when they are.
const char* instructionCounterNote();

// Runs processBlock(inL, inR, outL, outR, n) over the noise in blocks of state.range(0)
// frames: one second first so the timing sees a running reverb, then the timed loop.
template <typename Fn> void runBlocks(benchmark::State& state, Fn&& processBlock)
{
    const int block = static_cast<int>(state.range(0));
    FlushDenormals flush;
    const auto& inL = benchNoise(0);
    const auto& inR = benchNoise(1);
    const int length = static_cast<int>(inL.size());
    std::vector<float> outL(static_cast<size_t>(block)), outR(static_cast<size_t>(block));
    int pos = 0;
    for (int done = 0; done < benchSampleRate; done += block)
    {
        processBlock(inL.data() + pos, inR.data() + pos, outL.data(), outR.data(), block);
        pos = (pos + block) % (length - block);
    }
    startCountingInstructions();
    for (auto _ : state)
    {
        processBlock(inL.data() + pos, inR.data() + pos, outL.data(), outR.data(), block);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
        pos = (pos + block) % (length - block);
    }
    uint64_t instructions = 0;
    const bool counted = stopCountingInstructions(instructions);
    setFrameCounters(state, static_cast<int64_t>(state.iterations()) * block, counted, instructions);
}
