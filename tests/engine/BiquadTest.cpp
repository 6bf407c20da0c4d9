/*
 * Tests of the Biquad filter, used through its public fields and methods. Set frequency, gain or Q
 * first, then call computeCoefficients, then processBlock, which runs the difference equation and
 * keeps its history in x1, x2, y1 and y2. reset and setSampleRate clear that history. Many checks
 * compare exact float bits, so a change in the order of the filter's arithmetic makes them fail
 * even when the response barely moves.
 */
#include "engine/Biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestSignals.h"

TEST(Biquad, TangentApproximationAtQuarterRate)
{
    // Quarter rate is x = 0.5, where the exact tangent is 1. The approximation's own value there
    // is compared exactly.
    EXPECT_EQ(Biquad::prewarp(0.5f), 1.0000062f);
    // The relative error stays below 1e-4 up to x = 0.9.
    for (float x : {0.01f, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f})
    {
        // prewarp(x) stands for tan(pi x / 2), so x is the frequency as a fraction of half the
        // rate.
        const double exact = std::tan(3.141592653589793 * x / 2.0);
        EXPECT_LT(std::fabs(Biquad::prewarp(x) / exact - 1.0), 1e-4) << x;
    }
}

TEST(Biquad, ImpulseResponseFollowsTheDifferenceEquation)
{
    // Walks every type by its enum value, from onePoleLowPass to highShelf. Even values get +6 dB
    // and odd values get -4.5 dB, so both gain signs are covered.
    for (int t = onePoleLowPass; t <= highShelf; ++t)
    {
        Biquad f(static_cast<BiquadType>(t), 48000.0f);
        f.frequency = 1234.0f;
        f.setGainDb(t % 2 == 0 ? 6.0f : -4.5f);
        f.computeCoefficients();
        std::vector<float> in(4, 0.0f), out(4, 1.0f);
        in[0] = 1.0f;
        // A zero-length call must leave the state at rest, so the next call still starts from an
        // empty history.
        f.processBlock(in.data(), in.data(), 0);
        // out is filled with 1.0 beforehand, so any sample that processBlock failed to write would
        // show.
        f.processBlock(in.data(), out.data(), 4);
        f.reset();
        std::vector<float> again(4);
        f.processBlock(in.data(), again.data(), 4);
        EXPECT_EQ(out[0], f.b0) << t;
        // The second output for an impulse, written in the filter's own order of additions: b1
        // x[n-1] + b0 x[n] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2], with y[n-1] = b0. The a terms are
        // subtracted, so they are stored with that sign.
        const float second = (((f.b1 * 1.0f + f.b0 * 0.0f) + f.b2 * 0.0f) - f.a1 * f.b0) - f.a2 * 0.0f;
        EXPECT_EQ(out[1], second) << t;
        EXPECT_EQ(out[1], f.b1 - f.a1 * f.b0) << t;
        EXPECT_TRUE(sameBits(out, again)) << t;
    }
}

TEST(Biquad, OnePoleHighPassStartsWithMinusP)
{
    Biquad f(onePoleHighPass, 44100.0f);
    f.frequency = 500.0f;
    f.computeCoefficients();
    const float w = 500.0f * (1.0f / 44100.0f);
    // p = exp(-2 pi f / rate), computed through the reciprocal and a double constant so the result
    // matches bit for bit. For 500 Hz at 44100 Hz, p is about 0.931. The impulse gives b0 = -p
    // first, and the pole sits at p.
    const float p = expf(static_cast<float>(static_cast<double>(w) * -6.283185307179586));
    float x[2] = {1.0f, 0.0f};
    f.processBlock(x, x, 2);
    EXPECT_EQ(x[0], -p);
    EXPECT_EQ(f.b1, p);
    EXPECT_EQ(f.a1, -p);
}

TEST(Biquad, GainAndQAreClamped)
{
    struct Case
    {
        bool linear;
        float set, wantDb, wantLinear;
    };
    // Decibel gain is held within -60 to 60 dB, and linear gain within 0.001 to 1000. A linear
    // gain of 0 therefore reads back as -60 dB.
    const Case cases[] = {
        {false, 75.0f, 60.0f, 1000.0f},
        {false, -100.0f, -60.0f, 0.001f},
        {true, 0.0f, -60.0f, 0.001f},
        {true, 5000.0f, 60.0f, 1000.0f},
    };
    for (const auto& c : cases)
    {
        Biquad f(peak, 48000.0f);
        if (c.linear)
            f.setLinearGain(c.set);
        else
            f.setGainDb(c.set);
        EXPECT_FLOAT_EQ(f.getGainDb(), c.wantDb) << c.set;
        EXPECT_FLOAT_EQ(f.getLinearGain(), c.wantLinear) << c.set;
    }
    Biquad f(peak, 48000.0f);
    // A Q of zero is raised to 0.001.
    f.setQ(0.0f);
    EXPECT_EQ(f.getQ(), 0.001f);
}

