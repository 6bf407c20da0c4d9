/*
 * Tests of ModulatedAllpass and ModulatedDelay. Each reads its ring through two neighbouring taps
 * mixed by weight1 and weight2, and leaves each processed block in its own output array. Settings
 * (delay, depth, rate, gain) are public fields written directly. The LFO that moves the taps is
 * updated from inside process at set sample counts, or by calling updateLfo. The tests check the
 * construction state, plain delay, the allpass impulse response, the lowering of depth, that split
 * blocks match one whole block, that empty blocks change nothing, and that out-of-range settings
 * keep the taps inside the ring.
 */
#include "engine/ModulatedAllpass.h"
#include "engine/ModulatedDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "TestSignals.h"

namespace
{
// Feeds the input in chunks of block samples. output holds only the block just processed, so it is
// copied after every call.
std::vector<float> runAllpass(ModulatedAllpass& ap, const std::vector<float>& in, int block)
{
    std::vector<float> out;
    for (size_t pos = 0; pos < in.size(); pos += static_cast<size_t>(block))
    {
        // The last chunk may be shorter: 200 samples in blocks of 64 run as 64, 64, 64 and 8.
        const int n = static_cast<int>(std::min(in.size() - pos, static_cast<size_t>(block)));
        ap.process(in.data() + pos, n);
        out.insert(out.end(), ap.output, ap.output + n);
    }
    return out;
}

std::vector<float> runDelay(ModulatedDelay& line, const std::vector<float>& in, int block)
{
    std::vector<float> out;
    for (size_t pos = 0; pos < in.size(); pos += static_cast<size_t>(block))
    {
        const int n = static_cast<int>(std::min(in.size() - pos, static_cast<size_t>(block)));
        line.process(in.data() + pos, n);
        out.insert(out.end(), line.output, line.output + n);
    }
    return out;
}

// The raw bytes of the whole object: ring, taps, weights, LFO state and output. Comparing two
// snapshots catches a change to any field.
template <typename T> std::vector<unsigned char> bytesOf(const T& object)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&object);
    return std::vector<unsigned char>(p, p + sizeof(T));
}

// The first 16 samples of one element run as 5 + 11 samples, and of a twin run as one call of 16.
template <typename Element>
std::pair<std::vector<float>, std::vector<float>> splitAndWholeOutputs(Element& split, Element& whole,
                                                                       const std::vector<float>& in)
{
    // For the allpass, the LFO's first update falls on the ninth sample. Splitting at 5 therefore
    // puts that update in the second call, so the sample counter must carry across calls for the
    // two outputs to match.
    split.process(in.data(), 5);
    std::vector<float> splitOut(split.output, split.output + 5);
    split.process(in.data() + 5, 11);
    splitOut.insert(splitOut.end(), split.output, split.output + 11);
    whole.process(in.data(), 16);
    return {splitOut, std::vector<float>(whole.output, whole.output + 16)};
}

std::vector<float> impulse(int n)
{
    std::vector<float> v(static_cast<size_t>(n), 0.0f);
    v[0] = 1.0f;
    return v;
}
} // namespace

TEST(ModulatedAllpass, ConstructionValues)
{
    auto ap = std::make_unique<ModulatedAllpass>();
    // Both taps start at the delay (100 and 101 samples back) with weights 1 and 0, so reading is
    // exactly 100 samples back with no interpolation.
    EXPECT_EQ(ap->writeIndex, 19199);
    EXPECT_EQ(ap->readOffset1, 100);
    EXPECT_EQ(ap->readOffset2, 101);
    EXPECT_EQ(ap->weight1, 1.0f);
    EXPECT_EQ(ap->weight2, 0.0f);
    EXPECT_EQ(ap->lfoCounter, 0u);
    EXPECT_EQ(ap->delay, 100);
    EXPECT_EQ(ap->gain, 0.0f);
    EXPECT_TRUE(ap->interpolate);
}

