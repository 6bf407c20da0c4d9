/*
 * Tests the grain pitch shifter and the seeded random source it draws from. engineRandom must stay
 * within 0..engineRandomMax and replay after reseeding, which the other tests rely on when they
 * seed before a run. The shifter is checked from its prepared layout, through its startup silence
 * and the restart of an ending grain from two draws, to the wrap of its counters, empty blocks,
 * in-place buffers and where input lands in its ring. Grains, writeCount and ring are read and
 * assigned directly to set up states.
 */
#include "engine/PitchShifter.h"
#include "engine/EngineRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "TestSignals.h"

namespace
{
// Seeds whose next two draws are both 0, and both 32767.
constexpr unsigned seedDrawingZeros = 3385131726u;
constexpr unsigned seedDrawingMaxima = 2425274879u;

// Copies every byte of the object, so comparing two snapshots catches a change in any member.
template <typename T> std::vector<unsigned char> bytesOf(const T& object)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&object);
    return std::vector<unsigned char>(p, p + sizeof(T));
}
} // namespace

TEST(EngineRandom, RangeAndReseeding)
{
    seedEngineRandom(12345u);
    std::vector<int> first;
    for (int i = 0; i < 1000; ++i)
    {
        const int r = engineRandom();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, engineRandomMax);
        first.push_back(r);
    }
    seedEngineRandom(12345u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(engineRandom(), first[static_cast<size_t>(i)]);
    seedEngineRandom(seedDrawingZeros);
    EXPECT_EQ(engineRandom(), 0);
    EXPECT_EQ(engineRandom(), 0);
    seedEngineRandom(seedDrawingMaxima);
    EXPECT_EQ(engineRandom(), 32767);
    EXPECT_EQ(engineRandom(), 32767);
}

TEST(PitchShifter, GrainLayoutAfterPrepare)
{
    struct Case
    {
        int rate;
        float grainSize;
        std::vector<int> starts;
    };
    // Grain size is a twelfth of the rate, and grain i starts at i × grainSize / 12 truncated: at
    // 44100, 3675 / 12 = 306.25, so grain 4 starts at 1225. prepare overrides the constructor's
    // 8000, and the layout is the same for both ratios.
    const Case cases[] = {
        {48000, 4000.0f, {0, 333, 666, 1000, 1333, 1666, 2000, 2333, 2666, 3000, 3333, 3666}},
        {44100, 3675.0f, {0, 306, 612, 918, 1225, 1531, 1837, 2143, 2450, 2756, 3062, 3368}},
        {96000, 8000.0f, {0, 666, 1333, 2000, 2666, 3333, 4000, 4666, 5333, 6000, 6666, 7333}},
    };
    for (float ratio : {0.5f, 2.0f})
        for (const auto& c : cases)
        {
            auto ps = std::make_unique<PitchShifter>(ratio, 8000);
            ps->prepare(c.rate);
            EXPECT_EQ(ps->grainSize, c.grainSize);
            EXPECT_EQ(ps->sampleRate, c.rate);
            EXPECT_EQ(ps->writeCount, 0);
            for (int i = 0; i < PitchShifter::numGrains; ++i)
            {
                const Grain& g = ps->grains[i];
                EXPECT_EQ(g.start, c.starts[static_cast<size_t>(i)]) << c.rate << " grain " << i;
                EXPECT_EQ(g.length, static_cast<int>(c.grainSize));
                EXPECT_EQ(g.increment, ratio);
                EXPECT_EQ(g.position, 0.0f);
                EXPECT_TRUE(g.active);
            }
        }
}

TEST(PitchShifter, SilenceInGivesSilenceOut)
{
    seedEngineRandom(1u);
    auto ps = std::make_unique<PitchShifter>(2.0f, 48000);
    // Output starts at 1.0, so each block must overwrite it rather than add to it; 40 blocks of
    // 1024 pass many grain restarts.
    std::vector<float> in(1024, 0.0f), out(1024, 1.0f);
    for (int rep = 0; rep < 40; ++rep)
    {
        ps->process(in.data(), out.data(), 1024);
        for (float v : out)
            ASSERT_EQ(v, 0.0f);
    }
}

