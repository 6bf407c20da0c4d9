#pragma once

#include <cmath>
#include <cstdint>

// Whether this processor can render grains eight lanes at a time (AVX), with the same samples
// bit for bit as the four-lane form every x86-64 processor has.
bool processorHasWideGrainGroups();

// One grain of the shifter: a raised window over a stretch of the ring read at the
// shifter's speed.
struct Grain
{
    int32_t start = 0;
    int32_t length = 0;
    float increment = 1.0f;
    float position = 0.0f;
    bool active = false;
    // A grain in its steady run, noted so its next blocks need few checks: how many more
    // samples it can render that way (0 while not in that run), the start, length, increment
    // and position it was noted with (in the order of the fields above, so one comparison
    // checks all four), the ring slot below its position, its start and length as floats and
    // whether its position is whole. Kept by the shifter and trusted only while the grain's
    // own fields still agree.
    int32_t steadyRoom = 0;
    int32_t steadyStart = 0;
    int32_t steadyLength = 0;
    float steadyIncrement = 0.0f;
    float steadyPosition = 0.0f;
    int32_t steadySlot = 0;
    float steadyStartF = 0.0f;
    float steadyLengthF = 0.0f;
    bool steadyWhole = false;

    int render(int n, const float* ring, int ringSize, float* out,
               bool wideGroups = processorHasWideGrainGroups());
};

// Granular pitch shifter: twelve overlapping grains read a circular memory at the
// pitch ratio's speed.
class PitchShifter
{
public:
    static constexpr int ringSize = 32000;
    static constexpr int numGrains = 12;
    // Counters wrap back to ring slots once the write count passes this.
    static constexpr int32_t wrapThreshold = 1000000;
    // Sample-rate range the grain layout is computed for; keeps grains at least one
    // sample long and the jitter arithmetic in range.
    static constexpr int minSampleRate = 1;
    static constexpr int maxSampleRate = 192000;

    PitchShifter(float pitchRatio, int rate);

    void prepare(int rate);
    // Takes the block into the ring and writes the grains' sum, times outputScale(), to out.
    void process(const float* input, float* out, int n);
    // process() without the final scaling, for a caller that scales as it mixes.
    void processUnscaled(const float* input, float* out, int n);
    void wrapCounters();

    // The scale process() applies to the grains' sum.
    static float outputScale() { return 1.0f / std::sqrt(6.0f); }

    float ring[ringSize];
    Grain grains[numGrains];
    int32_t sampleRate = 0;
    float ratio;
    int32_t writeCount = 0;
    float grainSize = 0.0f;
    // Renders eight lanes at a time; on by default where the processor can.
    bool wideGroups = processorHasWideGrainGroups();
};