TEST(ModulatedAllpass, NewElementIsAPlainDelay)
{
    auto ap = std::make_unique<ModulatedAllpass>();
    auto in = makeNoise(1000, 5);
    // With gain 0 the allpass is a pure delay: 100 zeros from the cleared ring, then the input 100
    // samples late.
    auto out = runAllpass(*ap, in, 1000);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], 0.0f);
    for (int i = 100; i < 1000; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], in[static_cast<size_t>(i - 100)]);
}

TEST(ModulatedAllpass, ImpulseResponseWithGain)
{
    for (float g : {0.5f, 0.73f, -0.3f})
    {
        auto ap = std::make_unique<ModulatedAllpass>();
        ap->gain = g;
        ap->delay = 37;
        ap->updateLfo();
        auto out = runAllpass(*ap, impulse(200), 64);
        // Impulse response of the allpass with delay D = 37: -g at once, 1 - g*g after D, and g(1
        // - g*g) after 2D, with silence in between. For g = 0.5 these are -0.5, 0.75 and 0.375.
        EXPECT_EQ(out[0], -g);
        EXPECT_EQ(out[37], 1.0f - g * g);
        EXPECT_EQ(out[74], g - (g * g) * g);
        // The factored form rounds differently from the filter's own order, so it is only compared
        // as nearly equal.
        EXPECT_FLOAT_EQ(out[74], g * (1.0f - g * g));
        EXPECT_EQ(out[1], 0.0f);
        EXPECT_EQ(out[36], 0.0f);
    }
}

TEST(ModulatedAllpass, DepthAtOrAboveDelayIsLowered)
{
    auto ap = std::make_unique<ModulatedAllpass>();
    ap->depth = 150.0f;
    float in[9] = {};
    ap->process(in, 8);
    EXPECT_EQ(ap->depth, 150.0f); // no update yet: the first comes at the ninth sample
    ap->process(in, 1);
    // At its first update a depth at or above the delay is lowered to delay - 1, here 100 - 1 =
    // 99.
    EXPECT_EQ(ap->depth, 99.0f);
}

TEST(ModulatedAllpass, PhaseLandingOnOneStaysThenWraps)
{
    auto ap = std::make_unique<ModulatedAllpass>();
    // With this rate each update moves the phase by 0.5.
    ap->rate = 0.0625f;
    ap->updateLfo();
    EXPECT_EQ(ap->lfoPhase, 0.5f);
    ap->updateLfo();
    // A phase landing on exactly 1.0 is kept. It wraps only above 1, so the next step, 1.5,
    // becomes 0.5.
    EXPECT_EQ(ap->lfoPhase, 1.0f);
    ap->updateLfo();
    EXPECT_EQ(ap->lfoPhase, 0.5f);
}

TEST(ModulatedAllpass, SplitBlocksEqualOneBlock)
{
    auto a = std::make_unique<ModulatedAllpass>();
    auto b = std::make_unique<ModulatedAllpass>();
    for (auto* ap : {a.get(), b.get()})
    {
        ap->gain = 0.6f;
        ap->delay = 20;
        // A fractional depth with a running LFO keeps both weights away from 0, so interpolation
        // is exercised on both sides of the split.
        ap->depth = 7.5f;
        ap->rate = 0.01f;
    }
    const auto [split, whole] = splitAndWholeOutputs(*a, *b, makeNoise(16, 9));
    EXPECT_TRUE(sameBits(split, whole));
}

TEST(ModulatedAllpass, EmptyBlockLeavesElementUntouched)
{
    auto ap = std::make_unique<ModulatedAllpass>();
    ap->rate = 0.02f;
    ap->depth = 10.0f;
    auto in = makeNoise(100, 2);
    ap->process(in.data(), 100);
    const auto before = bytesOf(*ap);
    ap->process(in.data(), 0);
    // Zero and negative counts must return before touching anything, including the LFO counter.
    ap->process(in.data(), -4);
    EXPECT_EQ(bytesOf(*ap), before);
}

