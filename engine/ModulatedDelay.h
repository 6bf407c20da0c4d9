#pragma once

#include <cstdint>

#include "engine/TapLfo.h"

// Delay line whose tap a sine LFO sweeps around the nominal delay, always read with
// linear interpolation; oscillator state and weights in double precision.
class ModulatedDelay
{
public:
    static constexpr int ringSize = 24000;
    static constexpr int blockSize = 1024;

    ModulatedDelay();

    void process(const float* input, int n);
    void updateLfo();

    // process() in two halves, as in ModulatedAllpass: planLfo runs the LFO updates and
    // keeps their taps, runPlan moves the samples.
    void planLfo(int n);
    void runPlan(const float* input);

    // process() for a block of whole updates that starts on one (n a multiple of eight and
    // the LFO due at its first sample), with less bookkeeping. Returns false, having done
    // nothing, for any other block.
    bool processOnGrid(const float* input, int n);

    float ring[ringSize];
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

    // The last tap of an LFO standing still, so planning skips it while nothing changes.
    StillTap<double> stillTap;

    // Last sine evaluated and its phase, so an LFO that does not move skips the sine.
    double cachedPhase = 0.0;
    float cachedSine = 0.0f;

    // Read indices and weights of one stretch of samples.
    struct Taps
    {
        int32_t read1, read2;
        double w1, w2;
    };

    // What planLfo leaves for runPlan: planSamples samples written from planWrite on, the
    // first planHead of them read with headTaps (the taps before the plan), then planUpdates
    // updates every eight samples with the taps in updateTaps, or one tap for all of them
    // when planDistinct is 1.
    int planSamples = 0;
    int planHead = 0;
    int planUpdates = 0;
    int planDistinct = 0;
    int32_t planWrite = 0;
    Taps headTaps{};
    TapPosition<double> updateTaps[blockSize / TapLfo<double>::samplesPerUpdate + 1];
};
