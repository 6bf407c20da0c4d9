// The elements process whole stretches at once for speed. These tests hold them to the
// plain per-sample form, written out here step by step, over settings that reach every
// path: short delays, ring wrap, unmoving and moving LFOs, settings changed between blocks.
#include "engine/EngineRandom.h"
#include "engine/ModulatedAllpass.h"
#include "engine/ModulatedDelay.h"
#include "engine/PitchShifter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "TestSignals.h"

namespace
{
// A linear congruential generator, so every trial replays from its seed; next keeps the top 24 of
// 32 bits.
struct Random
{
    uint32_t s;
    uint32_t next()
    {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    // below takes next modulo n, so n must be at least 1.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    // next is below 2^24 = 16777216, so unit lies in [0, 1).
    float unit() { return static_cast<float>(next()) / 16777216.0f; }
};

// Per-sample model of the modulated all-pass: a 19200-slot ring, a tap LFO updated every 8
// samples, and feedback and feedforward through gain.
struct ReferenceAllpass
{
    static constexpr int size = 19200;
    std::vector<float> ring = std::vector<float>(size, 0.0f);
    float output[1024] = {};
    // Writing begins at the ring's last slot, so the first write wraps to slot 0 one sample in;
    // sameBlock compares writeIndex after every block.
    int32_t writeIndex = size - 1;
    uint32_t lfoCounter = 0;
    float lfoPhase = 0.0f;
    int32_t readOffset1 = 0, readOffset2 = 0;
    float weight1 = 1.0f, weight2 = 0.0f;
    int32_t delay = 100;
    float gain = 0.0f, depth = 0.0f, rate = 0.0f;
    bool interpolate = true;

    // The constructor's update runs with the zero defaults and resets the counter, so the first
    // update with a caller's settings comes 8 samples into the first block.
    ReferenceAllpass() { updateLfo(); }

    // Advances the phase by 8 samples' worth of rate, wrapping above 1, takes sin(2π × phase) with
    // the product formed in double, and splits delay + depth × sine into two adjacent integer taps
    // with linear weights. Delay 100, depth 10 and sine 0.25 give 102.5: taps 102 and 103 behind
    // the write slot, each weighted 0.5.
    void updateLfo()
    {
        lfoPhase = rate * 8.0f + lfoPhase;
        if (lfoPhase > 1.0f)
            lfoPhase -= 1.0f;
        const float s =
            sinf(static_cast<float>((static_cast<double>(lfoPhase) + lfoPhase) * 3.141592653589793));
        // Depth at or above the delay is cut to delay − 1 and stays cut, as it is written back to
        // the member sameBlock compares.
        if (depth >= static_cast<float>(delay))
            depth = static_cast<float>(delay - 1);
        const float d = depth * s + static_cast<float>(delay);
        const int32_t k = static_cast<int32_t>(d);
        const float f = d - static_cast<float>(k);
        readOffset1 = k;
        readOffset2 = k + 1;
        weight1 = 1.0f - f;
        weight2 = f;
        lfoCounter = 0;
    }

    // Taps are read before the write, so a value written now is read back no sooner than the next
    // sample; v = tap × gain + input goes into the ring and the output is tap − v × gain. Without
    // interpolation only the first tap is read.
    void process(const float* input, int n)
    {
        const bool interp = interpolate;
        for (int j = 0; j < n; ++j)
        {
            // The counter check comes before the sample, so an update lands on every 8th sample
            // whatever the block boundaries.
            if (lfoCounter >= 8)
                updateLfo();
            int32_t i1 = writeIndex - readOffset1;
            if (i1 < 0)
                i1 += size;
            int32_t i2 = writeIndex - readOffset2;
            if (i2 < 0)
                i2 += size;
            const float a = interp ? weight1 * ring[i1] + weight2 * ring[i2] : ring[i1];
            const float v = a * gain + input[j];
            ring[writeIndex] = v;
            output[j] = a - v * gain;
            if (++writeIndex == size)
                writeIndex = 0;
            ++lfoCounter;
        }
    }
};

// Per-sample model of the modulated delay: a 24000-slot ring without feedback, its phase and
// weights in double while the sine itself is taken in float.
struct ReferenceDelay
{
    static constexpr int size = 24000;
    std::vector<float> ring = std::vector<float>(size, 0.0f);
    float output[1024] = {};
    int32_t writeIndex = 0, readIndex1 = 0, readIndex2 = 0;
    // The update schedule hangs on the total sample count being a multiple of 8, so block lengths
    // never shift it; at count 0 it fires too, on top of the constructor's update.
    int64_t sampleCounter = 0;
    double lfoPhase = 0.0, weight1 = 1.0, weight2 = 0.0;
    int32_t delay = 1000;
    double depth = 0.0, rate = 0.0;

