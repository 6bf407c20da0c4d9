#pragma once

#include "engine/SampleRing.h"

#include <cmath>
#include <cstdint>

// One grain of the shifter: a raised window over a stretch of the ring read at the
// shifter's speed.
struct Grain
{
    int32_t start = 0;
    int32_t length = 0;
    float increment = 1.0f;
    float position = 0.0f;
    bool active = false;

    // Adds at most n windowed samples into out, one at a time, and returns how many: n, or
    // fewer when the grain ends in the block.
    int render(int n, const float* ring, int ringSize, float* out);
};

// Granular pitch shifter: twelve overlapping grains read a circular memory at the
// pitch ratio's speed. The usual stretch of a grain's block is rendered several samples at
// a time, each with the single-precision steps Grain::render takes one sample at a time.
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
    // The longest block whose grains are rendered several samples at a time (the engine's
    // chunk); a longer one takes the sample-by-sample form.
    static constexpr int maxLaneBlock = 1024;
    // A grain reads at most twice its block's length ahead of its position.
    using Ring = SampleRing<ringSize, 2 * maxLaneBlock>;

    PitchShifter(float pitchRatio, int rate);

    void prepare(int rate);
    // Takes the block into the ring and writes the grains' sum, times outputScale(), to out.
    void process(const float* input, float* out, int n);
    // process() without the final scaling, for a caller that scales as it mixes.
    void processUnscaled(const float* input, float* out, int n);
    void wrapCounters();

    // The scale process() applies to the grains' sum.
    static float outputScale() { return 1.0f / std::sqrt(6.0f); }

    Ring ring;
    Grain grains[numGrains];
    int32_t sampleRate = 0;
    float ratio;
    int32_t writeCount = 0;
    float grainSize = 0.0f;

private:
    friend struct PitchShifterTestAccess;
    void storeBlock(const float* input, int n);

    // Eight lanes at a time where the processor has AVX, four elsewhere: the same samples.
    int lanes;
};
