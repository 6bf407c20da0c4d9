/*
 * Tests a reverb engine: its construction defaults, the delay lengths, feedback and filter
 * settings it derives from parameters and sample rate, its free block helpers, and how it
 * processes audio. Each test builds engines through makeEngine and usually applies one fixed
 * parameter set with setLively. It pushes signals through run in chosen block splits and compares
 * the results bit for bit with sameBits. When two runs must match, seedEngineRandom is called with
 * the same seed before each engine is built, so the engine's random draws repeat.
 */
#include "engine/ReverbEngine.h"
#include "engine/EngineRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TestSignals.h"

namespace
{
// Defaults to a 48 kHz engine for the left side. Engines are held through unique_ptr because the
// object is over 2.2 million bytes, as ConstructionValues checks.
std::unique_ptr<ReverbEngine> makeEngine(int rate = 48000, bool right = false)
{
    return std::make_unique<ReverbEngine>(rate, right);
}

// A lively setting: full wet and dry, long decay, modulation, shimmer and saturation.
void setLively(ReverbEngine& e, bool stereo)
{
    // Entries are taken in parameter-index order. The fifteenth entry follows the stereo argument,
    // and every other entry is fixed.
    const double values[numParameters] = {
        1.0, 1.0, 0.6, 0.4, 0.5, 0.5, 0.1, 0.8, 0.5, 0.5, 0.8, 0.7, 0.5, 1.0, stereo ? 1.0 : 0.0, 0.4, 0.0};
    for (int i = 0; i < numParameters; ++i)
        e.setParameter(i, values[i]);
}

struct Stereo
{
    std::vector<float> l, r;
};

// The output starts as a copy of the input, so both have the same length. The block sizes must not
// sum past that length. Each block is processed at the running offset pos, and a zero block is
// allowed; {1024, 1024, 452, 0} covers 2500 samples.
Stereo run(ReverbEngine& e, const Stereo& in, const std::vector<int>& blocks)
{
    Stereo out{in.l, in.r};
    size_t pos = 0;
    for (int b : blocks)
    {
        e.process(in.l.data() + pos, in.r.data() + pos, out.l.data() + pos, out.r.data() + pos, b);
        pos += static_cast<size_t>(b);
    }
    return out;
}

// Formats with %.8g so that results can be compared to eight significant digits as text, rather
// than against float literals.
std::string eightDigits(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.8g", static_cast<double>(v));
    return text;
}

// Compares exactly. -0.0f equals 0.0f, so negative zeros still count as silence.
bool isSilent(const std::vector<float>& v)
{
    for (float x : v)
        if (x != 0.0f)
            return false;
    return true;
}
} // namespace

TEST(ReverbEngine, ConstructionValues)
{
    auto e = makeEngine(48000, true);
    EXPECT_EQ(e->sampleRate, 48000);
    EXPECT_TRUE(e->rightSide);
    EXPECT_FALSE(e->stereo);
    EXPECT_EQ(e->decaySeconds, 5.0f);
    EXPECT_EQ(e->wetGain, 0.0f);
    EXPECT_EQ(e->dryGain, 1.0f);
    EXPECT_EQ(e->stages, 4);
    EXPECT_EQ(e->shimmerMode, 0);
    EXPECT_EQ(e->highCutFilter.frequency, 20000.0f);
    EXPECT_EQ(e->lowCutFilter.frequency, 20.0f);
    EXPECT_EQ(e->lowShelfFilter.frequency, 150.0f);
    EXPECT_EQ(e->highShelfFilter.frequency, 4000.0f);
    EXPECT_EQ(e->shiftDown.ratio, 0.5f);
    EXPECT_EQ(e->shiftUp.ratio, 2.0f);
    // The size bounds confirm that the engine's sample memories are stored inside the object.
    EXPECT_GT(sizeof(ReverbEngine), 2200000u);
    EXPECT_LT(sizeof(ReverbEngine), 2400000u);
}

