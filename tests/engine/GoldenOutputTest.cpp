#include "engine/EngineRandom.h"
#include "engine/ReverbEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TestSignals.h"

// Fixed input through full parameter sets, compared by hash: any change to the rendered
// output, however small, shows up here. Update a hash only for an intended change of sound.
namespace
{
struct GoldenCase
{
    const char* name;
    int rate;
    int hostBlock;
    double values[numParameters];
    uint64_t hash;
    // The Windows build's maths library (MinGW-w64 with msvcrt) rounds some results differently
    // from glibc, so its output has hashes of its own, recorded from the Windows build. How far the
    // two platforms' outputs lie apart is checked by the host tests.
    uint64_t windowsHash;
};

uint64_t fnv1a(uint64_t h, const std::vector<float>& v)
{
    for (float x : v)
    {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof(bits));
        for (int b = 0; b < 4; ++b)
        {
            h ^= (bits >> (8 * b)) & 0xffu;
            h *= 0x100000001b3ull;
        }
    }
    return h;
}

// Runs a stereo pair as the plug-in does and hashes both outputs, the shifters rendering
// grains four or (where the processor can) eight lanes at a time.
uint64_t render(const GoldenCase& c, int grainLanes)
{
    constexpr int length = 30000;
    seedEngineRandom(1u);
    auto left = std::make_unique<ReverbEngine>(48000, false);
    auto right = std::make_unique<ReverbEngine>(48000, true);
    for (auto* e : {left.get(), right.get()})
    {
        if (c.rate != e->sampleRate)
            e->setSampleRate(c.rate);
        for (int i = 0; i < numParameters; ++i)
            e->setParameter(i, c.values[i]);
        PitchShifterTestAccess::useLanes(e->shiftUp, grainLanes);
        PitchShifterTestAccess::useLanes(e->shiftDown, grainLanes);
    }
    const bool stereo = left->stereo;
    auto inL = makeNoise(length, 101, 0.7f);
    auto inR = makeNoise(length, 202, 0.7f);
    // Silence in the last third lets the tail ring out.
    for (int i = 2 * length / 3; i < length; ++i)
        inL[static_cast<size_t>(i)] = inR[static_cast<size_t>(i)] = 0.0f;
    std::vector<float> l = inL, r = inR;
    for (int pos = 0; pos < length; pos += c.hostBlock)
    {
        const int n = std::min(c.hostBlock, length - pos);
        float* pl = l.data() + pos;
        float* pr = r.data() + pos;
        if (stereo)
        {
            // Each side reads and writes only its own channel.
            left->process(pl, pr, pl, pr, n);
            right->process(pl, pr, pl, pr, n);
        }
        else
            left->process(pl, pr, pl, pr, n);
    }
    return fnv1a(fnv1a(0xcbf29ce484222325ull, l), r);
}

const GoldenCase cases[] = {
    {"plain 44100",
     44100,
     512,
     {0.8, 0.7, 0.5, 0.5, 0.3, 0.4, 0.2, 0.7, 0.3, 0.4, 0.9, 0.8, 0.3, 0.0, 0, 0.0, 0},
     0xccc8e8e629b5f00cull,
     0xeca8147fef68a7d5ull},
    {"shimmer up soft 44100",
     44100,
     480,
     {0.9, 0.8, 0.6, 0.3, 0.6, 0.6, 0.1, 0.9, 0.5, 0.5, 0.7, 0.6, 0.6, 0.2, 0, 0.5, 0},
     0x7b22ded1c17c562aull,
     0x0dab8c7665db55e5ull},
    {"shimmer down hard 96000",
     96000,
     1024,
     {0.7, 0.9, 0.7, 0.6, 0.4, 0.7, 0.3, 0.6, 0.7, 0.2, 1.0, 0.9, 0.9, 0.4, 0, 0.9, 0},
     0xb8b73bf289e90f8bull,
     0xd6b5a192572996c5ull},
    {"shimmer plus up 96000",
     96000,
     333,
     {0.5, 1.0, 0.4, 0.8, 0.9, 0.3, 0.0, 1.0, 0.1, 0.9, 0.5, 0.5, 1.0, 0.55, 0, 0.0, 0},
     0x7ce7cb199f95ad97ull,
     0x7dd71e9ad7180408ull},
    {"shimmer plus down stereo 44100",
     44100,
     1500,
     {1.0, 0.8, 0.8, 0.2, 0.2, 0.8, 0.15, 0.85, 0.6, 0.6, 0.8, 0.7, 0.1, 0.7, 1, 0.4, 0},
     0x1354f91f30f4f120ull,
     0xb75a070192a69531ull},
    {"shimmer plus up down soft freeze 44100",
     44100,
     512,
     {0.6, 0.9, 0.9, 0.5, 0.5, 0.5, 0.1, 0.8, 0.4, 0.5, 0.9, 0.9, 0.5, 1.0, 0, 0.4, 1},
     0xb4ac65547d21b5c1ull,
     0xb27c911631f7f52eull},
    {"stereo freeze hard 96000",
     96000,
     256,
     {0.9, 0.9, 1.0, 0.1, 0.7, 1.0, 0.05, 0.95, 1.0, 1.0, 0.6, 0.4, 0.7, 0.9, 1, 0.8, 1},
     0xb177b3fe25d564d6ull,
     0xa03d35dfb6655a72ull},
    {"stereo plain 48000",
     48000,
     512,
     {1.0, 1.0, 0.3, 0.9, 0.1, 0.1, 0.3, 0.5, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1, 0.0, 0},
     0xdb82bd2e60295e4cull,
     0xdb82bd2e60295e4cull},
    {"shimmer plus up down soft live block 48000",
     48000,
     32,
     {0.8, 0.9, 0.6, 0.5, 0.5, 0.5, 0.1, 0.8, 0.5, 0.5, 0.8, 0.7, 0.5, 1.0, 0, 0.5, 0},
     0x8aeb64023d00d075ull,
     0xe98aee533d85fd15ull},
};
} // namespace

TEST(GoldenOutput, HashesMatch)
{
    for (const int lanes : grainLaneForms())
        for (const auto& c : cases)
        {
            const uint64_t h = render(c, lanes);
            const char* form = laneFormName(lanes);
#if defined(_WIN32)
            EXPECT_EQ(h, c.windowsHash) << c.name << form << ": 0x" << std::hex << h;
#else
            EXPECT_EQ(h, c.hash) << c.name << form << ": 0x" << std::hex << h;
#endif
        }
}
