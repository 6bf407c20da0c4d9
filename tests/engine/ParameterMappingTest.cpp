/*
 * Checks how host values in 0..1 become the engine's settings. The index constants must number the
 * parameters 0 to 16 in order, and mapParameterValue is held to exact values for continuous
 * ranges, stepped counts and modes, and on-off switches. setParameter on a fresh ReverbEngine must
 * store those mapped values in its members. Out-of-range, NaN and unknown-index inputs show the
 * clamping, and that even an unknown index triggers a recompute of derived values. All comparisons
 * are exact, so any change in how a mapping rounds fails here.
 */
#include "engine/ParameterMapping.h"
#include "engine/ReverbEngine.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Host values are floats widened to double.
double hostValue(float v)
{
    // Tests pass host values through this so the double that reaches the mapping carries the
    // float's rounding: 0.0001f widened is not exactly 0.0001, and the expected floats below are
    // those of the widened value.
    return static_cast<double>(v);
}
} // namespace

TEST(ParameterIndex, NamesCountTheParametersInOrder)
{
    // Position i of this array must hold index i, so adding or reordering a parameter without
    // updating the constants fails the loop.
    const int indices[] = {dryIndex,      wetIndex,    decayIndex,   diffuseIndex,  earlySizeIndex,
                           lateSizeIndex, lowCutIndex, highCutIndex, modulateIndex, modRateIndex,
                           lowsIndex,     highsIndex,  stagesIndex,  shimmerIndex,  stereoIndex,
                           saturateIndex, freezeIndex};
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(indices[i], i);
    EXPECT_EQ(numParameters, 17);
}

