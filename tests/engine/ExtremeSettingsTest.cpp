/*
 * Runs ReverbEngine and Biquad at sample rates and settings beyond normal use. The engine is
 * driven by setParameter with values from 0 to 1 by index, and its filters are read as public
 * members right after each call. The tests check for finite output and that the rate is kept as
 * given. They also check that filters just below half the rate keep the exact coefficients of
 * formulas written independently here, with the same mix of float and double steps, while filters
 * at or above half the rate become a plain gain.
 */
#include "engine/EngineRandom.h"
#include "engine/ReverbEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TestSignals.h"

namespace
{
struct Setting
{
    // One value per parameter, in index order. A row with fewer values than numParameters is
    // filled with zeros.
    std::string name;
    double values[numParameters];
};

const Setting settings[] = {
    {"all zero", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"all one", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"60 s frozen", {1, 1, 1, 0.2, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0.5, 1}},
    {"60 s frozen, no saturation", {1, 1, 1, 0, 0.5, 0.5, 0, 1, 0.3, 0.3, 1, 1, 0.5, 0.6, 0, 0, 1}},
};

bool allFinite(const std::vector<float>& v)
{
    for (float x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}
} // namespace

// Every rate, including ones the memories are not sized for and nonsense ones, must stay
// inside the engine's memory (checked under AddressSanitizer) and give finite output.
TEST(ReverbEngineExtremes, OutputStaysFinite)
{
    // Zero, negative, 1 Hz and 2000000000 Hz are nonsense rates that the engine must still
    // survive.
    const int rates[] = {8000, 22050, 32000, 44100, 96000, 192000, 384000, 0, -44100, 1, 2000000000};
    const int blocks = 12;
    const int blockSize = 1000;
    const auto loud = makeNoise(blockSize, 21, 1.0f);
    for (const auto& s : settings)
        for (int rate : rates)
        {
            // Reseeding before every engine pair gives each case the same random sequence, so a
            // failure can be reproduced.
            seedEngineRandom(1u);
            auto left = std::make_unique<ReverbEngine>(44100, false);
            auto right = std::make_unique<ReverbEngine>(44100, true);
            for (auto* e : {left.get(), right.get()})
            {
                e->setSampleRate(rate);
                for (int i = 0; i < numParameters; ++i)
                    e->setParameter(i, s.values[i]);
            }
            std::vector<float> l(blockSize), r(blockSize), all;
            for (int b = 0; b < blocks; ++b)
            {
                // process writes in place, so the loud noise is restored before each block. The
                // right engine then takes the left engine's output as its input.
                l = loud;
                r = loud;
                left->process(l.data(), r.data(), l.data(), r.data(), blockSize);
                right->process(l.data(), r.data(), l.data(), r.data(), blockSize);
                all.insert(all.end(), l.begin(), l.end());
                all.insert(all.end(), r.begin(), r.end());
            }
            EXPECT_TRUE(allFinite(all)) << s.name << " at " << rate << " Hz";
            // The rate is stored as given, even 0 or a negative rate.
            EXPECT_EQ(left->sampleRate, rate);
        }
}

// A high cut at or above half the rate (16000 Hz at 22050 and 32000 Hz) stays finite.
TEST(ReverbEngineExtremes, HighCutAtHalfTheRate)
{
    for (int rate : {22050, 32000})
    {
        auto e = std::make_unique<ReverbEngine>(rate, false);
        e->setParameter(highCutIndex, 1.0);
        // The coefficients are read straight after setParameter, which shows that it recomputes
        // the filter at once.
        for (float c : {e->highCutFilter.b0, e->highCutFilter.b1, e->highCutFilter.b2, e->highCutFilter.a1,
                        e->highCutFilter.a2})
            EXPECT_TRUE(std::isfinite(c)) << rate;
        e->setParameter(wetIndex, 1.0);
        auto in = makeNoise(4096, 3, 1.0f);
        std::vector<float> l(4096), r(4096);
        e->process(in.data(), in.data(), l.data(), r.data(), 4096);
        EXPECT_TRUE(allFinite(l) && allFinite(r)) << rate;
    }
}

namespace
{
struct Coefficients
{
    float b0, b1, b2, a1, a2;
};

// tan(pi f / rate) by the filter's own approximation, written out independently.
float tangentApproximation(float frequency, float rate)
{
    // x = 2f / rate, and the tangent is approximated by a rational function of u = 1 - x*x. At
    // quarter rate x = 0.5 and u = 0.75, giving (0.31583526 - 0.01403310 + 1.69821035) * 0.5 =
    // 1.0000063. u reaches 0 at half the rate, which is why that range is tested separately.
    const float w = frequency * (1.0f / rate);
    const float x = w + w;
    const float u = 1.0f - x * x;
    return static_cast<float>(
        ((0.31583526 - 0.0187108 * static_cast<double>(u)) + 1.27365776 / static_cast<double>(u)) *
        static_cast<double>(x));
}

float times(float numerator, float reciprocal)
{
    // Multiplies by the reciprocal in double and rounds once to float. This matches the filter's
    // rounding, so == holds.
    return static_cast<float>(static_cast<double>(numerator) * static_cast<double>(reciprocal));
}

// Second-order low-pass with Q 0.5.
Coefficients referenceLowPass(float frequency, float rate)
{
    const float K = tangentApproximation(frequency, rate);
    const float K2 = K * K;
    // K / Q with Q = 0.5.
    const float kq = K / 0.5f;
    const float inv = 1.0f / ((kq + 1.0f) + K2);
    Coefficients c;
    c.b0 = times(K2, inv);
    c.b1 = c.b0 + c.b0;
    c.b2 = c.b0;
    c.a1 = times((K2 - 1.0f) + (K2 - 1.0f), inv);
    c.a2 = times((1.0f - kq) + K2, inv);
    return c;
}

// High shelf with slope sqrt(2), boost and cut forms.
Coefficients referenceHighShelf(float frequency, float rate, float gainDb)
{
    const float K = tangentApproximation(frequency, rate);
    const float K2 = K * K;
    // A = 10^(|gain| / 20), about 3.162 for -10 dB. The cut form swaps numerator and denominator
    // of the boost form, so a cut exactly undoes the matching boost.
    const float A = powf(10.0f, std::fabs(gainDb) / 20.0f);
    const float r = sqrtf(A + A);
    const float s = 1.4142135f;
    Coefficients c;
    if (gainDb >= 0.0f)
    {
        const float inv = 1.0f / ((s * K + 1.0f) + K2);
        c = {times((r * K + A) + K2, inv), times((K2 - A) + (K2 - A), inv), times((A - r * K) + K2, inv),
             times((K2 - 1.0f) + (K2 - 1.0f), inv), times((1.0f - s * K) + K2, inv)};
    }
    else
    {
        const float inv = 1.0f / ((r * K + A) + K2);
        c = {times((s * K + 1.0f) + K2, inv), times((K2 - 1.0f) + (K2 - 1.0f), inv),
             times((1.0f - s * K) + K2, inv), times((K2 - A) + (K2 - A), inv), times((A - r * K) + K2, inv)};
    }
    return c;
}

::testing::AssertionResult hasCoefficients(const Biquad& f, const Coefficients& c)
{
    // Exact equality: any difference in rounding counts as a failure.
    if (f.b0 == c.b0 && f.b1 == c.b1 && f.b2 == c.b2 && f.a1 == c.a1 && f.a2 == c.a2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << f.b0 << " " << f.b1 << " " << f.b2 << " " << f.a1 << " " << f.a2 << ", want " << c.b0
           << " " << c.b1 << " " << c.b2 << " " << c.a1 << " " << c.a2;
}
} // namespace

// Just below half the rate the filters keep the coefficients of their formulas: High Cut near its
// top at 32000 and 22050 Hz, and the 4000 Hz shelf at rates a little above 8000 Hz.
TEST(ReverbEngineExtremes, FiltersJustBelowHalfTheRateKeepTheirFormulas)
{
    auto e = std::make_unique<ReverbEngine>(32000, false);
    e->setParameter(highCutIndex, 0.995); // 15768 Hz
    EXPECT_EQ(e->highCutFilter.b0, 0.955957353f);
    EXPECT_EQ(e->highCutFilter.a1, 1.91092288f);
    EXPECT_EQ(e->highCutFilter.a2, 0.912906468f);
    EXPECT_TRUE(hasCoefficients(e->highCutFilter, referenceLowPass(e->highCutFilter.frequency, 32000.0f)));

    e->setSampleRate(22050);
    // Steps 0.8671 to 0.8738 take High Cut to just under 11025 Hz. The ASSERT stops the loop if a
    // step reaches half the rate, where these formulas no longer apply.
    for (int step = 8671; step <= 8738; ++step)
    {
        const double value = step / 10000.0;
        e->setParameter(highCutIndex, value);
        ASSERT_LT(e->highCutFilter.frequency, 11025.0f) << value;
        EXPECT_TRUE(
            hasCoefficients(e->highCutFilter, referenceLowPass(e->highCutFilter.frequency, 22050.0f)))
            << "High Cut " << value << " at 22050 Hz";
    }

    // With the shelf at 4000 Hz, rates from 8001 to 8163 Hz put x = 8000 / rate between about
    // 0.9999 and 0.98. u then comes close to 0, the hardest range for the formula.
    for (int rate = 8001; rate <= 8163; ++rate)
    {
        e->setSampleRate(rate);
        for (double highs : {0.0, 0.5, 1.0}) // -10, -5 and 0 dB
        {
            e->setParameter(highsIndex, highs);
            EXPECT_TRUE(
                hasCoefficients(e->highShelfFilter, referenceHighShelf(4000.0f, static_cast<float>(rate),
                                                                        e->highShelfFilter.getGainDb())))
                << "Highs " << highs << " at " << rate << " Hz";
        }
    }
}

// At and above half the rate the second-order filters become the limit of their formulas, a plain
// gain: finite coefficients and finite output, for every type and both gain signs.
TEST(ReverbEngineExtremes, FiltersAtAndAboveHalfTheRateAreFiniteGains)
{
    struct Case
    {
        float rate, frequency;
    };
    const Case cases[] = {
        {8000.0f, 4000.0f}, {32000.0f, 16000.0f}, {22050.0f, 16000.0f}, {48000.0f, 1.0e30f}};
    for (const auto& c : cases)
        for (int t = lowPass; t <= highShelf; ++t)
            for (float gainDb : {-10.0f, 6.0f})
            {
                Biquad f(static_cast<BiquadType>(t), c.rate);
                f.frequency = c.frequency;
                f.setGainDb(gainDb);
                f.computeCoefficients();
                const auto in = makeNoise(4096, 5, 1.0f);
                auto out = in;
                f.processBlock(out.data(), out.data(), 4096);
                // Only b0 may be non-zero, so each output is b0 times its input with no history.
                EXPECT_TRUE(std::isfinite(f.b0) && f.b1 == 0.0f && f.b2 == 0.0f && f.a1 == 0.0f &&
                            f.a2 == 0.0f)
                    << "type " << t << " at " << c.rate;
                EXPECT_TRUE(allFinite(out)) << "type " << t << " at " << c.rate;
            }
}