TEST(PitchShifter, FreshShifterIsSilentForAboutOneGrain)
{
    struct Case
    {
        float ratio;
        int silent;
    };
    // At 48000 a grain is 4000 samples and input lands 4000 slots ahead, so reads find written
    // slots only once positions reach 4000: after 2000 outputs at ratio 2, after 8000 at ratio
    // 0.5.
    for (const Case c : {Case{2.0f, 2000}, Case{0.5f, 8000}})
    {
        seedEngineRandom(1u);
        auto ps = std::make_unique<PitchShifter>(c.ratio, 48000);
        std::vector<float> in(512, 1.0f), out(512), all;
        while (static_cast<int>(all.size()) < 2 * c.silent + 2048)
        {
            ps->process(in.data(), out.data(), 512);
            all.insert(all.end(), out.begin(), out.end());
        }
        // The last sample before the bound may blend in the first written slot: at ratio 0.5
        // output 7999 sits at position 3999.5 and reads slot 4000, so it is left unchecked.
        for (int i = 0; i < c.silent - 1; ++i)
            ASSERT_EQ(all[static_cast<size_t>(i)], 0.0f) << c.ratio << " at " << i;
        bool sounded = false;
        for (int i = c.silent; i < 2 * c.silent; ++i)
            sounded = sounded || all[static_cast<size_t>(i)] != 0.0f;
        EXPECT_TRUE(sounded) << c.ratio;
    }
}

TEST(PitchShifter, RestartUsesTheDrawnJitterAndLength)
{
    // At 48000 Hz and ratio 2 grain 0 ends on the 2000th output sample, the last of the
    // block: it restarts in the same call and renders nothing more in it.
    struct Case
    {
        unsigned seed;
        int start;
        int length;
    };
    // With both draws 0 the restart lands at the block end, 0 + 2000, with length one grain, 4000;
    // with both at 32767 it adds the full jitter of 300 and doubles the length to 8000.
    for (const Case c : {Case{seedDrawingZeros, 2000, 4000}, Case{seedDrawingMaxima, 2300, 8000}})
    {
        auto ps = std::make_unique<PitchShifter>(2.0f, 48000);
        seedEngineRandom(c.seed);
        std::vector<float> in(2000, 0.25f), out(2000);
        ps->process(in.data(), out.data(), 2000);
        const Grain& g = ps->grains[0];
        EXPECT_TRUE(g.active);
        EXPECT_EQ(g.start, c.start);
        EXPECT_EQ(g.position, static_cast<float>(c.start));
        EXPECT_EQ(g.length, c.length);
        EXPECT_EQ(g.increment, 2.0f);
        // The other grains began at position 0 and moved 2 per sample, so after 2000 samples they
        // sit at 4000, inside windows that end at their start plus 4000.
        for (int i = 1; i < PitchShifter::numGrains; ++i)
            EXPECT_EQ(ps->grains[i].position, 4000.0f) << i; // still on their first window
        EXPECT_EQ(ps->writeCount, 2000);
    }
}

TEST(PitchShifter, CountersWrapPastOneMillion)
{
    seedEngineRandom(1u);
    auto ps = std::make_unique<PitchShifter>(0.5f, 48000);
    // The block ends at 1000100, past the 1000000 limit, so everything is reduced modulo the ring:
    // 1000100 − 31 × 32000 = 8100. Each grain moves 512 at half steps in 1024 samples and keeps
    // its .5 fraction.
    ps->writeCount = 1000100 - 1024;
    for (auto& g : ps->grains)
    {
        g.start = 999000;
        g.position = 999500.5f;
        g.length = 1000000;
    }
    std::vector<float> in(1024, 0.0f), out(1024);
    ps->process(in.data(), out.data(), 1024);
    EXPECT_EQ(ps->writeCount, 8100);
    for (const auto& g : ps->grains)
    {
        EXPECT_EQ(g.start, 999000 % 32000);
        EXPECT_EQ(g.position, static_cast<float>((999500 + 512) % 32000) + 0.5f);
    }

    Grain g;
    g.start = 64005;
    g.position = 95999.5f;
    auto direct = std::make_unique<PitchShifter>(2.0f, 48000);
    // wrapCounters reduces even a count below the limit, so it can be called directly: 40000
    // becomes 8000, start 64005 becomes 5, and position 95999.5 becomes 31999.5 with its fraction
    // kept.
    direct->writeCount = 40000;
    direct->grains[3] = g;
    direct->wrapCounters();
    EXPECT_EQ(direct->writeCount, 8000);
    EXPECT_EQ(direct->grains[3].start, 5);
    EXPECT_EQ(direct->grains[3].position, 31999.5f);
}