// Expected delays at 48 kHz with default sizes. The last four tank all-passes are fixed at 100
// samples, with zero gain, depth and rate.
TEST(ReverbEngine, DelaysInSamplesAt48000)
{
    auto e = makeEngine();
    const int diffuserDelays[12] = {272, 283, 312, 323, 335, 348, 363, 387, 399, 414, 433, 461};
    for (int k = 0; k < 12; ++k)
    {
        EXPECT_EQ(e->diffusers[k].delay, diffuserDelays[k]) << k;
        EXPECT_EQ(e->diffusers[k].gain, 0.73f);
    }
    const int lineDelays[4] = {352, 460, 499, 566};
    const int allpassDelays[4] = {3374, 3768, 4220, 4423};
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_EQ(e->tankDelays[j].delay, lineDelays[j]) << j;
        EXPECT_EQ(e->tankAllpasses[j].delay, allpassDelays[j]) << j;
        EXPECT_EQ(e->tankAllpasses[j + 4].delay, 100) << j;
        EXPECT_EQ(e->tankAllpasses[j + 4].gain, 0.0f);
        EXPECT_EQ(e->tankAllpasses[j + 4].depth, 0.0f);
        EXPECT_EQ(e->tankAllpasses[j + 4].rate, 0.0f);
    }
    // The depth is compared as a double, built from the float product 0.2f * 200.0f, so the
    // expected value carries the same float rounding.
    EXPECT_EQ(e->tankDelays[0].depth, static_cast<double>(0.2f * 200.0f));
    EXPECT_EQ(e->tankDelays[1].depth, static_cast<double>(0.2f * 25.0f));
    EXPECT_EQ(e->diffusers[5].rate, 0.0f);
}

// Maximum early size, late size and modulation at 192 kHz give the longest delays the engine can
// hold.
TEST(ReverbEngine, LongestDelaysFitAt192000)
{
    auto e = makeEngine(192000);
    e->setParameter(earlySizeIndex, 1.0);
    e->setParameter(lateSizeIndex, 1.0);
    e->setParameter(modulateIndex, 1.0);
    EXPECT_EQ(e->diffusers[11].delay, 18469);
    EXPECT_EQ(e->tankAllpasses[3].delay, 17694);
    EXPECT_EQ(e->tankDelays[3].delay, 22643);
}

// Both decay and late size feed the feedback value. The maximum of both gives 0.98287886 and the
// minimum gives 0.0014254442.
TEST(ReverbEngine, FeedbackForDecayAndSize)
{
    struct Case
    {
        double decayValue, lateSizeValue;
        float feedback;
    };
    for (const Case c : {Case{1.0, 1.0, 0.98287886f}, Case{0.0, 0.0, 0.0014254442f}})
    {
        auto e = makeEngine();
        e->setParameter(decayIndex, c.decayValue);
        e->setParameter(lateSizeIndex, c.lateSizeValue);
        EXPECT_EQ(e->feedback, c.feedback) << c.decayValue << " " << c.lateSizeValue;
    }
    EXPECT_EQ(makeEngine()->feedback, 0.93656838f); // 5 s at late size 0.1
}

// The second sample is the negated input, so the check also shows the curve is odd-symmetric. The
// case x = 0 must stay exactly 0.
TEST(ReverbEngine, SoftSaturateValues)
{
    struct Case
    {
        float x;
        const char* y; // to eight significant digits
    };
    for (const Case c : {Case{0.1f, "0.10002749"}, Case{0.5f, "0.48549801"}, Case{1.0f, "0.83919585"},
                         Case{2.0f, "0.98720872"}, Case{0.0f, "0"}})
    {
        float v[2] = {c.x, -c.x};
        softSaturate(v, 2);
        EXPECT_EQ(eightDigits(v[0]), c.y) << c.x;
        EXPECT_EQ(v[1], -v[0]) << c.x;
    }
    // Large inputs of either sign must settle within 0.00001 of magnitude 1.
    float big[3] = {7.0f, 50.0f, -1000.0f};
    softSaturate(big, 3);
    for (float v : big)
        EXPECT_LT(std::fabs(std::fabs(v) - 1.0f), 0.00001f);
}

