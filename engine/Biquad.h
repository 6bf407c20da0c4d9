#pragma once

// Response types of Biquad, fixed when a filter is built.
enum BiquadType : int
{
    onePoleLowPass = 0,
    onePoleHighPass = 1,
    lowPass = 2,
    highPass = 3,
    bandPass = 4,
    notch = 5,
    peak = 6,
    lowShelf = 7,
    highShelf = 8
};

// One-channel second-order IIR filter in Direct Form I. Samples and coefficients are
// single precision; the few double-precision steps are marked where they happen.
class Biquad
{
public:
    Biquad(BiquadType type, float sampleRate);

    void setSampleRate(float newSampleRate);
    void setGainDb(float db);
    void setLinearGain(float gain);
    void setQ(float newQ);
    void computeCoefficients();
    void processBlock(const float* in, float* out, int n);
    void reset();
    // first then second on x in place, in one pass: the same result as two processBlock
    // calls, with the two filters' recursions overlapping.
    static void processCascade(Biquad& first, Biquad& second, float* x, int n);
    double getMagnitude(float atFrequency) const;

    float getSampleRate() const { return sampleRate; }
    float getGainDb() const { return gainDb; }
    float getLinearGain() const { return linearGain; }
    float getQ() const { return q; }

    // tan(pi * f / rate) for x = 2 f / rate, without a tangent call.
    static float prewarp(float x);

    float sampleRate;
    float sampleRateInverse;
    float gainDb = 0.0f;
    float q = 0.5f;
    float a1 = 0.0f, a2 = 0.0f;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f;
    float y1 = 0.0f, y2 = 0.0f;
    float linearGain = 1.0f;
    BiquadType type;
    float frequency;

private:
    // Coefficients of the second-order types at or above half the rate.
    void setHalfRateLimit();
};