TEST(ParameterMapping, ContinuousValues)
{
    struct Case
    {
        int index;
        float v;
        float expected; // the mapped value as the engine stores it
    };
    // Decay runs from 0.05 to 60, low cut from 20 to 2000 and high cut from 200 to 16000, and the
    // quarter points show curved rises: a linear low cut would give 515 at 0.25, not 152. Dry and
    // wet map to decibels from -30 to 0, so 0.5 gives -15.
    const Case cases[] = {
        {decayIndex, 0.0f, 0.05f},        {decayIndex, 0.25f, 0.32745105f}, {decayIndex, 0.5f, 1.887673f},
        {decayIndex, 0.75f, 10.661447f},  {decayIndex, 1.0f, 60.0f},        {lowCutIndex, 0.0f, 20.0f},
        {lowCutIndex, 0.25f, 152.0f},     {lowCutIndex, 0.5f, 416.00003f},  {lowCutIndex, 0.75f, 944.00006f},
        {lowCutIndex, 1.0f, 2000.0f},     {highCutIndex, 0.0f, 200.0f},     {highCutIndex, 0.25f, 1253.3334f},
        {highCutIndex, 0.5f, 3360.0002f}, {highCutIndex, 0.75f, 7573.334f}, {highCutIndex, 1.0f, 16000.0f},
        {dryIndex, 0.0f, -30.0f},         {dryIndex, 0.5f, -15.0f},         {wetIndex, 1.0f, 0.0f},
        {wetIndex, 0.0001f, -29.997f},    {diffuseIndex, 0.3f, 0.3f},       {earlySizeIndex, 0.0f, 0.1f},
        {earlySizeIndex, 1.0f, 1.0f},     {lateSizeIndex, 0.5f, 0.55f},     {modulateIndex, 0.7f, 0.7f},
        {modRateIndex, 0.5f, 1.0f},       {modRateIndex, 1.0f, 2.0f},       {lowsIndex, 0.0f, -10.0f},
        {highsIndex, 0.5f, -5.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<float>(mapParameterValue(hostValue(c.v), c.index)), c.expected)
            << "index " << c.index << " v " << c.v;
}

TEST(ParameterMapping, CountsModesAndSwitches)
{
    struct Case
    {
        int index;
        double v;
        double expected;
    };
    // The stepped values fit floor(v × 11.999) + 1 for stages, floor(v × 5.999) for shimmer and
    // floor(v × 2.999) for saturate: 0.25 gives floor(2.99975) + 1 = 3 stages. Switches turn on
    // only above 0.5, and any index outside 0..16 maps to 0. The last entries probe each top
    // step's edge 1e-9 either side.
    const Case cases[] = {
        {stagesIndex, 0.0, 1},
        {stagesIndex, 0.25, 3},
        {stagesIndex, 0.5, 6},
        {stagesIndex, 0.75, 9},
        {stagesIndex, 1.0, 12},
        {shimmerIndex, 0.0, 0},
        {shimmerIndex, 0.25, 1},
        {shimmerIndex, 0.5, 2},
        {shimmerIndex, 0.75, 4},
        {shimmerIndex, 1.0, 5},
        {saturateIndex, 0.0, 0},
        {saturateIndex, 0.5, 1},
        {saturateIndex, 0.75, 2},
        {saturateIndex, 1.0, 2},
        {stereoIndex, 0.5, 0},
        {stereoIndex, 0.5001, 1},
        {freezeIndex, 0.5, 0},
        {freezeIndex, 0.5001, 1},
        {stereoIndex, 0.0, 0},
        {freezeIndex, 1.0, 1},
        {17, 0.5, 0.0},
        {-1, 0.5, 0.0},
        {100, 1.0, 0.0},
        // the top count or mode is reached only near the top of the range
        {stagesIndex, 11.0 / 11.999 + 1e-9, 12},
        {stagesIndex, 11.0 / 11.999 - 1e-9, 11},
        {shimmerIndex, 5.0 / 5.999 + 1e-9, 5},
        {shimmerIndex, 5.0 / 5.999 - 1e-9, 4},
        {saturateIndex, 1.0 / 2.999 + 1e-9, 1},
        {saturateIndex, 1.0 / 2.999 - 1e-9, 0},
        {saturateIndex, 2.0 / 2.999 + 1e-9, 2},
        {saturateIndex, 2.0 / 2.999 - 1e-9, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mapParameterValue(c.v, c.index), c.expected) << "index " << c.index << " v " << c.v;
}

TEST(ParameterMapping, EngineMembers)
{
    auto e = std::make_unique<ReverbEngine>(48000, false);
    struct GainCase
    {
        float v;
        float gain;
    };
    // Gain is the decibel mapping as a linear factor, except at 0 where it is exactly 0 rather
    // than the -30 dB factor: 0.0001 maps to -29.997 dB, 10^(-29.997/20) ≈ 0.0316, and 0.5 gives
    // 10^(-0.75) ≈ 0.1778.
    for (const GainCase c : {GainCase{0.0f, 0.0f}, GainCase{0.0001f, 0.031633697f},
                             GainCase{0.5f, 0.17782794f}, GainCase{1.0f, 1.0f}})
    {
        e->setParameter(dryIndex, hostValue(c.v));
        e->setParameter(wetIndex, hostValue(c.v));
        EXPECT_EQ(e->dryGain, c.gain) << c.v;
        EXPECT_EQ(e->wetGain, c.gain) << c.v;
    }
    // Diffusion lowers the tank all-pass gain linearly, 0.97 − 0.47 × v: 0.97 at 0, 0.735 at 0.5,
    // 0.5 at 1.
    e->setParameter(diffuseIndex, 0.5);
    EXPECT_EQ(e->tankAllpassGain, 0.735f);
    e->setParameter(diffuseIndex, 0.0);
    EXPECT_EQ(e->tankAllpassGain, 0.97f);
    e->setParameter(diffuseIndex, 1.0);
    EXPECT_EQ(e->tankAllpassGain, 0.5f);
    // Late size 0.5 gives 0.55, the same 0.1 + 0.9 × v seen for early size, and sets the late
    // all-pass scale with it: 0.64 here, 0.28 at 0.
    e->setParameter(lateSizeIndex, 0.5);
    EXPECT_EQ(e->lateSize, 0.55f);
    EXPECT_EQ(e->lateAllpassScale, 0.64f);
    e->setParameter(lateSizeIndex, 0.0);
    EXPECT_EQ(e->lateAllpassScale, 0.28f);
    e->setParameter(decayIndex, 0.5);
    EXPECT_EQ(e->decaySeconds, 1.887673f);
    e->setParameter(lowCutIndex, 0.5);
    EXPECT_EQ(e->lowCutFilter.frequency, 416.00003f);
    e->setParameter(highCutIndex, 0.75);
    EXPECT_EQ(e->highCutFilter.frequency, 7573.334f);
    e->setParameter(lowsIndex, 0.5);
    EXPECT_EQ(e->lowShelfFilter.getGainDb(), -5.0f);
    e->setParameter(highsIndex, 0.0);
    EXPECT_EQ(e->highShelfFilter.getGainDb(), -10.0f);
    e->setParameter(stagesIndex, 1.0);
    EXPECT_EQ(e->stages, 12);
    e->setParameter(shimmerIndex, 1.0);
    EXPECT_EQ(e->shimmerMode, static_cast<int>(ShimmerMode::plusUpDown));
    e->setParameter(saturateIndex, 0.75);
    EXPECT_EQ(e->saturateMode, static_cast<int>(SaturateMode::hard));
    e->setParameter(stereoIndex, 0.5);
    EXPECT_FALSE(e->stereo);
    e->setParameter(stereoIndex, 0.5001);
    EXPECT_TRUE(e->stereo);
    e->setParameter(freezeIndex, 0.5);
    EXPECT_FALSE(e->freeze);
    e->setParameter(freezeIndex, 0.5001);
    EXPECT_TRUE(e->freeze);
    // Depth is stored as given and rate as twice the host value, so 0.25 gives 0.5.
    e->setParameter(modulateIndex, 0.25);
    EXPECT_EQ(e->modDepth, 0.25f);
    e->setParameter(modRateIndex, 0.25);
    EXPECT_EQ(e->modRate, 0.5f);
}

TEST(ParameterMapping, ValuesOutsideTheRangeAreClamped)
{
    auto e = std::make_unique<ReverbEngine>(48000, false);
    struct Case
    {
        double v;
        int stages, shimmer, saturate;
    };
    // Each value goes to all three stepped parameters: negatives and NaN land on the lowest step,
    // and anything above 1, even 1e300, on the top one.
    for (const Case c : {Case{-3.0, 1, 0, 0}, Case{7.5, 12, 5, 2}, Case{1.0e300, 12, 5, 2},
                         Case{-1.0e300, 1, 0, 0}, Case{std::nan(""), 1, 0, 0}})
    {
        e->setParameter(stagesIndex, c.v);
        e->setParameter(shimmerIndex, c.v);
        e->setParameter(saturateIndex, c.v);
        EXPECT_EQ(e->stages, c.stages) << c.v;
        EXPECT_EQ(e->shimmerMode, c.shimmer) << c.v;
        EXPECT_EQ(e->saturateMode, c.saturate) << c.v;
    }
    e->setParameter(dryIndex, 2.0);
    EXPECT_EQ(e->dryGain, 1.0f);
}

TEST(ParameterMapping, UnknownIndexChangesNothingButRecomputes)
{
    auto e = std::make_unique<ReverbEngine>(48000, false);
    e->decaySeconds = 60.0f; // written directly: takes effect at the next recompute
    // Feedback is derived rather than mapped from one parameter; recording it first lets the test
    // see the recompute.
    const float feedbackBefore = e->feedback;
    const float dry = e->dryGain, wet = e->wetGain, size = e->lateSize;
    for (int index : {17, -1})
    {
        // Indices 17 and -1 name no parameter, so no mapped member may change, yet the call still
        // recomputes from the current members.
        e->setParameter(index, 0.8);
        EXPECT_EQ(e->dryGain, dry);
        EXPECT_EQ(e->wetGain, wet);
        EXPECT_EQ(e->lateSize, size);
        EXPECT_EQ(e->decaySeconds, 60.0f);
    }
    // The changed feedback shows that recompute picked up the directly written 60-second decay.
    EXPECT_NE(e->feedback, feedbackBefore);
}