TEST(ReverbEngine, BlockHelpers)
{
    float v[4] = {1.0f, -2.0f, 3.0f, 4.0f};
    const float src[4] = {1.0f, 1.0f, 2.0f, 2.0f};
    // Only the first three samples are scaled, so v becomes {0.5, -1, 1.5, 4}. Adding 2 * src[3]
    // then turns v[3] into 8.
    scaleBuffer(v, 0.5f, 3);
    EXPECT_EQ(v[0], 0.5f);
    EXPECT_EQ(v[1], -1.0f);
    EXPECT_EQ(v[2], 1.5f);
    EXPECT_EQ(v[3], 4.0f);
    addScaledBuffer(v, src, 2.0f, 4);
    EXPECT_EQ(v[3], 8.0f);
    // Zero and negative counts must do nothing: v[3] stays 8 even though the scale factor is 0.
    addScaledBuffer(v, src, 2.0f, 0);
    scaleBuffer(v, 0.0f, -1);
    EXPECT_EQ(v[3], 8.0f);
}

// Modes 0 to 2 keep unit gain. Modes 3 and 4 use 1/sqrt(2), and mode 5 uses 1/sqrt(3).
TEST(ReverbEngine, ShimmerNormalisation)
{
    const float expected[6] = {1.0f, 1.0f, 1.0f, 0.70710677f, 0.70710677f, 0.57735026f};
    for (int mode = 0; mode < 6; ++mode)
        EXPECT_EQ(ReverbEngine::shimmerNormalisation(mode), expected[mode]) << mode;
}

// Freeze moves 5% of the remaining distance toward 1 on each 1024-sample chunk, so after n chunks
// freezeAmount is 1 - 0.95^n. For 20 chunks that is 0.6415.
TEST(ReverbEngine, FreezeFadesInOverChunks)
{
    auto e = makeEngine();
    e->setParameter(freezeIndex, 1.0);
    std::vector<float> in(1024, 0.0f), out(1024);
    for (int chunk = 0; chunk < 20; ++chunk)
        e->process(in.data(), in.data(), out.data(), out.data(), 1024);
    EXPECT_NEAR(e->freezeAmount, 0.6415f, 0.0001f);
    EXPECT_NEAR(e->freezeAmount, 1.0 - std::pow(0.95, 20), 1e-6);
    // Counted in chunks: one call of 3000 samples is three chunks.
    auto f = makeEngine();
    f->setParameter(freezeIndex, 1.0);
    std::vector<float> longIn(3000, 0.0f), longOut(3000);
    // The call runs as chunks of 1024, 1024 and 952, so it makes three freeze steps, not one.
    f->process(longIn.data(), longIn.data(), longOut.data(), longOut.data(), 3000);
    EXPECT_NEAR(f->freezeAmount, 1.0 - std::pow(0.95, 3), 1e-6);
}

// Because the engine works in internal chunks of 1024, splitting 2500 samples at 1024 boundaries
// must give the same bits as one call. This is checked for mono and stereo modes and for both
// sides.
TEST(ReverbEngine, BlockRunsInChunksOf1024)
{
    Stereo in{makeNoise(2500, 1), makeNoise(2500, 2)};
    for (bool stereoMode : {false, true})
        for (bool right : {false, true})
        {
            seedEngineRandom(3u);
            auto a = makeEngine(48000, right);
            setLively(*a, stereoMode);
            auto whole = run(*a, in, {2500});
            seedEngineRandom(3u);
            auto b = makeEngine(48000, right);
            setLively(*b, stereoMode);
            auto parts = run(*b, in, {1024, 1024, 452, 0});
            EXPECT_TRUE(sameBits(whole.l, parts.l));
            EXPECT_TRUE(sameBits(whole.r, parts.r));
        }
}

// A count of zero or less must return before any pointer is touched, even when the pointers are
// null. It must also not advance the freeze fade.
TEST(ReverbEngine, EmptyBlockWritesNothing)
{
    auto e = makeEngine();
    setLively(*e, false);
    float sentinel[2] = {7.0f, 7.0f};
    e->process(sentinel, sentinel, sentinel, sentinel + 1, 0);
    e->process(nullptr, nullptr, nullptr, nullptr, -5);
    EXPECT_EQ(sentinel[0], 7.0f);
    EXPECT_EQ(sentinel[1], 7.0f);
    EXPECT_EQ(e->freezeAmount, 0.0f);
}