TEST(PitchShifter, EmptyBlockChangesNothingAndDrawsNothing)
{
    seedEngineRandom(77u);
    auto ps = std::make_unique<PitchShifter>(2.0f, 44100);
    auto in = makeNoise(3000, 8);
    std::vector<float> out(3000);
    ps->process(in.data(), out.data(), 3000);
    const auto before = bytesOf(*ps);
    const auto outBefore = out;
    seedEngineRandom(99u);
    // Zero and negative lengths must leave every byte, the output and the random sequence
    // untouched; comparing the next draw with a fresh seed-99 draw shows none was taken.
    ps->process(in.data(), out.data(), 0);
    ps->process(in.data(), out.data(), -3);
    EXPECT_EQ(bytesOf(*ps), before);
    EXPECT_TRUE(sameBits(out, outBefore));
    const int next = engineRandom();
    seedEngineRandom(99u);
    EXPECT_EQ(next, engineRandom());
}

TEST(PitchShifter, InPlaceEqualsSeparateBuffers)
{
    auto a = std::make_unique<PitchShifter>(0.5f, 48000);
    auto b = std::make_unique<PitchShifter>(0.5f, 48000);
    auto in = makeNoise(20000, 6);
    std::vector<float> out(in.size());
    auto inPlace = in;
    seedEngineRandom(5u);
    // Same seed and input, one shifter writing to a separate buffer and one over its input; equal
    // bits show writing in place does not disturb input still to be read.
    for (size_t pos = 0; pos < in.size(); pos += 1000)
        a->process(in.data() + pos, out.data() + pos, 1000);
    seedEngineRandom(5u);
    for (size_t pos = 0; pos < in.size(); pos += 1000)
        b->process(inPlace.data() + pos, inPlace.data() + pos, 1000);
    EXPECT_TRUE(sameBits(out, inPlace));
}

// Input goes into the ring one grain size ahead of the write count, and wraps at its end;
// block sizes that do not divide the ring put the wrap inside a block, and one block is
// longer than the ring.
TEST(PitchShifter, InputLandsOneGrainAheadAcrossTheRingEnd)
{
    constexpr int ringSize = PitchShifter::ringSize;
    for (int block : {333, 1024, 40000})
    {
        auto ps = std::make_unique<PitchShifter>(2.0f, 44100);
        // At 44100 the grain is 3675, so sample 69999 belongs in slot (69999 + 3675) mod ringSize.
        const int grain = static_cast<int>(ps->grainSize);
        const int length = 70000;
        std::vector<float> in(static_cast<size_t>(length));
        // Values i + 1 tie each slot to the sample it came from, and none is 0, so a slot still
        // holding 0 cannot pass.
        for (int i = 0; i < length; ++i)
            in[static_cast<size_t>(i)] = static_cast<float>(i + 1);
        std::vector<float> out(static_cast<size_t>(length));
        int written = 0;
        while (written < length)
        {
            const int n = std::min(block, length - written);
            ps->process(in.data() + written, out.data() + written, n);
            written += n;
        }
        // The newest ringSize samples, each in its slot: (count + grain) mod ringSize.
        for (int i = length - ringSize; i < length; ++i)
            ASSERT_EQ(*ps->ring.at((i + grain) % ringSize), static_cast<float>(i + 1))
                << "block " << block << " sample " << i;
    }
}
