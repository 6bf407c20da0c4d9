#include "engine/PitchShifter.h"

#include "engine/EngineRandom.h"
#include "engine/PitchShifterTestAccess.h"

#include <algorithm>
#include <cstring>
#include <utility>

int Grain::render(int n, const float* ring, int ringSize, float* out)
{
    int i = 0;
    for (; i < n && active; ++i)
    {
        const float t = (position - static_cast<float>(start)) / static_cast<float>(length);
        float w = 0.0f;
        if (!(t < 0.0f))
        {
            float a = t + t;
            if (t > 0.5f)
                a = 2.0f - a;
            const float oneMinusA = 1.0f - a;
            w = (1.0f - oneMinusA * oneMinusA) * a + (a * a) * oneMinusA;
        }
        const int32_t fl = static_cast<int32_t>(floorf(position));
        const int32_t ce = static_cast<int32_t>(ceilf(position));
        const float f = position - static_cast<float>(fl);
        const float sample = f * ring[ce % ringSize] + (1.0f - f) * ring[fl % ringSize];
        out[i] = sample * w + out[i];
        position = position + increment;
        if (position >= static_cast<float>(start + length))
            active = false;
    }
    return i;
}

namespace
{
// A grain's samples, several at a time: one lane each.
template <int lanes> struct LaneVector
{
    static_assert(lanes == 4 || lanes == 8, "one or two groups of four lanes");
    typedef float Floats __attribute__((vector_size(4 * lanes)));
};
template <int lanes> using Floats = typename LaneVector<lanes>::Floats;

template <typename V> [[gnu::always_inline]] inline V load(const float* p)
{
    V v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

template <typename V> [[gnu::always_inline]] inline void store(float* p, V v)
{
    std::memcpy(p, &v, sizeof(v));
}

template <int lanes, typename PerLane, std::size_t... k>
[[gnu::always_inline]] inline Floats<lanes> laneValues(PerLane value, std::index_sequence<k...>)
{
    return Floats<lanes>{value(static_cast<int>(k))...};
}

// Four slots from `slots` for the first group of four lanes and, with eight lanes, four
// from `stride` further on for the second.
template <int lanes> [[gnu::always_inline]] inline Floats<lanes> loadFours(const float* slots, int stride)
{
    if constexpr (lanes == 4)
        return load<Floats<4>>(slots);
    else
        return __builtin_shufflevector(load<Floats<4>>(slots), load<Floats<4>>(slots + stride), 0, 1, 2, 3, 4,
                                       5, 6, 7);
}

// Lane m of every group of four lanes takes slot Read::slot(m) of its group's eight: slots
// 0-3 from lo, 4-7 from hi. The pattern stays within a group, so it is one shuffle.
template <int lanes, typename Read, std::size_t... k>
[[gnu::always_inline]] inline Floats<lanes> pick(Floats<lanes> lo, Floats<lanes> hi,
                                                 std::index_sequence<k...>)
{
    return __builtin_shufflevector(lo, hi,
                                   (Read::slot(k % 4) / 4 * lanes + k / 4 * 4 + Read::slot(k % 4) % 4)...);
}

// Steps of 2 or 0.5 from a whole or a half position. Positions that are multiples of 0.5
// below 2^22 stay exact, so sample m of every group of four lies the same number of half
// samples past the group's first slot: which slots each lane reads, and its fraction, are
// fixed for the whole run.
template <bool stepTwo, bool wholeStart> struct ExactSteps
{
    static constexpr float increment = stepTwo ? 2.0f : 0.5f;
    static constexpr int slotsPerFour = stepTwo ? 8 : 2;
    static constexpr int halves(int m) { return (wholeStart ? 0 : 1) + m * (stepTwo ? 4 : 1); }
    static constexpr float fraction(int m) { return (halves(m) & 1) != 0 ? 0.5f : 0.0f; }
    struct Below
    {
        static constexpr int slot(int m) { return halves(m) >> 1; }
    };
    struct Above
    {
        static constexpr int slot(int m) { return (halves(m) + 1) >> 1; }
    };
};

// The window at offsets at or past its opening: a is 2t up to the middle and 2 - 2t after
// it, the smaller of the two (both exact, and equal at the middle).
template <typename V> [[gnu::always_inline]] inline V openWindow(V offset, V length)
{
    const V t = offset / length;
    const V a0 = t + t;
    const V a1 = 2.0f - a0;
    const V a = a0 < a1 ? a0 : a1;
    const V oneMinusA = 1.0f - a;
    return (1.0f - oneMinusA * oneMinusA) * a + (a * a) * oneMinusA;
}

// Whole groups of lanes of a grain inside its open window, reading the ring from `slots`
// on: each lane takes the single-precision steps Grain::render takes for its sample.
template <int lanes, typename Steps>
[[gnu::always_inline]] inline void renderOpenRun(float offset, float length, const float* slots, float* out,
                                                 int groups)
{
    using V = Floats<lanes>;
    constexpr auto lane = std::make_index_sequence<lanes>();
    V laneOffset =
        offset + laneValues<lanes>([](int k) { return static_cast<float>(k) * Steps::increment; }, lane);
    const V laneLength = V{} + length;
    const V f = laneValues<lanes>([](int k) { return Steps::fraction(k % 4); }, lane);
    const V oneMinusF = 1.0f - f;
    for (int g = 0; g < groups; ++g)
    {
        const V w = openWindow(laneOffset, laneLength);
        const V lo = loadFours<lanes>(slots, Steps::slotsPerFour);
        const V hi = loadFours<lanes>(slots + 4, Steps::slotsPerFour);
        const V below = pick<lanes, typename Steps::Below>(lo, hi, lane);
        const V above = pick<lanes, typename Steps::Above>(lo, hi, lane);
        const V sample = f * above + oneMinusF * below;
        store(out, sample * w + load<V>(out));
        laneOffset += static_cast<float>(lanes) * Steps::increment;
        slots += lanes / 4 * Steps::slotsPerFour;
        out += lanes;
    }
}

// Multiples of 0.5 below 2^22 stay exact as a grain steps through them by 2 or 0.5.
constexpr uint32_t exactLimit = 1u << 22;

// Whether the grain's position lies on the half-sample grid and it starts and ends below the
// exact limit, so that its samples step exactly; p2 is then its position in half samples.
inline bool onHalfSampleGrid(const Grain& g, int32_t& p2)
{
    const float twice = g.position * 2.0f; // exact: the position in half samples
    if (!(twice >= 0.0f && twice < static_cast<float>(2 * exactLimit)) ||
        static_cast<uint32_t>(g.start) >= exactLimit || static_cast<uint32_t>(g.length) - 1u >= exactLimit ||
        static_cast<uint32_t>(g.start + g.length) >= exactLimit)
        return false;
    p2 = static_cast<int32_t>(twice);
    return static_cast<float>(p2) == twice;
}

// Grain::render for a grain stepping by 2 or 0.5, with the usual stretch (on the half-sample
// grid, inside its open window) rendered in whole groups of lanes, reading the ring from the
// grain's slot on without wrapping. Samples before the window opens and after the last whole
// group go one at a time, and so does the whole block when the grain is off the grid or the
// block is longer than a run the ring reads without wrapping.
template <int lanes, bool stepTwo>
[[gnu::always_inline]] inline int renderExactSteps(Grain& g, int n, const PitchShifter::Ring& ring,
                                                   float* out)
{
    const float* samples = ring.at(0);
    constexpr int ringSize = PitchShifter::ringSize;
    int32_t p2 = 0;
    if (n > PitchShifter::maxLaneBlock || !g.active || !onHalfSampleGrid(g, p2))
        return g.render(n, samples, ringSize, out);

    // Counted in half samples: the grain ends after the first sample whose next position
    // reaches its end, and its window opens at its start.
    const auto samplesFor = [](int32_t halves) { return stepTwo ? (halves + 3) >> 2 : halves; };
    const int32_t untilEnd = 2 * (g.start + g.length) - p2;
    const int count = std::min(n, untilEnd <= 0 ? 1 : samplesFor(untilEnd));
    const int32_t untilOpen = 2 * g.start - p2;
    int done = untilOpen > 0 ? g.render(std::min(count, samplesFor(untilOpen)), samples, ringSize, out) : 0;

    const int groups = (count - done) / lanes;
    if (groups > 0)
    {
        p2 += done * (stepTwo ? 4 : 1);
        const float offset = g.position - static_cast<float>(g.start);
        const float length = static_cast<float>(g.length);
        const float* slots = ring.at((p2 >> 1) % ringSize);
        if ((p2 & 1) == 0)
            renderOpenRun<lanes, ExactSteps<stepTwo, true>>(offset, length, slots, out + done, groups);
        else
            renderOpenRun<lanes, ExactSteps<stepTwo, false>>(offset, length, slots, out + done, groups);
        done += groups * lanes;
        g.position = g.position + static_cast<float>(groups * lanes) * g.increment;
        if (g.position >= static_cast<float>(g.start + g.length))
            g.active = false;
    }
    if (done < count)
        done += g.render(count - done, samples, ringSize, out + done);
    return done;
}

template <int lanes>
[[gnu::always_inline]] inline int renderGrainInLanes(Grain& g, int n, const PitchShifter::Ring& ring,
                                                     float* out)
{
    if (g.increment == 2.0f)
        return renderExactSteps<lanes, true>(g, n, ring, out);
    if (g.increment == 0.5f)
        return renderExactSteps<lanes, false>(g, n, ring, out);
    return g.render(n, ring.at(0), PitchShifter::ringSize, out);
}

// A grain that ended at block offset `offset` starts again with two draws: a start up to the
// jitter after that offset's input, and a length of one to two grain sizes.
void restartGrain(Grain& g, const PitchShifter& ps, int offset)
{
    const float jitter = static_cast<float>(static_cast<double>(ps.sampleRate * 300) / 48000.0);
    const float u1 = static_cast<float>(engineRandom()) / 32767.0f;
    g.start = static_cast<int32_t>(static_cast<float>(ps.writeCount + offset) + u1 * jitter);
    g.position = static_cast<float>(g.start);
    const float u2 = static_cast<float>(engineRandom()) / 32767.0f;
    g.length = static_cast<int32_t>((u2 + 1.0f) * ps.grainSize);
    if (g.length < 1)
        g.length = 1;
    g.active = true;
}

// Every grain in index order into out, restarting each that ends.
template <int lanes> [[gnu::always_inline]] inline void renderGrains(PitchShifter& ps, int n, float* out)
{
    for (Grain& g : ps.grains)
    {
        const int rendered = renderGrainInLanes<lanes>(g, n, ps.ring, out);
        if (g.active)
            continue;
        restartGrain(g, ps, rendered);
        if (rendered < n)
            renderGrainInLanes<lanes>(g, n - rendered, ps.ring, out + rendered);
    }
}

void renderGrainsFourLanes(PitchShifter& ps, int n, float* out)
{
    renderGrains<4>(ps, n, out);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QUILLMERE_EIGHT_LANES 1
// The same loop built for AVX, run only where the processor has it.
__attribute__((target("avx"))) void renderGrainsEightLanes(PitchShifter& ps, int n, float* out)
{
    renderGrains<8>(ps, n, out);
}
#endif

bool processorHasAvx()
{
#if defined(QUILLMERE_EIGHT_LANES)
    // Detected once; the features are read here rather than relying on the order in which
    // static constructors run.
    static const bool hasAvx = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return hasAvx;
#else
    return false;
#endif
}

} // namespace

PitchShifter::PitchShifter(float pitchRatio, int rate) : ratio(pitchRatio), lanes(processorHasAvx() ? 8 : 4)
{
    for (auto& g : grains)
        g.active = true;
    prepare(rate);
}

void PitchShifter::prepare(int rate)
{
    if (rate < minSampleRate)
        rate = minSampleRate;
    if (rate > maxSampleRate)
        rate = maxSampleRate;
    ring.clear();
    grainSize = static_cast<float>(static_cast<double>(rate) / 48000.0 * 4000.0);
    int32_t length = static_cast<int32_t>(grainSize);
    if (length < 1)
        length = 1;
    const float spacing = grainSize / 12.0f;
    for (int i = 0; i < numGrains; ++i)
    {
        Grain& g = grains[i];
        g.start = static_cast<int32_t>(spacing * static_cast<float>(i));
        g.length = length;
        g.increment = ratio;
        g.position = 0.0f;
    }
    writeCount = 0;
    sampleRate = rate;
}

void PitchShifter::process(const float* input, float* out, int n)
{
    processUnscaled(input, out, n);
    const float scale = outputScale();
    for (int j = 0; j < n; ++j)
        out[j] = out[j] * scale;
}

// The block goes in one grain size ahead of writeCount, in runs the ring takes at once.
void PitchShifter::storeBlock(const float* input, int n)
{
    int32_t slot = (writeCount + static_cast<int32_t>(grainSize)) % ringSize;
    for (int j = 0; j < n;)
    {
        const int run = std::min(n - j, Ring::longestRun);
        ring.write(slot, input + j, run);
        slot = Ring::after(slot, run);
        j += run;
    }
}

void PitchShifter::processUnscaled(const float* input, float* out, int n)
{
    if (n <= 0)
        return;
    storeBlock(input, n);
    std::fill(out, out + n, 0.0f);
#if defined(QUILLMERE_EIGHT_LANES)
    if (lanes == 8)
        renderGrainsEightLanes(*this, n, out);
    else
#endif
        renderGrainsFourLanes(*this, n, out);
    writeCount += n;
    if (writeCount > wrapThreshold)
        wrapCounters();
}

void PitchShifter::wrapCounters()
{
    writeCount %= ringSize;
    for (auto& g : grains)
    {
        g.start %= ringSize;
        const int32_t k = static_cast<int32_t>(g.position);
        g.position = static_cast<float>(k % ringSize) + (g.position - static_cast<float>(k));
    }
}

std::vector<int> PitchShifterTestAccess::laneForms()
{
    if (processorHasAvx())
        return {4, 8};
    return {4};
}

void PitchShifterTestAccess::useLanes(PitchShifter& ps, int lanes)
{
    ps.lanes = lanes;
}