    ReferenceDelay() { updateLfo(); }

    // Unlike the all-pass, taps are kept as absolute ring indices, set only here and stepped with
    // the write index in between; tap 2 is one slot further back than tap 1.
    void updateLfo()
    {
        lfoPhase = rate * 8.0 + lfoPhase;
        if (lfoPhase > 1.0)
            lfoPhase -= 1.0;
        const float s = sinf(static_cast<float>((lfoPhase + lfoPhase) * 3.141592653589793));
        if (depth >= static_cast<double>(delay))
            depth = static_cast<double>(delay - 1);
        const double d = static_cast<double>(s) * depth + static_cast<double>(delay);
        const int32_t k = static_cast<int32_t>(d);
        const double f = d - k;
        readIndex1 = writeIndex - k;
        if (readIndex1 < 0)
            readIndex1 += size;
        readIndex2 = writeIndex - k - 1;
        if (readIndex2 < 0)
            readIndex2 += size;
        weight1 = 1.0 - f;
        weight2 = f;
    }

    // Input is written before the read, so a tap 0 slots back would return the sample just
    // written; the mix is formed in double and rounded to float once.
    void process(const float* input, int n)
    {
        for (int j = 0; j < n; ++j)
        {
            if (sampleCounter % 8 == 0)
                updateLfo();
            ring[writeIndex] = input[j];
            output[j] = static_cast<float>(static_cast<double>(ring[readIndex1]) * weight1 +
                                           static_cast<double>(ring[readIndex2]) * weight2);
            if (++writeIndex == size)
                writeIndex = 0;
            if (++readIndex1 == size)
                readIndex1 = 0;
            if (++readIndex2 == size)
                readIndex2 = 0;
            ++sampleCounter;
        }
    }
};

// Adds one grain into out until n samples are done or the grain ends, and returns how many samples
// it rendered, the ending one included; an inactive grain returns 0 and touches nothing.
int referenceRender(Grain& g, int n, const float* ring, int ringSize, float* out)
{
    int i = 0;
    while (i < n)
    {
        if (!g.active)
            break;
        // t is the fraction of the window passed; before the window opens (t < 0) the weight is 0
        // but the position still advances.
        const float t = (g.position - static_cast<float>(g.start)) / static_cast<float>(g.length);
        float w;
        if (t < 0.0f)
            w = 0.0f;
        else
        {
            // a rises from 0 to 1 across the first half of the window and falls back across the
            // second, and the curve keeps the ends at 0: a = 0.5 gives 0.75 × 0.5 + 0.25 × 0.5 =
            // 0.5, and a = 1 gives 1.
            float a = t + t;
            if (t > 0.5f)
                a = 2.0f - a;
            w = (1.0f - (1.0f - a) * (1.0f - a)) * a + (a * a) * (1.0f - a);
        }
        // Interpolates between the floor and ceiling slots, both taken modulo the ring size so
        // positions past the end read from the start; at a whole position both are the same slot.
        const int fl = static_cast<int>(std::floor(g.position));
        const int ce = static_cast<int>(std::ceil(g.position));
        const float f = g.position - static_cast<float>(fl);
        const float sample = f * ring[ce % ringSize] + (1.0f - f) * ring[fl % ringSize];
        out[i] = sample * w + out[i];
        g.position = g.position + g.increment;
        // The window ends once the position reaches start + length; the sample that got there has
        // already been added.
        if (g.position >= static_cast<float>(g.start + g.length))
            g.active = false;
        ++i;
    }
    return i;
}

// The shifter's block step written out plainly: store the block, render each grain, restart
// it with two draws when it ends, scale, count, wrap.
struct ReferenceShifter
{
    static constexpr int size = PitchShifter::ringSize;
    std::vector<float> ring;
    Grain grains[PitchShifter::numGrains];
    int sampleRate;
    float grainSize;
    int writeCount;

