#pragma once

#include <cstdint>

#include "engine/SampleRing.h"
#include "engine/TapLfo.h"

// Schroeder all-pass around a delay whose tap a sine LFO sweeps, read with linear
// interpolation. Processes blocks of at most 1024 samples into its own output block.
class ModulatedAllpass
{
public:
    static constexpr int ringSize = 19200;
    static constexpr int blockSize = 1024;
    using Ring = SampleRing<ringSize, blockSize>;

    ModulatedAllpass();

    void process(const float* input, int n);
    void updateLfo();

    // The inner signal v; a run of up to a block reads straight on past the ring's end.
    Ring ring;
    float output[blockSize];
    int32_t writeIndex = ringSize - 1;
    uint32_t lfoCounter = 0;
    float lfoPhase = 0.0f;
    int32_t readOffset1 = 0;
    int32_t readOffset2 = 0;
    float weight1 = 1.0f;
    float weight2 = 0.0f;
    int32_t delay = 100;
    float gain = 0.0f;
    float depth = 0.0f;
    float rate = 0.0f;
    bool interpolate = true;

    // Last sine evaluated and its phase (sin 0 is 0), so an LFO that does not move skips the sine.
    float cachedPhase = 0.0f;
    float cachedSine = 0.0f;

private:
    void holdTap(const TapPosition<float>& tap);
    template <bool interp> void processBlock(const float* input, int n);
};
