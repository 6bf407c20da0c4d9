/*
 * Implements a reverb for one processing side: input, high and low cut, a chain of twelve
 * modulated diffusers, an optional pitch-shifted shimmer, then four tank lines joined in a ring,
 * whose delay outputs make the wet signal. setParameter() and setSampleRate() store settings and
 * then call updateCoefficients(), which turns the stored times, sizes and rates into delays, gains
 * and LFO steps for every element. process() splits a block into chunks of at most maxChunk
 * samples for processChunk(). process() marks the memories as used and clear() zeroes them only
 * when they are, so the two share the memoriesClean flag.
 */
#include "engine/ReverbEngine.h"

#include <cmath>
#include <cstring>

namespace
{
// Nominal diffuser times in ms; the constructor copies them into earlyDelayMs, and
// updateCoefficients() scales them by earlySize and the rate.
constexpr float earlyDelayTable[12] = {56.797f,  59.12f,  65.1785f, 67.324f, 69.7954f, 72.55f,
                                       75.6531f, 80.804f, 83.157f,  86.45f,  90.234f,  96.194f};
constexpr float tankAllpassTable[4] = {70.312f, 78.5123f, 87.9312f, 92.1576f};
constexpr float tankDelayTable[4] = {73.459f, 95.961f, 104.1248f, 117.934f};
// Only the first five diffusers get a nonzero LFO rate; the rest get rate 0, so
// updateCoefficients() gives them a per-sample step of 0.
constexpr float earlyLfoTable[12] = {0.65f, 0.85f, 0.95f, 1.15f, 1.45f, 0.0f,
                                     0.0f,  0.0f,  0.0f,  0.0f,  0.0f,  0.0f};
constexpr float tankAllpassLfoTable[4] = {0.62f, 0.74f, 0.82f, 0.86f};
constexpr float tankDelayLfoTable[4] = {0.47f, 0.53f, 0.59f, 0.61f};

// Largest modulation depths the engine writes (Modulate at 1), in samples.
constexpr int maxAllpassDepth = 60;
// Matches the first tank delay's depth of modDepth * 200; the other tank delays use modDepth * 25.
constexpr int maxTankDelayDepth = 200;

// Delay in samples for a time in ms, a scale and a rate, truncated; held within
// 1..limit so both interpolation taps stay inside the element's ring.
int32_t delaySamples(float ms, float scale, int rate, int limit)
{
    // Worked example: 56.797 ms at scale 0.1 and 48000 Hz gives 272.6256, truncated to 272
    // samples.
    double samples = static_cast<double>(ms) * 0.001 * static_cast<double>(scale) * static_cast<double>(rate);
    if (samples > static_cast<double>(limit))
        samples = static_cast<double>(limit);
    auto d = static_cast<int32_t>(samples);
    // A result under one sample, such as at scale 0, becomes 1.
    return d < 1 ? 1 : d;
}

// Each limit leaves room for the largest sweep plus the two interpolation taps, so a delay at the
// limit, swept fully, still reads inside the ring.
constexpr int allpassDelayLimit = ModulatedAllpass::ringSize - maxAllpassDepth - 2;
constexpr int tankDelayLimit = ModulatedDelay::ringSize - maxTankDelayDepth - 2;

// The shifters are prepared for at most maxSampleRate; above it their grains are laid out as at
// that rate.
int shifterRate(int rate)
{
    return rate > ReverbEngine::maxSampleRate ? ReverbEngine::maxSampleRate : rate;
}

// NaN fails the comparison and maps to 0, as do negatives; anything above 1 maps to 1.
double clampNormalised(double v)
{
    if (!(v >= 0.0))
        return 0.0;
    return v > 1.0 ? 1.0 : v;
}
} // namespace