    // Copies ring, grains and counts from a live shifter so both start from one state, including
    // grains the test has rearranged by hand.
    explicit ReferenceShifter(const PitchShifter& ps)
        : ring(ps.ring.at(0), ps.ring.at(0) + size), sampleRate(ps.sampleRate), grainSize(ps.grainSize),
          writeCount(ps.writeCount)
    {
        for (int i = 0; i < PitchShifter::numGrains; ++i)
            grains[i] = ps.grains[i];
    }

    void process(const float* input, float* out, int n)
    {
        // Input lands grainSize slots ahead of the write count, the offset the pitch-shifter tests
        // check.
        const int ahead = static_cast<int>(grainSize);
        for (int j = 0; j < n; ++j)
            ring[static_cast<size_t>((writeCount + j + ahead) % size)] = input[j];
        for (int j = 0; j < n; ++j)
            out[j] = 0.0f;
        // Restart jitter scales with the rate: 300 at 48000, 275.625 at 44100, 600 at 96000.
        const float jitter = static_cast<float>(static_cast<double>(sampleRate * 300) / 48000.0);
        // Grains run in array order and each ending grain takes two draws in turn, so that order
        // decides which values each grain gets; both shifters are seeded alike before each block.
        for (auto& g : grains)
        {
            // A grain inactive on entry renders nothing, so r = 0 and it restarts at the block's
            // first sample.
            const int r = referenceRender(g, n, ring.data(), size, out);
            if (g.active)
                continue;
            // The new start is where this grain ended, r samples into the block, plus up to the
            // full jitter; the length runs from one to two grain sizes as u2 goes from 0 to 1.
            const float u1 = static_cast<float>(engineRandom()) / 32767.0f;
            g.start = static_cast<int>(static_cast<float>(writeCount + r) + u1 * jitter);
            g.position = static_cast<float>(g.start);
            const float u2 = static_cast<float>(engineRandom()) / 32767.0f;
            g.length = static_cast<int>((u2 + 1.0f) * grainSize);
            g.active = true;
            // A grain that ended before the block's end renders the rest of the block in its new
            // window; one that ended on the last sample renders nothing more.
            if (r < n)
                referenceRender(g, n - r, ring.data(), size, out + r);
        }
        // Each block's sum of grains is scaled by 1 / √6.
        const float norm = 1.0f / sqrtf(6.0f);
        for (int j = 0; j < n; ++j)
            out[j] = out[j] * norm;
        writeCount += n;
        // Past 1000000 the write count, each start and each position's whole part are reduced
        // modulo the ring, the fraction kept, so the slots they address stay the same.
        if (writeCount > 1000000)
        {
            writeCount %= size;
            for (auto& g : grains)
            {
                g.start %= size;
                const int k = static_cast<int>(g.position);
                g.position = static_cast<float>(k % size) + (g.position - static_cast<float>(k));
            }
        }
    }
};
} // namespace

// Being a byte comparison, +0 and −0 count as different.
template <typename T> bool sameValue(const T& a, const T& b)
{
    // Bit patterns, so values that are not finite compare too.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Runs one block of noise through an element and through its per-sample form: the outputs
// must match bit for bit, and so must the state both keep.
template <typename Fast, typename Reference>
::testing::AssertionResult sameBlock(Fast& fast, Reference& ref, int n, uint32_t seed)
{
    // Both forms get the same noise; the fast elements expose output, writeIndex, lfoPhase, depth
    // and weight1 under the same names, so one template serves the all-pass and the delay.
    const auto in = makeNoise(n, seed);
    fast.process(in.data(), n);
    ref.process(in.data(), n);
    if (!sameBits(std::vector<float>(fast.output, fast.output + n),
                  std::vector<float>(ref.output, ref.output + n)))
        return ::testing::AssertionFailure() << "output differs";
    if (fast.writeIndex != ref.writeIndex)
        return ::testing::AssertionFailure() << "writeIndex " << fast.writeIndex << " != " << ref.writeIndex;
    if (!sameValue(fast.lfoPhase, ref.lfoPhase))
        return ::testing::AssertionFailure() << "lfoPhase " << fast.lfoPhase << " != " << ref.lfoPhase;
    if (!sameValue(fast.depth, ref.depth))
        return ::testing::AssertionFailure() << "depth " << fast.depth << " != " << ref.depth;
    if (!sameValue(fast.weight1, ref.weight1))
        return ::testing::AssertionFailure() << "weight1 " << fast.weight1 << " != " << ref.weight1;
    return ::testing::AssertionSuccess();
}

// Delays 1, 2, 5, 8 and 9 straddle the 8-sample update, 19000 and 19138 sit near the ring's end;
// the four variants are no depth, no rate, both moving, and no interpolation.
TEST(ReferenceEquivalence, AllpassMatchesPerSampleForm)
{
    const int delays[] = {1, 2, 5, 8, 9, 13, 100, 461, 4423, 19000, 19138};
    Random rnd{42u};
    for (int delay : delays)
        for (int variant = 0; variant < 4; ++variant)
        {
            auto fast = std::make_unique<ModulatedAllpass>();
            auto ref = std::make_unique<ReferenceAllpass>();
            for (int block = 0; block < 60; ++block)
            {
                // Settings change every 15 blocks, so later updates meet a new delay, depth, rate
                // and gain mid-stream.
                if (block % 15 == 0)
                {
                    // With depth at most 19200 − delay − 2, the furthest tap, delay + depth + 1,
                    // is at most 19199 slots back and stays inside the ring.
                    const float maxDepth = static_cast<float>(std::min(delay, 19200 - delay - 2));
                    const float depth = variant == 0 ? 0.0f : rnd.unit() * maxDepth;
                    const float rate = variant == 1 ? 0.0f : rnd.unit() * 0.002f;
                    const float gain = rnd.unit() * 1.6f - 0.8f;
                    fast->delay = ref->delay = delay;
                    fast->depth = ref->depth = depth;
                    fast->rate = ref->rate = rate;
                    fast->gain = ref->gain = gain;
                    fast->interpolate = ref->interpolate = variant != 3;
                }
                // Every third block runs up to 1024 samples and the rest up to 40, so most blocks
                // end off the 8-sample update grid.
                const int n = 1 + rnd.below(block % 3 == 0 ? 1024 : 40);
                ASSERT_TRUE(sameBlock(*fast, *ref, n, rnd.next()))
                    << "delay " << delay << " variant " << variant << " block " << block;
                // The tap offset is checked here as sameBlock does not compare it.
                ASSERT_EQ(fast->readOffset1, ref->readOffset1);
            }
        }
}

TEST(ReferenceEquivalence, DelayLineMatchesPerSampleForm)
{
    const int delays[] = {1, 2, 7, 8, 9, 30, 352, 566, 22643, 23797};
    Random rnd{7u};
    for (int delay : delays)
        for (int variant = 0; variant < 3; ++variant)
        {
            auto fast = std::make_unique<ModulatedDelay>();
            auto ref = std::make_unique<ReferenceDelay>();
            for (int block = 0; block < 60; ++block)
            {
                if (block % 15 == 0)
                {
                    // The same bound as for the all-pass, for the 24000-slot ring; the three
                    // variants drop the depth, drop the rate, or move both.
                    const double maxDepth = std::min(delay, 24000 - delay - 2);
                    fast->delay = ref->delay = delay;
                    fast->depth = ref->depth = variant == 0 ? 0.0 : rnd.unit() * maxDepth;
                    fast->rate = ref->rate = variant == 1 ? 0.0 : rnd.unit() * 0.002;
                }
                const int n = 1 + rnd.below(block % 3 == 0 ? 1024 : 40);
                ASSERT_TRUE(sameBlock(*fast, *ref, n, rnd.next()))
                    << "delay " << delay << " variant " << variant << " block " << block;
                // Both absolute tap indices must agree too.
                ASSERT_EQ(fast->readIndex1, ref->readIndex1);
                ASSERT_EQ(fast->readIndex2, ref->readIndex2);
            }
        }
}

// Depth and rate switched between blocks: from depth 0, where the tap stays put while the
// phase runs on and the sine is left for later, to a moving tap and back, and rate 0; the
// delay also changes once while the LFO stands still.
template <typename Fast, typename Reference> void checkLfoSwitches(int delay)
{
    struct Setting
    {
        double depth, rate;
    };
    // Ten settings, each held for 12 blocks, so the 120 blocks visit each once; block 42, where
    // the delay grows by 3, falls in settings[3], depth 7 at rate 0.
    const Setting settings[] = {{0.0, 0.0004}, {12.5, 0.0004}, {0.0, 0.0},    {7.0, 0.0},   {7.0, 0.0011},
                                {0.0, 0.0011}, {3.0, 0.0},     {0.0, 0.0002}, {9.0, 0.002}, {0.0, 0.0}};
    Random rnd{static_cast<uint32_t>(delay)};
    auto fast = std::make_unique<Fast>();
    auto ref = std::make_unique<Reference>();
    for (int block = 0; block < 120; ++block)
    {
        fast->delay = ref->delay = block < 42 ? delay : delay + 3;
        const Setting& s = settings[(block / 12) % 10];
        // decltype casts to the reference's type, float for the all-pass and double for the delay,
        // and the chained assignment gives the fast element that same value.
        fast->depth = ref->depth = static_cast<decltype(ref->depth)>(s.depth);
        fast->rate = ref->rate = static_cast<decltype(ref->rate)>(s.rate);
        // Every fourth block is up to 300 samples and the rest up to 33.
        const int n = 1 + rnd.below(block % 4 == 0 ? 300 : 33);
        ASSERT_TRUE(sameBlock(*fast, *ref, n, rnd.next())) << "delay " << delay << " block " << block;
    }
}

TEST(ReferenceEquivalence, LfoSwitchesMatchPerSampleForm)
{
    for (int delay : {20, 461})
    {
        checkLfoSwitches<ModulatedAllpass, ReferenceAllpass>(delay);
        checkLfoSwitches<ModulatedDelay, ReferenceDelay>(delay);
    }
}

// Blocks of whole LFO updates, as hosts' usual block sizes give, over several trips round the
// ring: taps clear of the ring's start, all behind it, and straddling it; the all-pass both
// with and without interpolation.
template <typename Fast, typename Reference> void checkOnGrid(int delay, bool moving, uint32_t seed)
{
    Random rnd{seed};
    auto fast = std::make_unique<Fast>();
    auto ref = std::make_unique<Reference>();
    using Real = decltype(ref->depth);
    // Each element's own ring length bounds its depth.
    const int ringSize = Fast::ringSize;
    fast->delay = ref->delay = delay;
    // Depth is 0.7 of the largest depth that keeps the taps inside the ring.
    fast->depth = ref->depth =
        static_cast<Real>(std::min(delay, ringSize - delay - 2)) * static_cast<Real>(0.7);
    fast->rate = ref->rate = moving ? static_cast<Real>(0.0013) : static_cast<Real>(0);
    if constexpr (std::is_same_v<Fast, ModulatedAllpass>)
    {
        fast->gain = ref->gain = 0.7f;
        // Even delays interpolate and odd ones do not, so the delay list meets both kinds.
        fast->interpolate = ref->interpolate = delay % 2 == 0;
    }
    const int blocks = 400;
    for (int block = 0; block < blocks; ++block)
    {
        // Lengths are multiples of 8, from 8 to 1024 every fourth block and 8 to 64 otherwise, so
        // every block ends exactly on an update.
        const int n = 8 * (1 + rnd.below(block % 4 == 0 ? 128 : 8));
        ASSERT_TRUE(sameBlock(*fast, *ref, n, rnd.next()))
            << "delay " << delay << (moving ? " moving" : " still") << " block " << block;
    }
}

TEST(ReferenceEquivalence, BlocksOnUpdateGridMatchPerSampleForm)
{
    for (bool moving : {false, true})
    {
        for (int delay : {1, 8, 9, 300, 4423, 19000, 19138})
            checkOnGrid<ModulatedAllpass, ReferenceAllpass>(delay, moving, static_cast<uint32_t>(delay));
        for (int delay : {1, 8, 9, 566, 22643, 23797})
            checkOnGrid<ModulatedDelay, ReferenceDelay>(delay, moving, static_cast<uint32_t>(delay));
    }
}

// Six elements with different settings, each block through all of them in turn.
TEST(ReferenceEquivalence, ElementsSideBySideMatchPerSampleForm)
{
    Random rnd{99u};
    std::vector<std::unique_ptr<ModulatedAllpass>> ahead;
    std::vector<std::unique_ptr<ReferenceAllpass>> refs;
    for (int e = 0; e < 6; ++e)
    {
        ahead.push_back(std::make_unique<ModulatedAllpass>());
        refs.push_back(std::make_unique<ReferenceAllpass>());
        auto& ap = *ahead.back();
        auto& ref = *refs.back();
        // Delays run from 50 to 235 in steps of 37; odd elements modulate at depth 12.5, and
        // elements 0 and 3 have rate 0.
        ap.delay = ref.delay = 50 + 37 * e;
        ap.depth = ref.depth = e % 2 == 0 ? 0.0f : 12.5f;
        ap.rate = ref.rate = e % 3 == 0 ? 0.0f : 0.0003f * static_cast<float>(e);
        ap.gain = ref.gain = 0.6f;
    }
    for (int block = 0; block < 40; ++block)
    {
        const int n = 1 + rnd.below(block % 2 == 0 ? 1024 : 40);
        const auto in = makeNoise(n, rnd.next());
        // Each element runs the block before the next, so any state shared between instances would
        // show as a mismatch.
        for (size_t e = 0; e < ahead.size(); ++e)
        {
            ahead[e]->process(in.data(), n);
            refs[e]->process(in.data(), n);
            ASSERT_TRUE(sameBits(std::vector<float>(ahead[e]->output, ahead[e]->output + n),
                                 std::vector<float>(refs[e]->output, refs[e]->output + n)))
                << "element " << e << " block " << block;
        }
    }
}

TEST(ReferenceEquivalence, GrainRenderMatchesPerSampleForm)
{
    constexpr int ringSize = PitchShifter::ringSize;
    const auto ring = makeNoise(ringSize, 3u);
    Random rnd{5u};
    const float increments[] = {0.5f, 2.0f, 0.75f, 1.0f};
    for (int trial = 0; trial < 3000; ++trial)
    {
        Grain g;
        // Lengths 1 to 16000 and starts past the 1000000 wrap threshold; every 50th grain starts
        // inactive.
        g.increment = increments[trial % 4];
        g.start = rnd.below(1040000);
        g.length = 1 + rnd.below(16000);
        g.active = trial % 50 != 0;
        // One trial in three puts the position up to 39 before the start, the rest up to 3 past
        // the window's end; positions never go below 0, and half get a .5 fraction.
        const int offset = rnd.below(3) == 0 ? -rnd.below(40) : rnd.below(g.length + 4);
        g.position = static_cast<float>(std::max(0, g.start + offset)) + (rnd.below(2) == 0 ? 0.0f : 0.5f);
        Grain r = g;
        const int n = rnd.below(300);
        // The buffer is one sample longer than n and starts as noise, so the render must add onto
        // it and leave the extra sample alone; n may be 0.
        std::vector<float> out = makeNoise(n + 1, rnd.next()), outRef = out;
        const int rendered = g.render(n, ring.data(), ringSize, out.data());
        const int renderedRef = referenceRender(r, n, ring.data(), ringSize, outRef.data());
        ASSERT_EQ(rendered, renderedRef) << trial;
        ASSERT_TRUE(sameBits(out, outRef)) << trial;
        ASSERT_EQ(g.position, r.position) << trial;
        ASSERT_EQ(g.active, r.active) << trial;
    }
}

// Grains in every state the shifter may meet, in each lane form: windows not yet open, open
// and about to end; whole and half positions; reads near the ring's end and windows opening
// just before it; inactive grains; steps other than the shifter's, which go sample by sample.
TEST(ReferenceEquivalence, ShifterGrainStatesMatchPerSampleForm)
{
    constexpr int ringSize = PitchShifter::ringSize;
    Random rnd{5u};
    const float increments[] = {0.5f, 2.0f, 0.5f, 2.0f, 0.75f, 1.0f};
    std::vector<float> out(2048), outRef(2048);
    for (const int lanes : grainLaneForms())
        for (int trial = 0; trial < 120; ++trial)
        {
            const float ratio = trial % 2 == 0 ? 2.0f : 0.5f;
            auto ps = std::make_unique<PitchShifter>(ratio, 48000);
            PitchShifterTestAccess::useLanes(*ps, lanes);
            auto fill = makeNoise(ringSize, rnd.next());
            seedEngineRandom(rnd.next());
            // A whole ring of noise goes in first, so every slot holds signal before the grains
            // are rearranged.
            ps->process(fill.data(), fill.data(), ringSize);
            // Counts stay below 990000 and the four blocks add at most 2948 samples, so these
            // trials never reach the 1000000 wrap; checkShifterBlocks covers that.
            ps->writeCount = rnd.below(990000);
            for (auto& g : ps->grains)
            {
                // One grain in four gets a step other than the ratio.
                g.increment = rnd.below(4) == 0 ? increments[rnd.below(6)] : ratio;
                g.start = rnd.below(1040000);
                g.length = 1 + rnd.below(16000);
                g.active = rnd.below(50) != 0;
                // Positions before, inside and near the end of the window, near ring wrap too.
                const int offset = rnd.below(3) == 0 ? -rnd.below(40) : rnd.below(g.length + 4);
                g.position =
                    static_cast<float>(std::max(0, g.start + offset)) + (rnd.below(2) == 0 ? 0.0f : 0.5f);
                // About one grain in seven sits within a few slots of a multiple of the ring size
                // at a .5 fraction, so some reads straddle the last slot and slot 0.
                if (rnd.below(7) == 0)
                    g.position = static_cast<float>(ringSize * (1 + rnd.below(30)) - rnd.below(9)) + 0.5f;
                if (rnd.below(7) == 0)
                {
                    // A window opening just before the end of the ring.
                    g.start = ringSize * (1 + rnd.below(30)) - rnd.below(40);
                    g.position = static_cast<float>(g.start) + (rnd.below(2) == 0 ? 0.0f : 0.5f);
                }
            }
            // The reference copy is taken only now, after the grains have been set.
            ReferenceShifter ref(*ps);
            for (int block = 0; block < 4; ++block)
            {
                const int n = 1 + rnd.below(block == 3 ? 2048 : 300);
                const auto in = makeNoise(n, rnd.next());
                const uint32_t seed = rnd.next();
                // The same seed before each block gives both shifters identical restart draws.
                seedEngineRandom(seed);
                ps->process(in.data(), out.data(), n);
                seedEngineRandom(seed);
                ref.process(in.data(), outRef.data(), n);
                ASSERT_TRUE(sameBits(std::vector<float>(out.begin(), out.begin() + n),
                                     std::vector<float>(outRef.begin(), outRef.begin() + n)))
                    << "trial " << trial << " block " << block << laneFormName(lanes);
                for (int i = 0; i < PitchShifter::numGrains; ++i)
                {
                    ASSERT_TRUE(sameValue(ps->grains[i].position, ref.grains[i].position))
                        << "trial " << trial << " grain " << i << laneFormName(lanes);
                    ASSERT_EQ(ps->grains[i].active, ref.grains[i].active) << trial << laneFormName(lanes);
                }
            }
        }
}

namespace
{
// Whole shifter blocks, mostly small as at live block sizes, from a fresh layout (windows
// not yet open), across the ring's end, and again across the counters' wrap.
void checkShifterBlocks(float ratio, int rate, int lanes)
{
    constexpr int ringSize = PitchShifter::ringSize;
    const char* form = laneFormName(lanes);
    auto ps = std::make_unique<PitchShifter>(ratio, rate);
    PitchShifterTestAccess::useLanes(*ps, lanes);
    ReferenceShifter ref(*ps);
    Random rnd{static_cast<uint32_t>(rate) + (ratio > 1.0f ? 1u : 0u)};
    std::vector<float> out(2048), outRef(2048);
    for (int phase = 0; phase < 2; ++phase)
    {
        if (phase == 1)
        {
            // Move every count up by whole rings to just short of the wrap; the slots
            // they address stay the same.
            const int shift = ringSize * ((990000 - ps->writeCount) / ringSize);
            ps->writeCount += shift;
            for (auto& g : ps->grains)
            {
                g.start += shift;
                g.position += static_cast<float>(shift);
            }
            // The reference keeps counts of its own, so it is recopied from the shifted state.
            ref = ReferenceShifter(*ps);
        }
        // One seed per phase, offset by done for each block, so every block draws from its own
        // seed, the same for both shifters.
        const uint32_t seed = rnd.next();
        for (int done = 0; done < 45000;)
        {
            // One block in eight is up to 2048 samples, the rest up to 70.
            int n = 1 + rnd.below(rnd.below(8) == 0 ? 2048 : 70);
            // Half the blocks in whole groups of four, as hosts send them.
            if (rnd.below(2) == 0)
                n = 4 * ((n + 3) / 4);
            const auto in = makeNoise(n, rnd.next());
            seedEngineRandom(seed + static_cast<uint32_t>(done));
            ps->process(in.data(), out.data(), n);
            seedEngineRandom(seed + static_cast<uint32_t>(done));
            ref.process(in.data(), outRef.data(), n);
            ASSERT_TRUE(sameBits(std::vector<float>(out.begin(), out.begin() + n),
                                 std::vector<float>(outRef.begin(), outRef.begin() + n)))
                << "ratio " << ratio << " rate " << rate << " phase " << phase << " at " << done << form;
            done += n;
        }
        // Beyond the output, each phase must end with equal counts and each grain's start, length
        // and position equal.
        ASSERT_EQ(ps->writeCount, ref.writeCount);
        for (int i = 0; i < PitchShifter::numGrains; ++i)
        {
            EXPECT_EQ(ps->grains[i].start, ref.grains[i].start) << i << form;
            EXPECT_EQ(ps->grains[i].length, ref.grains[i].length) << i << form;
            EXPECT_TRUE(sameValue(ps->grains[i].position, ref.grains[i].position)) << i << form;
        }
    }
    // Phase 1 began near 990000, so a count this small is only reached through the wrap.
    EXPECT_LT(ps->writeCount, ringSize + 2048); // the wrap happened
}
} // namespace

// With grains rendered four lanes at a time and, where the processor can, eight.
TEST(ReferenceEquivalence, ShifterBlocksMatchPerSampleForm)
{
    for (const int lanes : grainLaneForms())
        for (float ratio : {2.0f, 0.5f})
            for (int rate : {48000, 44100, 96000})
            {
                checkShifterBlocks(ratio, rate, lanes);
                // An ASSERT inside the helper returns only from it, so the loop checks for a fatal
                // failure and stops at the first failing combination.
                if (::testing::Test::HasFatalFailure())
                    return;
            }
}