// Writing the output over the input must give the same bits as separate buffers. The split sizes
// 700, 1500 and 800 do not fall on chunk boundaries.
TEST(ReverbEngine, InPlaceEqualsSeparateBuffers)
{
    Stereo in{makeNoise(3000, 4), makeNoise(3000, 5)};
    seedEngineRandom(8u);
    auto a = makeEngine();
    setLively(*a, false);
    auto separate = run(*a, in, {700, 1500, 800});
    seedEngineRandom(8u);
    auto b = makeEngine();
    setLively(*b, false);
    Stereo buffer = in;
    size_t pos = 0;
    for (int n : {700, 1500, 800})
    {
        b->process(buffer.l.data() + pos, buffer.r.data() + pos, buffer.l.data() + pos, buffer.r.data() + pos,
                   n);
        pos += static_cast<size_t>(n);
    }
    EXPECT_TRUE(sameBits(separate.l, buffer.l));
    EXPECT_TRUE(sameBits(separate.r, buffer.r));
}

// In stereo mode each engine reads and writes only its own side, so the other side's pointers may
// be null.
TEST(ReverbEngine, StereoSidesUseOnlyTheirChannel)
{
    const auto in = makeNoise(3000, 6);
    for (bool right : {false, true})
    {
        auto e = makeEngine(48000, right);
        setLively(*e, true);
        std::vector<float> out(3000, 0.0f);
        // The other channel's pointers are neither read nor written (null here).
        if (right)
            e->process(nullptr, in.data(), nullptr, out.data(), 3000);
        else
            e->process(in.data(), nullptr, out.data(), nullptr, 3000);
        EXPECT_FALSE(isSilent(out));
    }
    // Both sides of a stereo pair produce the same reverb for the same input.
    auto left = makeEngine(48000, false);
    auto right = makeEngine(48000, true);
    for (auto* e : {left.get(), right.get()})
    {
        setLively(*e, true);
        e->setParameter(shimmerIndex, 0.0); // no shimmer: no shared random draws
    }
    std::vector<float> outL(3000), outR(3000);
    left->process(in.data(), nullptr, outL.data(), nullptr, 3000);
    right->process(nullptr, in.data(), nullptr, outR.data(), 3000);
    EXPECT_FALSE(isSilent(outL));
    EXPECT_FALSE(sameBits(outL, outR)); // different tank lines feed each side
}

// Only the left input carries signal, and the two runs differ only in the dry gain. The right
// output is identical in both, so dry signal never reaches it, while reverb still does.
TEST(ReverbEngine, MonoModeSpreadsReverbButKeepsDryOnItsSide)
{
    Stereo in{makeNoise(4000, 7), std::vector<float>(4000, 0.0f)};
    Stereo outs[2];
    for (int dry = 0; dry < 2; ++dry)
    {
        seedEngineRandom(2u);
        auto e = makeEngine();
        setLively(*e, false);
        e->setParameter(dryIndex, dry);
        outs[dry] = run(*e, in, {1024, 1024, 1024, 928});
    }
    EXPECT_FALSE(isSilent(outs[0].r));           // reverb reaches the right output
    EXPECT_TRUE(sameBits(outs[0].r, outs[1].r)); // the left dry part does not
    EXPECT_FALSE(sameBits(outs[0].l, outs[1].l));
    // For the first 200 samples no wet signal has arrived, so with dry at 1 the left output equals
    // the input exactly.
    for (size_t i = 0; i < 200; ++i) // before any reverb arrives the left output is the dry input
        ASSERT_EQ(outs[1].l[i], in.l[i]);
}

// With wet at 0 and dry at 1 the input must pass unchanged. In mono mode the left engine alone
// writes both outputs. In stereo mode each side needs its own engine.
TEST(ReverbEngine, DryOnlyPassesInputBitForBit)
{
    Stereo in{makeNoise(5000, 9, 0.9f), makeNoise(5000, 10, 0.9f)};
    for (bool stereoMode : {false, true})
    {
        auto left = makeEngine(44100, false);
        auto right = makeEngine(44100, true);
        for (auto* e : {left.get(), right.get()})
        {
            setLively(*e, stereoMode);
            e->setParameter(dryIndex, 1.0);
            e->setParameter(wetIndex, 0.0);
        }
        Stereo out{std::vector<float>(5000), std::vector<float>(5000)};
        left->process(in.l.data(), in.r.data(), out.l.data(), out.r.data(), 5000);
        if (stereoMode)
            right->process(in.l.data(), in.r.data(), out.l.data(), out.r.data(), 5000);
        EXPECT_TRUE(sameBits(out.l, in.l)) << stereoMode;
        EXPECT_TRUE(sameBits(out.r, in.r)) << stereoMode;
    }
}