// A rate of 0 or less configures the filters and shifters at fallbackSampleRate, while sampleRate
// keeps the raw value and workingSampleRate() resolves it later.
ReverbEngine::ReverbEngine(int rate, bool right)
    : shiftDown(0.5f, shifterRate(rate > 0 ? rate : fallbackSampleRate)),
      shiftUp(2.0f, shifterRate(rate > 0 ? rate : fallbackSampleRate)),
      highCutFilter(lowPass, static_cast<float>(rate > 0 ? rate : fallbackSampleRate)),
      lowCutFilter(highPass, static_cast<float>(rate > 0 ? rate : fallbackSampleRate)),
      highShelfFilter(highShelf, static_cast<float>(rate > 0 ? rate : fallbackSampleRate)),
      lowShelfFilter(lowShelf, static_cast<float>(rate > 0 ? rate : fallbackSampleRate)), sampleRate(rate),
      rightSide(right)
{
    std::memcpy(earlyDelayMs, earlyDelayTable, sizeof(earlyDelayMs));
    std::memcpy(tankAllpassMs, tankAllpassTable, sizeof(tankAllpassMs));
    std::memcpy(tankDelayMs, tankDelayTable, sizeof(tankDelayMs));
    std::memcpy(earlyLfoRateHz, earlyLfoTable, sizeof(earlyLfoRateHz));
    std::memcpy(tankAllpassLfoRateHz, tankAllpassLfoTable, sizeof(tankAllpassLfoRateHz));
    std::memcpy(tankDelayLfoRateHz, tankDelayLfoTable, sizeof(tankDelayLfoRateHz));

    // Defaults: the cut filters sit at the edges of the audible band and both shelves start at 0
    // dB, so the tone stage begins neutral.
    highCutFilter.frequency = 20000.0f;
    lowCutFilter.frequency = 20.0f;
    lowShelfFilter.setGainDb(0.0f);
    lowShelfFilter.frequency = 150.0f;
    highShelfFilter.setGainDb(0.0f);
    highShelfFilter.frequency = 4000.0f;

    freezeAmount = 0.0f;
    shimmerMode = static_cast<int>(ShimmerMode::off);
    freeze = false;
    // With the member defaults (decay 5 s, lateSize 0.1) this gives a tank time of 0.0474 s, about
    // 105 passes to fall 60 dB, and a feedback of about 0.937.
    updateCoefficients();
}

int ReverbEngine::workingSampleRate() const
{
    return sampleRate > 0 ? sampleRate : fallbackSampleRate;
}

void ReverbEngine::updateCoefficients()
{
    const int rate = workingSampleRate();
    const float rateF = static_cast<float>(rate);

    // The filter coefficients are recomputed on every call, whichever parameter changed.
    highCutFilter.computeCoefficients();
    lowCutFilter.computeCoefficients();
    lowShelfFilter.computeCoefficients();
    highShelfFilter.computeCoefficients();

    // Gain per pass of the nominal tank time that decays by 60 dB in decaySeconds.
    const float tankTime = static_cast<float>(0.15 * static_cast<double>(sqrtf(lateSize)));
    feedback =
        static_cast<float>(pow(10.0, static_cast<double>((-60.0f / (decaySeconds / tankTime)) / 20.0f)));

    for (int k = 0; k < numDiffusers; ++k)
    {
        ModulatedAllpass& ap = diffusers[k];
        ap.gain = 0.73f;
        ap.interpolate = true;
        ap.delay = delaySamples(earlyDelayMs[k], earlySize, rate, allpassDelayLimit);
        // Rate in cycles per sample: for example 0.65 Hz at 48000 Hz with modRate 0.5 is about
        // 6.8e-6.
        ap.rate = (earlyLfoRateHz[k] / rateF) * modRate;
        // At a modDepth of 1 this reaches maxAllpassDepth, which allpassDelayLimit leaves room
        // for.
        ap.depth = modDepth * 60.0f;
    }

    for (int j = 0; j < numTankLines; ++j)
    {
        ModulatedAllpass& ap = tankAllpasses[j];
        ap.gain = tankAllpassGain;
        ap.interpolate = true;
        ap.delay = delaySamples(tankAllpassMs[j], lateAllpassScale, rate, allpassDelayLimit);
        ap.depth = modDepth * 60.0f;
        ap.rate = (tankAllpassLfoRateHz[j] / rateF) * modRate;

        ModulatedDelay& line = tankDelays[j];
        line.delay = delaySamples(tankDelayMs[j], lateSize, rate, tankDelayLimit);
        // The first tank line sweeps eight times deeper than the other three.
        line.depth = static_cast<double>(modDepth * (j == 0 ? 200.0f : 25.0f));
        line.rate = static_cast<double>((tankDelayLfoRateHz[j] / rateF) * modRate);
    }
    // Tank all-passes 4..7 keep their construction values: plain 100-sample delays.
}

