#pragma once

#include <cstdint>

#include "engine/SampleRing.h"
#include "engine/TapLfo.h"

// Delay line whose tap a sine LFO sweeps around the nominal delay, always read with
// linear interpolation; oscillator state and weights in double precision.
class ModulatedDelay
{
public:
    static constexpr int ringSize = 24000;
    static constexpr int blockSize = 1024;
    using Ring = SampleRing<ringSize, blockSize>;

    ModulatedDelay();

    void process(const float* input, int n);
    void updateLfo();

    // The input; a run of up to a block reads straight on past the ring's end.
    Ring ring;
    float output[blockSize];
    int32_t writeIndex = 0;
    int32_t readIndex1 = 0;
    int32_t readIndex2 = 0;
    int64_t sampleCounter = 0;
    double lfoPhase = 0.0;
    double weight1 = 1.0;
    double weight2 = 0.0;
    int32_t delay = 1000;
    double depth = 0.0;
    double rate = 0.0;

    // Last sine evaluated and its phase (sin 0 is 0), so an LFO that does not move skips the sine.
    double cachedPhase = 0.0;
    float cachedSine = 0.0f;

private:
    // Sets the read indices and weights of tap, behind writeIndex.
    void holdTap(const TapPosition<double>& tap);
};
