// The block scan that keeps faulty audio out of the engines works on the samples' bit patterns, in
// groups. It must decide exactly as the plain per-sample form does, for every kind of sample, at
// every place in a block of any length, and read nothing beyond the block.
#include "processor/PlausibleAudio.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
// The plain form: one floating-point compare per sample.
bool plainIsPlausible(const float* samples, int n)
{
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(samples[i]) <= largestPlausibleSample)) // false for NaN
            return false;
    return true;
}

float fromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

struct Sample
{
    const char* what;
    float value;
    bool plausible;
};

const float justAbove = std::nextafter(largestPlausibleSample, std::numeric_limits<float>::infinity());
const float justBelow = std::nextafter(largestPlausibleSample, 0.0f);

const Sample samples[] = {
    {"quiet NaN", std::numeric_limits<float>::quiet_NaN(), false},
    {"negative NaN", -std::numeric_limits<float>::quiet_NaN(), false},
    {"signalling NaN", fromBits(0x7fa00000u), false},
    {"NaN with every payload bit", fromBits(0x7fffffffu), false},
    {"negative NaN with every bit", fromBits(0xffffffffu), false},
    {"smallest NaN", fromBits(0x7f800001u), false},
    {"infinity", std::numeric_limits<float>::infinity(), false},
    {"minus infinity", -std::numeric_limits<float>::infinity(), false},
    {"largest float", FLT_MAX, false},
    {"lowest float", -FLT_MAX, false},
    {"just above 1e6", justAbove, false},
    {"just below -1e6", -justAbove, false},
    {"exactly 1e6", largestPlausibleSample, true},
    {"exactly -1e6", -largestPlausibleSample, true},
    {"just under 1e6", justBelow, true},
    {"just over -1e6", -justBelow, true},
    {"smallest denormal", std::numeric_limits<float>::denorm_min(), true},
    {"negative denormal", -std::numeric_limits<float>::denorm_min(), true},
    {"largest denormal", fromBits(0x007fffffu), true},
    {"smallest normal", FLT_MIN, true},
    {"minus zero", -0.0f, true},
    {"zero", 0.0f, true},
    {"full scale", -1.0f, true},
};

// Block lengths on and around every group boundary the scan might have, and host block sizes.
const int lengths[] = {1,  2,  3,  4,  5,  7,  8,   15,  16,  17,  31,  32,  33,  47,
                       63, 64, 65, 95, 96, 97, 127, 128, 129, 480, 511, 512, 513, 1024};

// First, last, middle, and either side of the boundaries of four-sample lanes and of groups.
std::vector<int> positionsIn(int n)
{
    std::vector<int> positions = {0, n - 1, n / 2};
    for (const int p : {3, 4, 31, 32, 63, 64, 95, 96, 127, 128})
        if (p < n)
            positions.push_back(p);
    return positions;
}

// Plain audio with loud but plausible samples among it.
std::vector<float> cleanBlock(int n, std::mt19937& random)
{
    std::uniform_real_distribution<float> level(-1.0f, 1.0f);
    std::vector<float> block((size_t)n);
    for (auto& x : block)
        x = level(random);
    for (int i = 5; i < n; i += 37)
        block[(size_t)i] = (i % 2 == 0 ? 1.0f : -1.0f) * justBelow;
    return block;
}

// Every sample kind at every position of every length, with the block starting at each of four
// alignments, and a fault placed just past the block's end that must not count.
void expectSameDecisions()
{
    std::mt19937 random(7);
    for (const int n : lengths)
        for (const int offset : {0, 1, 2, 3})
            for (const auto& sample : samples)
                for (const int position : positionsIn(n))
                {
                    auto storage = cleanBlock(offset + n + 1, random);
                    storage[(size_t)(offset + n)] = std::numeric_limits<float>::quiet_NaN();
                    float* block = storage.data() + offset;
                    block[position] = sample.value;

                    const bool fast = isPlausibleAudio(block, n);
                    ASSERT_EQ(fast, plainIsPlausible(block, n))
                        << sample.what << " at " << position << " of " << n << ", offset " << offset;
                    ASSERT_EQ(fast, sample.plausible)
                        << sample.what << " at " << position << " of " << n << ", offset " << offset;
                }
}
} // namespace

TEST(PlausibleAudio, DecidesAsThePlainFormForEverySampleAndPlace)
{
    expectSameDecisions();
}

// processBlock scans with denormals flushed and treated as zero.
TEST(PlausibleAudio, DecidesAsThePlainFormWithDenormalsFlushed)
{
    juce::ScopedNoDenormals noDenormals;
    expectSameDecisions();
}

TEST(PlausibleAudio, EmptyBlockAndCleanBlocksArePlausible)
{
    std::mt19937 random(3);
    EXPECT_TRUE(isPlausibleAudio(nullptr, 0));
    for (const int n : lengths)
    {
        const auto block = cleanBlock(n, random);
        EXPECT_TRUE(isPlausibleAudio(block.data(), n)) << n;
    }
}

// Random bit patterns, mostly of plausible size with an occasional arbitrary one, so that faults
// of every exponent and payload come singly and in numbers.
TEST(PlausibleAudio, DecidesAsThePlainFormOnRandomBitPatterns)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<std::uint32_t> anyBits;
    std::uniform_int_distribution<int> length(1, 700);
    int faulty = 0;
    for (int round = 0; round < 20000; ++round)
    {
        const int n = length(random);
        std::vector<float> block((size_t)n);
        const std::uint32_t oddsOfAnyBits = 1u + anyBits(random) % 2048u;
        for (auto& x : block)
        {
            const std::uint32_t bits = anyBits(random);
            // Exponents up to 2^19 keep a sample within 1e6; the sign and mantissa stay random.
            x = (anyBits(random) % oddsOfAnyBits == 0)
                    ? fromBits(bits)
                    : fromBits((bits & 0x807fffffu) | ((bits % 147u) << 23));
        }
        const bool fast = isPlausibleAudio(block.data(), n);
        ASSERT_EQ(fast, plainIsPlausible(block.data(), n)) << "round " << round;
        faulty += fast ? 0 : 1;
    }
    // Both outcomes were seen often.
    EXPECT_GT(faulty, 2000);
    EXPECT_LT(faulty, 18000);
}