void ReverbEngine::setParameter(int index, double value)
{
    // The value is clamped to 0..1 before mapping, and every index, even an unknown one, ends with
    // a full coefficient update.
    const double x = mapParameterValue(clampNormalised(value), index);
    switch (index)
    {
    case dryIndex:
        // dB to linear gain; -30 dB or below is silence. For example -6 dB gives about 0.501.
        dryGain = x <= -30.0 ? 0.0f : powf(10.0f, static_cast<float>(x) * 0.05f);
        break;
    case wetIndex:
        wetGain = x <= -30.0 ? 0.0f : powf(10.0f, static_cast<float>(x) * 0.05f);
        break;
    case decayIndex:
        decaySeconds = static_cast<float>(x);
        break;
    case diffuseIndex:
        // A mapped value of 0 gives an all-pass gain of 0.97 and 1 gives 0.5.
        tankAllpassGain = static_cast<float>((1.0 - x) * 0.47 + 0.5);
        break;
    case earlySizeIndex:
        earlySize = static_cast<float>(x);
        break;
    case lateSizeIndex:
        lateSize = static_cast<float>(x);
        // The tank all-passes scale less than the tank delays: a size of 0.1 gives 0.28.
        lateAllpassScale = static_cast<float>(x * 0.8 + 0.2);
        break;
    case lowCutIndex:
        lowCutFilter.frequency = static_cast<float>(x);
        break;
    case highCutIndex:
        highCutFilter.frequency = static_cast<float>(x);
        break;
    case modulateIndex:
        modDepth = static_cast<float>(x);
        break;
    case modRateIndex:
        modRate = static_cast<float>(x);
        break;
    case lowsIndex:
        lowShelfFilter.setGainDb(static_cast<float>(x));
        break;
    case highsIndex:
        highShelfFilter.setGainDb(static_cast<float>(x));
        break;
    case stagesIndex:
        stages = static_cast<int>(x);
        break;
    case shimmerIndex:
        shimmerMode = static_cast<int>(x);
        break;
    case stereoIndex:
        // Stereo is on only for a mapped value of exactly 1; every set clears, which does nothing
        // to the memories while they are still clean.
        stereo = x == 1.0;
        clear();
        break;
    case saturateIndex:
        saturateMode = static_cast<int>(x);
        break;
    case freezeIndex:
        freeze = x > 0.5;
        break;
    default:
        break;
    }
    updateCoefficients();
}

// The filters and shifters are moved to the new rate before the delays are recomputed; the
// memories are left as they are.
void ReverbEngine::setSampleRate(int newSampleRate)
{
    sampleRate = newSampleRate;
    const int rate = workingSampleRate();
    const float rateF = static_cast<float>(rate);
    highCutFilter.setSampleRate(rateF);
    lowCutFilter.setSampleRate(rateF);
    lowShelfFilter.setSampleRate(rateF);
    highShelfFilter.setSampleRate(rateF);
    shiftDown.prepare(shifterRate(rate));
    shiftUp.prepare(shifterRate(rate));
    updateCoefficients();
}

void ReverbEngine::clear()
{
    // The elements zero their memories when built, and every push of Stereo clears: with
    // nothing processed since, there is nothing to zero, and building an instance writes its
    // megabytes once instead of twice.
    if (!memoriesClean)
    {
        shiftDown.ring.clear();
        shiftUp.ring.clear();
        for (auto& line : tankDelays)
        {
            line.ring.clear();
            std::memset(line.output, 0, sizeof(line.output));
        }
        for (auto& ap : tankAllpasses)
        {
            ap.ring.clear();
            std::memset(ap.output, 0, sizeof(ap.output));
        }
        for (auto& ap : diffusers)
        {
            ap.ring.clear();
            std::memset(ap.output, 0, sizeof(ap.output));
        }
        memoriesClean = true;
    }
    // The filter states are reset even when the memories were already clean.
    highCutFilter.reset();
    lowCutFilter.reset();
    highShelfFilter.reset();
    lowShelfFilter.reset();
}

void ReverbEngine::process(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    // Marked before any sample runs, so a clear() that follows zeroes the memories.
    if (n > 0)
        memoriesClean = false;
    // In stereo the left-side engine writes only the left channel and the right-side engine only
    // the right; in mono both are written. The unwritten side's input pointer goes to processChunk
    // as null and is not advanced.
    const bool writeLeft = !(rightSide && stereo);
    const bool writeRight = rightSide || !stereo;
    float blockL[maxChunk];
    float blockR[maxChunk];
    while (n > 0)
    {
        // For example n = 2500 runs as chunks of 1024, 1024 and 452.
        const int c = n < maxChunk ? n : maxChunk;
        processChunk(writeLeft ? inL : nullptr, writeRight ? inR : nullptr, blockL, blockR, c);
        if (writeLeft)
        {
            std::memcpy(outL, blockL, sizeof(float) * static_cast<size_t>(c));
            inL += c;
            outL += c;
        }
        if (writeRight)
        {
            std::memcpy(outR, blockR, sizeof(float) * static_cast<size_t>(c));
            inR += c;
            outR += c;
        }
        n -= c;
    }
}

float ReverbEngine::shimmerNormalisation(int mode)
{
    // Mode 5 sums all three paths, giving 1/sqrt(3), about 0.577; modes 0, 1 and 2 have a single
    // path and give 1, and a mode with no path also returns 1.
    const bool up = mode == 1 || mode == 3 || mode == 5;
    const bool down = mode == 2 || mode == 4 || mode == 5;
    const bool keepDiffused = mode == 0 || mode == 3 || mode == 4 || mode == 5;
    const int paths = (up ? 1 : 0) + (down ? 1 : 0) + (keepDiffused ? 1 : 0);
    if (paths == 0)
        return 1.0f;
    return static_cast<float>(1.0 / static_cast<double>(sqrtf(static_cast<float>(paths))));
}