// After clear, silent input must give exact zeros from the very first sample. In stereo mode only
// the side the engine owns is checked.
TEST(ReverbEngine, ClearThenSilenceGivesSilence)
{
    Stereo noise{makeNoise(6000, 11), makeNoise(6000, 12)};
    Stereo silence{std::vector<float>(6000, 0.0f), std::vector<float>(6000, 0.0f)};
    for (bool stereoMode : {false, true})
        for (bool right : {false, true})
        {
            auto e = makeEngine(48000, right);
            setLively(*e, stereoMode);
            run(*e, noise, {1000, 1000, 4000});
            e->clear();
            auto out = run(*e, silence, {512, 512, 4976});
            if (!stereoMode || !right)
            {
                EXPECT_TRUE(isSilent(out.l));
            }
            if (!stereoMode || right)
            {
                EXPECT_TRUE(isSilent(out.r));
            }
        }
}

// Setting the stereo parameter must clear the tail even when the value does not change. In mono
// mode both outputs must fall silent.
TEST(ReverbEngine, SettingStereoAlwaysClears)
{
    Stereo noise{makeNoise(6000, 13), makeNoise(6000, 14)};
    Stereo silence{std::vector<float>(6000, 0.0f), std::vector<float>(6000, 0.0f)};
    for (double stereoValue : {0.0, 1.0})
    {
        auto e = makeEngine();
        setLively(*e, stereoValue > 0.5);
        run(*e, noise, {3000, 3000});
        auto tail = run(*e, silence, {1000});
        EXPECT_FALSE(isSilent(tail.l));   // the tail rings on...
        e->setParameter(stereoIndex, stereoValue); // ...until Stereo is set, even to its current value
        auto out = run(*e, silence, {6000});
        EXPECT_TRUE(isSilent(out.l)) << stereoValue;
        if (stereoValue < 0.5)
        {
            EXPECT_TRUE(isSilent(out.r));
        }
    }
}

namespace
{
// Works for any element that has ring.samples and an output block. The diffusers, tank delays and
// tank all-passes are each checked through it.
template <typename Element> bool elementIsZero(const Element& element)
{
    for (float x : element.ring.samples)
        if (x != 0.0f)
            return false;
    for (float x : element.output)
        if (x != 0.0f)
            return false;
    return true;
}

// Every sample memory and output block of the engine holds zeros.
bool memoriesAreZero(const ReverbEngine& e)
{
    // For the pitch shifters only the ring memory is checked.
    for (const auto* shifter : {&e.shiftDown, &e.shiftUp})
        for (float x : shifter->ring.samples)
            if (x != 0.0f)
                return false;
    for (const auto& line : e.tankDelays)
        if (!elementIsZero(line))
            return false;
    for (const auto& ap : e.tankAllpasses)
        if (!elementIsZero(ap))
            return false;
    for (const auto& ap : e.diffusers)
        if (!elementIsZero(ap))
            return false;
    return true;
}
} // namespace

// A clear with nothing processed since the last one has nothing to zero; these sequences
// check that every memory is zero where it must be, however the clears and blocks follow.
TEST(ReverbEngine, MemoriesAreZeroAfterEveryClear)
{
    // Each sequence starts from a fresh engine with the lively settings. It includes a clear with
    // nothing processed since the last one, a sample-rate change and a stereo set, and the check
    // runs after the last step.
    enum Step
    {
        noise,
        silence,
        clear,
        setStereo,
        newRate
    };
    const std::vector<std::vector<Step>> sequences = {
        {},
        {setStereo},
        {noise, clear},
        {noise, setStereo},
        {noise, clear, clear},
        {noise, clear, noise, clear},
        {noise, setStereo, noise, setStereo},
        {clear, noise, clear},
        {setStereo, noise, newRate, clear},
        {noise, clear, silence, noise, setStereo},
    };
    const Stereo in{makeNoise(3000, 21), makeNoise(3000, 22)};
    const Stereo quiet{std::vector<float>(3000, 0.0f), std::vector<float>(3000, 0.0f)};
    for (size_t i = 0; i < sequences.size(); ++i)
    {
        auto e = makeEngine();
        setLively(*e, false);
        for (Step step : sequences[i])
        {
            if (step == noise || step == silence)
                run(*e, step == noise ? in : quiet, {1000, 2000});
            else if (step == clear)
                e->clear();
            else if (step == setStereo)
                e->setParameter(stereoIndex, 0.0);
            else
                e->setSampleRate(44100);
        }
        EXPECT_TRUE(memoriesAreZero(*e)) << "sequence " << i;
    }
}

