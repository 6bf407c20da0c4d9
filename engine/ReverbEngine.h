#pragma once

#include "engine/Biquad.h"
#include "engine/BlockOps.h"
#include "engine/ModulatedAllpass.h"
#include "engine/ModulatedDelay.h"
#include "engine/ParameterMapping.h"
#include "engine/PitchShifter.h"

// One complete reverb for one processing side. All memory lives inside the object
// (about 2.3 MB), so create it on the heap; nothing on the audio path allocates, locks
// or throws.
class ReverbEngine
{
public:
    static constexpr int maxChunk = 1024;
    static constexpr int numDiffusers = 12;
    static constexpr int numTankLines = 4;
    // Highest rate the memories hold every delay for; above it delays are shortened to
    // fit, and the shimmer's grains are laid out as at this rate.
    static constexpr int maxSampleRate = 192000;
    // Rate used for the arithmetic when the given rate is 0 or negative.
    static constexpr int fallbackSampleRate = 48000;

    ReverbEngine(int sampleRate, bool rightSide);

    void setParameter(int index, double value);
    void setSampleRate(int newSampleRate);
    void clear();
    void process(const float* inL, const float* inR, float* outL, float* outR, int n);

    // Gain that keeps the shimmer stage's level with one, two or three paths summed.
    static float shimmerNormalisation(int shimmerMode);

    PitchShifter shiftDown;
    PitchShifter shiftUp;
    ModulatedDelay tankDelays[numTankLines];
    ModulatedAllpass tankAllpasses[2 * numTankLines];
    ModulatedAllpass diffusers[numDiffusers];
    Biquad highCutFilter;
    Biquad lowCutFilter;
    Biquad highShelfFilter;
    Biquad lowShelfFilter;
    float earlyDelayMs[numDiffusers];
    float tankAllpassMs[numTankLines];
    float tankDelayMs[numTankLines];
    float earlyLfoRateHz[numDiffusers];
    float tankAllpassLfoRateHz[numTankLines];
    float tankDelayLfoRateHz[numTankLines];
    int sampleRate;
    bool rightSide;
    bool stereo = false;
    float feedback = 0.0f;
    float decaySeconds = 5.0f;
    float wetGain = 0.0f;
    float dryGain = 1.0f;
    float earlySize = 0.1f;
    float lateAllpassScale = 1.0f;
    float lateSize = 0.1f;
    float modDepth = 0.2f;
    float modRate = 0.5f;
    float tankAllpassGain = 0.7f;
    int stages = 4;
    bool freeze = false;
    float freezeAmount = 0.0f;
    int shimmerMode = 0;
    int saturateMode = 0;

private:
    // No sample has been processed since the memories were last zeroed.
    bool memoriesClean = true;

    void updateCoefficients();
    void processChunk(const float* inL, const float* inR, float* outL, float* outR, int n);
    int workingSampleRate() const;
};