void ReverbEngine::processChunk(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    // Smoothed once per chunk, not per sample: each chunk moves freezeAmount 5% of the way toward
    // 1 or 0, and at 1 the loop gain g becomes 1.
    freezeAmount = static_cast<float>(0.05 * (freeze ? 1.0 : 0.0) + 0.95 * static_cast<double>(freezeAmount));
    const float g = (1.0f - freezeAmount) * feedback + freezeAmount;

    const int mode = shimmerMode;
    const bool up = mode == 1 || mode == 3 || mode == 5;
    const bool down = mode == 2 || mode == 4 || mode == 5;
    const bool keepDiffused = mode == 0 || mode == 3 || mode == 4 || mode == 5;
    const float norm = shimmerNormalisation(mode);

    const bool readLeft = !stereo || !rightSide;
    const bool readRight = !stereo || rightSide;
    // In mono the two inputs are averaged; in stereo one side is taken at full level.
    const float inputGain = stereo ? 1.0f : 0.5f;

    float x[maxChunk];
    float d[maxChunk];
    float u[maxChunk];
    float w[maxChunk];

    // One loop per channel use, so each runs without a branch; the sum starts from +0 as
    // written, which turns an input of -0 into +0.
    if (readLeft && readRight)
        for (int k = 0; k < n; ++k)
            x[k] = (0.0f + inputGain * inL[k]) + inputGain * inR[k];
    else if (readLeft)
        for (int k = 0; k < n; ++k)
            x[k] = 0.0f + inputGain * inL[k];
    else if (readRight)
        for (int k = 0; k < n; ++k)
            x[k] = 0.0f + inputGain * inR[k];
    else
        std::memset(x, 0, sizeof(float) * static_cast<size_t>(n));

    Biquad::processCascade(highCutFilter, lowCutFilter, x, n);

    // Each element advances its LFO and filters the block in one call.
    for (int k = 0; k < numDiffusers; ++k)
        diffusers[k].process(k == 0 ? x : diffusers[k - 1].output, n);

    // Stages is clamped to 1..12 and picks which diffuser's output feeds the tank (4 reads
    // diffusers[3]); all twelve still run.
    int tap = stages - 1;
    if (tap < 0)
        tap = 0;
    if (tap >= numDiffusers)
        tap = numDiffusers - 1;
    const float* diffused = diffusers[tap].output;

    // The shifters' sums take their output scale as they are mixed: the same products their
    // own scaling would give.
    if (up)
        shiftUp.processUnscaled(diffused, u, n);
    if (down)
        shiftDown.processUnscaled(diffused, w, n);
    const float shifted = PitchShifter::outputScale();
    for (int k = 0; k < n; ++k)
    {
        float s = keepDiffused ? diffused[k] : 0.0f;
        if (up)
            s = s + u[k] * shifted;
        if (down)
            s = s + w[k] * shifted;
        d[k] = norm * s;
    }

    for (int i = 0; i < numTankLines; ++i)
    {
        const float* recirculated = tankDelays[(i + numTankLines - 1) % numTankLines].output;
        for (int k = 0; k < n; ++k)
            x[k] = g * recirculated[k] + d[k];
        if (i == 0)
        {
            if (saturateMode == static_cast<int>(SaturateMode::soft))
                softSaturate(x, n);
            else if (saturateMode == static_cast<int>(SaturateMode::hard))
                for (int k = 0; k < n; ++k)
                    x[k] = x[k] < -2.0f ? -2.0f : (x[k] > 2.0f ? 2.0f : x[k]);
            Biquad::processCascade(lowShelfFilter, highShelfFilter, x, n);
        }
        tankAllpasses[2 * i].process(x, n);
        tankAllpasses[2 * i + 1].process(tankAllpasses[2 * i].output, n);
        tankDelays[i].process(tankAllpasses[2 * i + 1].output, n);
    }

    const float wet = wetGain;
    const float dry = dryGain;
    if (outL != nullptr && readLeft)
    {
        const float* t0 = tankDelays[0].output;
        const float* t2 = tankDelays[2].output;
        for (int k = 0; k < n; ++k)
        {
            float s = 0.0f;
            s += wet * t0[k];
            s += wet * t2[k];
            s *= 0.5f;
            s += dry * inL[k];
            outL[k] = s;
        }
    }
    if (outR != nullptr && readRight)
    {
        const float* t1 = tankDelays[1].output;
        const float* t3 = tankDelays[3].output;
        for (int k = 0; k < n; ++k)
        {
            float s = 0.0f;
            s += wet * t1[k];
            s += wet * t3[k];
            s *= 0.5f;
            s += dry * inR[k];
            outR[k] = s;
        }
    }
}
