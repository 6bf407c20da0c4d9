#include "engine/ParameterMapping.h"
#include "engine/ReverbEngine.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Host values are floats widened to double.
double hostValue(float v)
{
    return static_cast<double>(v);
}
} // namespace

TEST(ParameterMapping, ContinuousValues)
{
    struct Case
    {
        int index;
        float v;
        float expected; // the mapped value as the engine stores it
    };
    const Case cases[] = {
        {2, 0.0f, 0.05f},       {2, 0.25f, 0.32745105f}, {2, 0.5f, 1.887673f},   {2, 0.75f, 10.661447f},
        {2, 1.0f, 60.0f},       {6, 0.0f, 20.0f},        {6, 0.25f, 152.0f},     {6, 0.5f, 416.00003f},
        {6, 0.75f, 944.00006f}, {6, 1.0f, 2000.0f},      {7, 0.0f, 200.0f},      {7, 0.25f, 1253.3334f},
        {7, 0.5f, 3360.0002f},  {7, 0.75f, 7573.334f},   {7, 1.0f, 16000.0f},    {0, 0.0f, -30.0f},
        {0, 0.5f, -15.0f},      {1, 1.0f, 0.0f},         {1, 0.0001f, -29.997f}, {3, 0.3f, 0.3f},
        {4, 0.0f, 0.1f},        {4, 1.0f, 1.0f},         {5, 0.5f, 0.55f},       {8, 0.7f, 0.7f},
        {9, 0.5f, 1.0f},        {9, 1.0f, 2.0f},         {10, 0.0f, -10.0f},     {11, 0.5f, -5.0f},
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
    const Case cases[] = {
        {12, 0.0, 1},
        {12, 0.25, 3},
        {12, 0.5, 6},
        {12, 0.75, 9},
        {12, 1.0, 12},
        {13, 0.0, 0},
        {13, 0.25, 1},
        {13, 0.5, 2},
        {13, 0.75, 4},
        {13, 1.0, 5},
        {15, 0.0, 0},
        {15, 0.5, 1},
        {15, 0.75, 2},
        {15, 1.0, 2},
        {14, 0.5, 0},
        {14, 0.5001, 1},
        {16, 0.5, 0},
        {16, 0.5001, 1},
        {14, 0.0, 0},
        {16, 1.0, 1},
        {17, 0.5, 0.0},
        {-1, 0.5, 0.0},
        {100, 1.0, 0.0},
        // the top count or mode is reached only near the top of the range
        {12, 11.0 / 11.999 + 1e-9, 12},
        {12, 11.0 / 11.999 - 1e-9, 11},
        {13, 5.0 / 5.999 + 1e-9, 5},
        {13, 5.0 / 5.999 - 1e-9, 4},
        {15, 1.0 / 2.999 + 1e-9, 1},
        {15, 1.0 / 2.999 - 1e-9, 0},
        {15, 2.0 / 2.999 + 1e-9, 2},
        {15, 2.0 / 2.999 - 1e-9, 1},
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
    for (const GainCase c : {GainCase{0.0f, 0.0f}, GainCase{0.0001f, 0.031633697f},
                             GainCase{0.5f, 0.17782794f}, GainCase{1.0f, 1.0f}})
    {
        e->setParameter(0, hostValue(c.v));
        e->setParameter(1, hostValue(c.v));
        EXPECT_EQ(e->dryGain, c.gain) << c.v;
        EXPECT_EQ(e->wetGain, c.gain) << c.v;
    }
    e->setParameter(3, 0.5);
    EXPECT_EQ(e->tankAllpassGain, 0.735f);
    e->setParameter(3, 0.0);
    EXPECT_EQ(e->tankAllpassGain, 0.97f);
    e->setParameter(3, 1.0);
    EXPECT_EQ(e->tankAllpassGain, 0.5f);
    e->setParameter(5, 0.5);
    EXPECT_EQ(e->lateSize, 0.55f);
    EXPECT_EQ(e->lateAllpassScale, 0.64f);
    e->setParameter(5, 0.0);
    EXPECT_EQ(e->lateAllpassScale, 0.28f);
    e->setParameter(2, 0.5);
    EXPECT_EQ(e->decaySeconds, 1.887673f);
    e->setParameter(6, 0.5);
    EXPECT_EQ(e->lowCutFilter.frequency, 416.00003f);
    e->setParameter(7, 0.75);
    EXPECT_EQ(e->highCutFilter.frequency, 7573.334f);
    e->setParameter(10, 0.5);
    EXPECT_EQ(e->lowShelfFilter.getGainDb(), -5.0f);
    e->setParameter(11, 0.0);
    EXPECT_EQ(e->highShelfFilter.getGainDb(), -10.0f);
    e->setParameter(12, 1.0);
    EXPECT_EQ(e->stages, 12);
    e->setParameter(13, 1.0);
    EXPECT_EQ(e->shimmerMode, static_cast<int>(ShimmerMode::plusUpDown));
    e->setParameter(15, 0.75);
    EXPECT_EQ(e->saturateMode, static_cast<int>(SaturateMode::hard));
    e->setParameter(14, 0.5);
    EXPECT_FALSE(e->stereo);
    e->setParameter(14, 0.5001);
    EXPECT_TRUE(e->stereo);
    e->setParameter(16, 0.5);
    EXPECT_FALSE(e->freeze);
    e->setParameter(16, 0.5001);
    EXPECT_TRUE(e->freeze);
    e->setParameter(8, 0.25);
    EXPECT_EQ(e->modDepth, 0.25f);
    e->setParameter(9, 0.25);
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
    for (const Case c : {Case{-3.0, 1, 0, 0}, Case{7.5, 12, 5, 2}, Case{1.0e300, 12, 5, 2},
                         Case{-1.0e300, 1, 0, 0}, Case{std::nan(""), 1, 0, 0}})
    {
        e->setParameter(12, c.v);
        e->setParameter(13, c.v);
        e->setParameter(15, c.v);
        EXPECT_EQ(e->stages, c.stages) << c.v;
        EXPECT_EQ(e->shimmerMode, c.shimmer) << c.v;
        EXPECT_EQ(e->saturateMode, c.saturate) << c.v;
    }
    e->setParameter(0, 2.0);
    EXPECT_EQ(e->dryGain, 1.0f);
}

TEST(ParameterMapping, UnknownIndexChangesNothingButRecomputes)
{
    auto e = std::make_unique<ReverbEngine>(48000, false);
    e->decaySeconds = 60.0f; // written directly: takes effect at the next recompute
    const float feedbackBefore = e->feedback;
    const float dry = e->dryGain, wet = e->wetGain, size = e->lateSize;
    for (int index : {17, -1})
    {
        e->setParameter(index, 0.8);
        EXPECT_EQ(e->dryGain, dry);
        EXPECT_EQ(e->wetGain, wet);
        EXPECT_EQ(e->lateSize, size);
        EXPECT_EQ(e->decaySeconds, 60.0f);
    }
    EXPECT_NE(e->feedback, feedbackBefore);
}