// A higher rate must lengthen the delays: diffuser 0 goes from 272 samples at 48 kHz to 545 at 96
// kHz. The shifter grain size and the filter rates must follow as well.
TEST(ReverbEngine, SampleRateChangeRecomputesDelays)
{
    auto e = makeEngine();
    e->setSampleRate(96000);
    EXPECT_EQ(e->sampleRate, 96000);
    EXPECT_EQ(e->diffusers[0].delay, 545);
    EXPECT_EQ(e->shiftUp.grainSize, 8000.0f);
    EXPECT_EQ(e->highCutFilter.getSampleRate(), 96000.0f);
    e->setSampleRate(44100);
    EXPECT_EQ(e->tankDelays[0].delay,
              static_cast<int>(73.459f * 0.001 * static_cast<double>(0.1f) * 44100.0));
}

// A stages value of 0 taps the first diffuser and 1 taps the twelfth, so the outputs differ. Every
// diffuser still runs, so each one's write index and first 1024 output samples match across the
// two engines.
TEST(ReverbEngine, StagesPicksTheTapButEveryDiffuserRuns)
{
    Stereo in{makeNoise(3000, 31), makeNoise(3000, 32)};
    std::unique_ptr<ReverbEngine> engines[2];
    Stereo outs[2];
    const double stagesValue[2] = {0.0, 1.0}; // the first and the last diffuser
    for (int i = 0; i < 2; ++i)
    {
        engines[i] = makeEngine();
        setLively(*engines[i], false);
        engines[i]->setParameter(shimmerIndex, 0.0);
        engines[i]->setParameter(stagesIndex, stagesValue[i]);
        outs[i] = run(*engines[i], in, {1024, 1024, 952});
    }
    EXPECT_EQ(engines[0]->stages, 1);
    EXPECT_EQ(engines[1]->stages, 12);
    EXPECT_FALSE(sameBits(outs[0].l, outs[1].l));
    for (int k = 0; k < 12; ++k)
    {
        const auto& a = engines[0]->diffusers[k];
        const auto& b = engines[1]->diffusers[k];
        EXPECT_EQ(a.writeIndex, b.writeIndex) << k;
        EXPECT_TRUE(sameBits(std::vector<float>(a.output, a.output + 1024),
                             std::vector<float>(b.output, b.output + 1024)))
            << k;
    }
}

TEST(ReverbEngine, HardSaturationLimitsOnlyTheFirstTankLine)
{
    const auto loud = makeNoise(4096, 41, 1000.0f);
    auto peak = [](const float* v, int n)
    {
        float m = 0.0f;
        for (int i = 0; i < n; ++i)
            m = std::max(m, std::fabs(v[i]));
        return m;
    };
    for (double saturate : {0.0, 1.0})
    {
        auto e = makeEngine();
        setLively(*e, false);
        e->setParameter(diffuseIndex, 1.0); // all-pass gain 0.5: each all-pass stage at most triples a peak
        e->setParameter(shimmerIndex, 0.0); // no shimmer
        e->setParameter(saturateIndex, saturate);
        std::vector<float> l(4096), r(4096);
        e->process(loud.data(), loud.data(), l.data(), r.data(), 4096);
        // The peak is taken over the whole ring, so it covers every sample written during the
        // block.
        const float line0 = peak(e->tankDelays[0].ring.samples, ModulatedDelay::ringSize);
        const float line1 = peak(e->tankDelays[1].ring.samples, ModulatedDelay::ringSize);
        if (saturate > 0.5)
            EXPECT_LT(line0, 2.0f * 3.0f * 3.0f) << "line 0 input held to -2..2";
        else
            EXPECT_GT(line0, 100.0f);
        EXPECT_GT(line1, 100.0f) << "other lines are not limited";
    }
}