TEST(Biquad, ZeroGainPeakAndShelvesPassThrough)
{
    for (BiquadType t : {peak, lowShelf, highShelf})
    {
        Biquad f(t, 48000.0f);
        f.frequency = 1000.0f;
        f.setGainDb(0.0f);
        f.computeCoefficients();
        // At 0 dB the numerator equals the denominator (b0 = 1, b1 = a1, b2 = a2), so the
        // magnitude is 1 at any frequency, for example 3000 Hz.
        EXPECT_NEAR(f.b0, 1.0f, 1e-6f) << t;
        EXPECT_NEAR(f.b1, f.a1, 1e-6f) << t;
        EXPECT_NEAR(f.b2, f.a2, 1e-6f) << t;
        EXPECT_NEAR(f.getMagnitude(3000.0f), 1.0, 1e-5) << t;
    }
}

TEST(Biquad, ShelfCutUndoesBoost)
{
    Biquad boost(lowShelf, 48000.0f), cut(lowShelf, 48000.0f);
    boost.frequency = cut.frequency = 150.0f;
    boost.setGainDb(6.0f);
    cut.setGainDb(-6.0f);
    boost.computeCoefficients();
    cut.computeCoefficients();
    // A +6 dB shelf followed by a -6 dB shelf at the same frequency should give back the input.
    auto in = makeNoise(4096, 7);
    auto x = in;
    boost.processBlock(x.data(), x.data(), 4096);
    cut.processBlock(x.data(), x.data(), 4096);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(x[i], in[i], 1e-4f) << i; // float coefficients near z = 1
}

TEST(Biquad, InPlaceEqualsSeparateBuffers)
{
    Biquad a(lowPass, 48000.0f), b(lowPass, 48000.0f);
    a.frequency = b.frequency = 3000.0f;
    a.computeCoefficients();
    b.computeCoefficients();
    auto in = makeNoise(1000, 3);
    std::vector<float> out(1000);
    auto inPlace = in;
    a.processBlock(in.data(), out.data(), 1000);
    b.processBlock(inPlace.data(), inPlace.data(), 1000);
    // Bit equality shows that processBlock gives the same result when the input and output buffers
    // are the same memory.
    EXPECT_TRUE(sameBits(out, inPlace));
}

TEST(Biquad, SampleRateChangeZeroesStateButRecomputeDoesNot)
{
    Biquad f(highPass, 48000.0f);
    f.frequency = 100.0f;
    f.computeCoefficients();
    float x[3] = {1.0f, -0.5f, 0.25f};
    f.processBlock(x, x, 3);
    // Recomputing the coefficients keeps the history, so a parameter change does not click.
    // Changing the rate clears it.
    f.computeCoefficients();
    EXPECT_NE(f.x1, 0.0f);
    EXPECT_NE(f.y1, 0.0f);
    f.setSampleRate(44100.0f);
    EXPECT_EQ(f.x1, 0.0f);
    EXPECT_EQ(f.x2, 0.0f);
    EXPECT_EQ(f.y1, 0.0f);
    EXPECT_EQ(f.y2, 0.0f);
    EXPECT_EQ(f.getSampleRate(), 44100.0f);
}

TEST(Biquad, FrequencyAtOrAboveHalfTheRateStaysFinite)
{
    struct Case
    {
        float rate, frequency;
    };
    // 16000 Hz is above half of 22050 Hz and exactly half of 32000 Hz. 15999 Hz is just below
    // half, 24000 Hz is exactly half of 48000 Hz, and the other two cases are far above half.
    const Case cases[] = {{22050.0f, 16000.0f}, {32000.0f, 16000.0f}, {32000.0f, 15999.0f},
                          {8000.0f, 20000.0f},  {48000.0f, 24000.0f}, {48000.0f, 1.0e9f}};
    for (const auto& c : cases)
        for (int t = onePoleLowPass; t <= highShelf; ++t)
        {
            Biquad f(static_cast<BiquadType>(t), c.rate);
            f.frequency = c.frequency;
            f.setGainDb(-10.0f);
            f.computeCoefficients();
            auto x = makeNoise(2048, 11, 1.0f);
            f.processBlock(x.data(), x.data(), 2048);
            for (float v : {f.b0, f.b1, f.b2, f.a1, f.a2, x.back()})
                EXPECT_TRUE(std::isfinite(v)) << c.rate << " " << c.frequency << " type " << t;
        }
}