TEST(ModulatedDelay, ConstructionValuesAndPlainDelay)
{
    auto line = std::make_unique<ModulatedDelay>();
    // The delay line also starts with its taps one sample apart and weights 1 and 0, giving a
    // plain delay of 1000 samples.
    EXPECT_EQ(line->readIndex1, 23000);
    EXPECT_EQ(line->readIndex2, 22999);
    EXPECT_EQ(line->weight1, 1.0);
    EXPECT_EQ(line->weight2, 0.0);
    auto in = makeNoise(3000, 4);
    // Blocks of 1024 (1024, 1024, 952) make the 1000-sample delay reach across block boundaries.
    auto out = runDelay(*line, in, 1024);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], 0.0f);
    for (int i = 1000; i < 3000; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], in[static_cast<size_t>(i - 1000)]);
}

TEST(ModulatedDelay, DepthAtOrAboveDelayIsLowered)
{
    auto line = std::make_unique<ModulatedDelay>();
    line->delay = 100;
    line->depth = 150.0;
    float in[8] = {};
    line->process(in, 1);
    // The delay line lowers depth after a single sample, so its first LFO update comes on the
    // first sample, unlike the allpass.
    EXPECT_EQ(line->depth, 99.0);
}

TEST(ModulatedDelay, SplitBlocksEqualOneBlock)
{
    auto a = std::make_unique<ModulatedDelay>();
    auto b = std::make_unique<ModulatedDelay>();
    for (auto* line : {a.get(), b.get()})
    {
        line->delay = 30;
        line->depth = 12.25;
        line->rate = 0.013;
    }
    const auto [split, whole] = splitAndWholeOutputs(*a, *b, makeNoise(16, 10));
    EXPECT_TRUE(sameBits(split, whole));
}

TEST(ModulatedDelay, EmptyBlockLeavesElementUntouched)
{
    auto line = std::make_unique<ModulatedDelay>();
    auto in = makeNoise(50, 2);
    line->process(in.data(), 50);
    const auto before = bytesOf(*line);
    line->process(in.data(), 0);
    line->process(in.data(), -1);
    EXPECT_EQ(bytesOf(*line), before);
}

TEST(DelayElements, OutOfRangeSettingsStayInsideTheRing)
{
    // Settings no caller should write: the taps are still held inside the memory.
    // Rates that are not finite, or so large the phase overflows within a block, make phases
    // and sines that are not numbers.
    const float infinite = std::numeric_limits<float>::infinity();
    struct Case
    {
        int delay;
        float depth;
        float rate;
    };
    // The cases cover a zero, negative or oversized delay, a negative depth, a depth near the
    // ring's size, infinite or NaN rates, and rates of 1e37.
    const Case cases[] = {{0, 0.0f, 0.01f},           {-50, 3.0f, 0.01f},      {30000, 0.0f, 0.01f},
                          {100, -500.0f, 0.01f},      {19199, 5000.0f, 0.01f}, {100, 0.0f, infinite},
                          {100, 0.0f, std::nanf("")}, {100, 3.0f, -infinite},  {100, 0.0f, 1.0e37f},
                          {100, 2.0f, -1.0e37f}};
    for (const auto& c : cases)
    {
        auto ap = std::make_unique<ModulatedAllpass>();
        auto line = std::make_unique<ModulatedDelay>();
        ap->delay = line->delay = c.delay;
        ap->depth = c.depth;
        line->depth = c.depth;
        ap->rate = c.rate;
        // The delay line's rate is a double, so rates above 1 are scaled by 1e270 as well (1e37
        // becomes 1e307) to overflow its phase too. An infinite rate stays infinite.
        line->rate = static_cast<double>(c.rate) * (std::fabs(c.rate) > 1.0f ? 1.0e270 : 1.0);
        auto in = makeNoise(1024, 1);
        for (int rep = 0; rep < 30; ++rep)
        {
            ap->process(in.data(), 1024);
            line->process(in.data(), 1024);
        }
        // readOffset2 may equal ringSize, while the delay line's indices must stay below it.
        EXPECT_GE(ap->readOffset1, 0);
        EXPECT_LE(ap->readOffset2, ModulatedAllpass::ringSize);
        EXPECT_GE(line->readIndex1, 0);
        EXPECT_LT(line->readIndex1, ModulatedDelay::ringSize);
        EXPECT_GE(line->readIndex2, 0);
        EXPECT_LT(line->readIndex2, ModulatedDelay::ringSize);
    }
}
