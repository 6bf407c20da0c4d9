#pragma once

#include <cstdint>

#include "engine/TapLfo.h"

// Schroeder all-pass around a delay whose tap a sine LFO sweeps, read with linear
// interpolation. Processes blocks of at most 1024 samples into its own output block.
class ModulatedAllpass
{
public:
    static constexpr int ringSize = 19200;
    static constexpr int blockSize = 1024;
    static constexpr uint32_t lfoInterval = TapLfo<float>::samplesPerUpdate;

    ModulatedAllpass();

    void process(const float* input, int n);
    void updateLfo();

    // process() in two halves: planLfo runs the LFO updates that fall in the next n samples
    // and keeps their taps; runPlan then filters the samples.
    void planLfo(int n);
    void runPlan(const float* input);

    // process() for a block of whole updates that starts on one (n a multiple of eight and
    // the LFO due at its first sample): the same steps without a plan kept in between.
    // Returns false, having done nothing, for any other block.
    bool processOnGrid(const float* input, int n);

    float ring[ringSize];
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

    // The last tap of an LFO standing still, so planning skips it while nothing changes.
    StillTap<float> stillTap;

    // Last sine evaluated and its phase, so an LFO that does not move skips the sine.
    float cachedPhase = 0.0f;
    float cachedSine = 0.0f;

    // Read offsets and weights of one stretch of samples.
    struct Taps
    {
        int32_t offset1, offset2;
        float w1, w2;
    };

    // What planLfo leaves for runPlan: planSamples samples, the first planHead of them with
    // headTaps (the taps before the plan), then planUpdates updates every lfoInterval samples
    // with the taps in updateTaps, or one tap for all of them when planDistinct is 1.
    int planSamples = 0;
    int planHead = 0;
    int planUpdates = 0;
    int planDistinct = 0;
    Taps headTaps{};
    TapPosition<float> updateTaps[blockSize / lfoInterval + 1];
};
