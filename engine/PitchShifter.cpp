#include "engine/PitchShifter.h"

#include "engine/EngineRandom.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace
{
// Positions that are multiples of 0.5 below 2^22, advanced by 0.5 or 2, stay exact in
// single precision: sample i of a run sits at exactly position + i * increment, so the
// samples of a run can be computed side by side with the same single-precision steps.
constexpr float exactPositionLimit = 4194304.0f;

// A grain whose position lies on the half-sample grid below the exact limit, with its start
// and length in range, so that its samples step exactly; p2 is then its position in half
// samples.
inline bool onHalfSampleGrid(const Grain& g, int32_t& p2)
{
    const float twice = g.position * 2.0f; // exact: the position in half samples
    if (!(twice >= 0.0f && twice < 2.0f * exactPositionLimit) || static_cast<uint32_t>(g.start) >= 4000000u ||
        static_cast<uint32_t>(g.length) - 1u >= 3999999u ||
        g.start + g.length >= static_cast<int32_t>(exactPositionLimit))
        return false;
    p2 = static_cast<int32_t>(twice);
    return static_cast<float>(p2) == twice;
}

bool exactStepping(const Grain& g)
{
    int32_t p2 = 0;
    return (g.increment == 0.5f || g.increment == 2.0f) && onHalfSampleGrid(g, p2);
}

// Window, interpolated read and accumulation of one sample at `position`.
inline void renderSample(float position, float start, float length, const float* ring, int ringSize,
                         float* out)
{
    const float t = (position - start) / length;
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
    *out = sample * w + *out;
}

#if defined(__SSE2__)
// Samples [0, count) of a run with exact stepping, four at a time, any start.
int renderRunGeneric(float p0, float increment, float start, float length, const float* ring, int ringSize,
                     float* out, int count)
{
    const __m128 vStart = _mm_set1_ps(start);
    const __m128 vLength = _mm_set1_ps(length);
    const __m128 vInc = _mm_set1_ps(increment);
    const __m128 vP0 = _mm_set1_ps(p0);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 zero = _mm_setzero_ps();
    __m128 lane = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
    const __m128 four = _mm_set1_ps(4.0f);

    const bool stepTwo = increment == 2.0f;
    const bool wholeStart = p0 == static_cast<float>(static_cast<int32_t>(p0));
    int32_t fl0 = static_cast<int32_t>(p0);
    int32_t slot0 = fl0 % ringSize;
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128 pos = _mm_add_ps(vP0, _mm_mul_ps(lane, vInc));
        lane = _mm_add_ps(lane, four);
        const __m128 t = _mm_div_ps(_mm_sub_ps(pos, vStart), vLength);
        const __m128 a0 = _mm_add_ps(t, t);
        const __m128 upper = _mm_cmpgt_ps(t, half);
        const __m128 a = _mm_or_ps(_mm_and_ps(upper, _mm_sub_ps(two, a0)), _mm_andnot_ps(upper, a0));
        const __m128 oneMinusA = _mm_sub_ps(one, a);
        __m128 w = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, _mm_mul_ps(oneMinusA, oneMinusA)), a),
                              _mm_mul_ps(_mm_mul_ps(a, a), oneMinusA));
        w = _mm_andnot_ps(_mm_cmplt_ps(t, zero), w);

        const __m128i flv = _mm_cvttps_epi32(pos); // positions are not negative: floor
        const __m128 f = _mm_sub_ps(pos, _mm_cvtepi32_ps(flv));
        // Ring slots follow lane 0's slot: lanes lie at most 7 samples apart.
        const int32_t newFl0 = _mm_cvtsi128_si32(flv);
        slot0 += newFl0 - fl0;
        while (slot0 >= ringSize)
            slot0 -= ringSize;
        fl0 = newFl0;
        __m128 below, above;
        if (slot0 + 7 < ringSize)
        {
            // The lanes read a short contiguous window of the ring: load it and shuffle.
            if (stepTwo)
            {
                const __m128 w03 = _mm_loadu_ps(ring + slot0);
                const __m128 w47 = _mm_loadu_ps(ring + slot0 + 4);
                below = _mm_shuffle_ps(w03, w47, _MM_SHUFFLE(2, 0, 2, 0));
                // Whole positions read one slot twice; half positions the next slot too.
                above = wholeStart ? below : _mm_shuffle_ps(w03, w47, _MM_SHUFFLE(3, 1, 3, 1));
            }
            else
            {
                const __m128 w = _mm_loadu_ps(ring + slot0);
                if (wholeStart)
                {
                    below = _mm_shuffle_ps(w, w, _MM_SHUFFLE(1, 1, 0, 0));
                    above = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 1, 1, 0));
                }
                else
                {
                    below = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 1, 1, 0));
                    above = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 1, 1));
                }
            }
        }
        else
        {
            alignas(16) int32_t fl[4];
            alignas(16) float fr[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(fl), flv);
            _mm_store_ps(fr, f);
            int32_t lo[4], hi[4];
            for (int l = 0; l < 4; ++l)
            {
                int32_t slot = slot0 + (fl[l] - fl0);
                if (slot >= ringSize)
                    slot -= ringSize;
                int32_t next = slot + (fr[l] > 0.0f ? 1 : 0);
                if (next >= ringSize)
                    next -= ringSize;
                lo[l] = slot;
                hi[l] = next;
            }
            // Built in registers: assembling them in memory would stall on store forwarding.
            below = _mm_set_ps(ring[lo[3]], ring[lo[2]], ring[lo[1]], ring[lo[0]]);
            above = _mm_set_ps(ring[hi[3]], ring[hi[2]], ring[hi[1]], ring[hi[0]]);
        }
        const __m128 sample = _mm_add_ps(_mm_mul_ps(f, above), _mm_mul_ps(_mm_sub_ps(one, f), below));
        _mm_storeu_ps(out + i, _mm_add_ps(_mm_mul_ps(sample, w), _mm_loadu_ps(out + i)));
    }
    return i;
}

// The window of a group of positions at or past the window's opening, given as their
// offsets from it: a is 2t up to the middle and 2 - 2t after it, the smaller of the two (both
// exact, and equal at the middle).
inline __m128 openWindowAt(__m128 offset, __m128 vLength)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 t = _mm_div_ps(offset, vLength);
    const __m128 a0 = _mm_add_ps(t, t);
    const __m128 a = _mm_min_ps(a0, _mm_sub_ps(_mm_set1_ps(2.0f), a0));
    const __m128 oneMinusA = _mm_sub_ps(one, a);
    return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, _mm_mul_ps(oneMinusA, oneMinusA)), a),
                      _mm_mul_ps(_mm_mul_ps(a, a), oneMinusA));
}

inline __m128 openWindow(__m128 p, __m128 vStart, __m128 vLength)
{
    return openWindowAt(_mm_sub_ps(p, vStart), vLength);
}

// Positions of the four lanes of a group whose lane 0 is at p, exact as every position is.
inline __m128 lanePositions(float p, float increment)
{
    return _mm_add_ps(_mm_set1_ps(p), _mm_mul_ps(_mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f), _mm_set1_ps(increment)));
}

// Interpolates four lanes between their two ring samples and adds them, windowed, to o.
// With every fraction 0 (whole positions stepping by 2) the sample is the one below, as
// 0 * above + 1 * below is for any finite value.
template <bool onSlots = false>
inline void accumulateGroup(float* o, __m128 below, __m128 above, __m128 w, __m128 f, __m128 oneMinusF)
{
    const __m128 sample = onSlots ? below : _mm_add_ps(_mm_mul_ps(f, above), _mm_mul_ps(oneMinusF, below));
    _mm_storeu_ps(o, _mm_add_ps(_mm_mul_ps(sample, w), _mm_loadu_ps(o)));
}

// Fractions of the four lanes of a run with exact stepping: with steps of 2 the same in
// every lane (0 or 0.5), with steps of 0.5 alternating.
template <bool stepTwo, bool wholeStart> inline __m128 laneFractions()
{
    constexpr float first = wholeStart ? 0.0f : 0.5f;
    constexpr float second = stepTwo ? first : 0.5f - first;
    return _mm_set_ps(second, first, second, first);
}

// Lane 0's ring samples below and above each lane's position, for a group whose window of
// eight slots from lane 0's lies inside the ring.
template <bool stepTwo, bool wholeStart>
inline void groupSamples(const float* slots, __m128& below, __m128& above)
{
    const __m128 w03 = _mm_loadu_ps(slots);
    if (stepTwo)
    {
        const __m128 w47 = _mm_loadu_ps(slots + 4);
        below = _mm_shuffle_ps(w03, w47, _MM_SHUFFLE(2, 0, 2, 0));
        // Whole positions read one slot twice; half positions the next slot too.
        above = wholeStart ? below : _mm_shuffle_ps(w03, w47, _MM_SHUFFLE(3, 1, 3, 1));
    }
    else
    {
        below = wholeStart ? _mm_shuffle_ps(w03, w03, _MM_SHUFFLE(1, 1, 0, 0))
                           : _mm_shuffle_ps(w03, w03, _MM_SHUFFLE(2, 1, 1, 0));
        above = wholeStart ? _mm_shuffle_ps(w03, w03, _MM_SHUFFLE(2, 1, 1, 0))
                           : _mm_shuffle_ps(w03, w03, _MM_SHUFFLE(2, 2, 1, 1));
    }
}

// Groups of four samples of an open run that reads the ring from `slots` on without
// reaching its end: the usual case, with no per-group bookkeeping. Four lanes at a time.
template <bool stepTwo, bool wholeStart>
#if defined(__GNUC__)
// Kept apart so the group loop has the registers to itself.
__attribute__((noinline))
#endif
void renderOpenGroupsNarrow(float p0, float start, float length, const float* slots, float* out, int groups)
{
    constexpr float increment = stepTwo ? 2.0f : 0.5f;
    constexpr int advance = stepTwo ? 8 : 2;
    const __m128 vStart = _mm_set1_ps(start);
    const __m128 vLength = _mm_set1_ps(length);
    const __m128 f = laneFractions<stepTwo, wholeStart>();
    const __m128 oneMinusF = _mm_sub_ps(_mm_set1_ps(1.0f), f);
    __m128 pos = lanePositions(p0, increment);
    const __m128 posStep = _mm_set1_ps(4.0f * increment);
    for (int g = 0; g < groups; ++g)
    {
        const __m128 w = openWindow(pos, vStart, vLength);
        pos = _mm_add_ps(pos, posStep);
        __m128 below, above;
        groupSamples<stepTwo, wholeStart>(slots, below, above);
        slots += advance;
        accumulateGroup<stepTwo && wholeStart>(out, below, above, w, f, oneMinusF);
        out += 4;
    }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QUILLMERE_WIDE_GROUPS 1
// laneFractions in both halves of eight lanes.
template <bool stepTwo, bool wholeStart> __attribute__((target("avx"))) inline __m256 wideLaneFractions()
{
    const __m128 f = laneFractions<stepTwo, wholeStart>();
    return _mm256_insertf128_ps(_mm256_castps128_ps256(f), f, 1);
}

// The vectors the eight-lane group loop keeps for a kind of run: the lanes' fractions and
// their complements, the lanes' offsets from lane 0's position and a pair of groups' step.
template <bool stepTwo, bool wholeStart> struct WideGroupConstants
{
    static constexpr float increment = stepTwo ? 2.0f : 0.5f;
    __attribute__((target("avx"))) WideGroupConstants()
        : one(_mm256_set1_ps(1.0f)), two(_mm256_set1_ps(2.0f)), f(wideLaneFractions<stepTwo, wholeStart>()),
          oneMinusF(_mm256_sub_ps(one, f)),
          laneOffsets(_mm256_mul_ps(_mm256_set_ps(7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f, 0.0f),
                                    _mm256_set1_ps(increment))),
          posStep(_mm256_set1_ps(8.0f * increment))
    {
    }

    __m256 one, two, f, oneMinusF, laneOffsets, posStep;
};

// A grain's open run as the eight-lane loop keeps it: its first eight lanes' positions less
// the window's start (exact, as the positions are), the window's length in every lane, and
// lane 0's ring slot.
struct WideRun
{
    __m256 offset;
    __m256 length;
    const float* slots;
};

// The windowed samples of the next two groups of a run, eight lanes at a time with the same
// steps as the four-lane form, so the same values bit for bit; moves the run on past them.
template <bool stepTwo, bool wholeStart>
__attribute__((target("avx"))) inline __m256 wideGroupPair(const WideGroupConstants<stepTwo, wholeStart>& c,
                                                           WideRun& run)
{
    const __m256 t = _mm256_div_ps(run.offset, run.length);
    const __m256 a0 = _mm256_add_ps(t, t);
    const __m256 a = _mm256_min_ps(a0, _mm256_sub_ps(c.two, a0));
    const __m256 oneMinusA = _mm256_sub_ps(c.one, a);
    const __m256 w =
        _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(c.one, _mm256_mul_ps(oneMinusA, oneMinusA)), a),
                      _mm256_mul_ps(_mm256_mul_ps(a, a), oneMinusA));
    const float* slots = run.slots;
    __m256 sample;
    if (stepTwo)
    {
        // Slots 0-3 with 8-11 and 4-7 with 12-15, so one in-lane shuffle takes every other.
        const __m256 lo =
            _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(slots)), _mm_loadu_ps(slots + 8), 1);
        const __m256 hi = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(slots + 4)),
                                               _mm_loadu_ps(slots + 12), 1);
        const __m256 below = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
        // Whole positions read one slot twice, with fraction 0: the sample is that slot's.
        sample = wholeStart
                     ? below
                     : _mm256_add_ps(_mm256_mul_ps(c.f, _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))),
                                     _mm256_mul_ps(c.oneMinusF, below));
    }
    else
    {
        // Slots 0-3 and 2-5: each half reads its group's window as the narrow form does.
        const __m256 v =
            _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(slots)), _mm_loadu_ps(slots + 2), 1);
        const __m256 below = wholeStart ? _mm256_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 0, 0))
                                        : _mm256_shuffle_ps(v, v, _MM_SHUFFLE(2, 1, 1, 0));
        const __m256 above = wholeStart ? _mm256_shuffle_ps(v, v, _MM_SHUFFLE(2, 1, 1, 0))
                                        : _mm256_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 1, 1));
        sample = _mm256_add_ps(_mm256_mul_ps(c.f, above), _mm256_mul_ps(c.oneMinusF, below));
    }
    run.offset = _mm256_add_ps(run.offset, c.posStep);
    run.slots += stepTwo ? 16 : 4;
    return _mm256_mul_ps(sample, w);
}

// Where a block's groups go in the eight-lane loop: pairs of pairs up to quadsEnd, then a
// pair and a group if there are ones left over. The same for every grain of the block.
struct WideGroupSpan
{
    WideGroupSpan(float* output, int groups)
        : out(output), quadsEnd(output + 16 * (groups >> 2)), extraPair(((groups >> 1) & 1) != 0),
          oddGroup((groups & 1) != 0)
    {
    }

    float* out;
    const float* quadsEnd;
    bool extraPair;
    bool oddGroup;
};

// renderOpenGroupsNarrow eight lanes at a time, for processors with AVX, the odd group four
// lanes wide. Inlined into the wide renderers below, which are the only code built for AVX.
template <bool stepTwo, bool wholeStart>
__attribute__((target("avx"))) inline void openGroupsWide(const WideGroupConstants<stepTwo, wholeStart>& c,
                                                          WideRun run, const WideGroupSpan& span)
{
    float* out = span.out;
    for (; out != span.quadsEnd; out += 16)
    {
        _mm256_storeu_ps(out, _mm256_add_ps(wideGroupPair(c, run), _mm256_loadu_ps(out)));
        _mm256_storeu_ps(out + 8, _mm256_add_ps(wideGroupPair(c, run), _mm256_loadu_ps(out + 8)));
    }
    if (span.extraPair)
    {
        _mm256_storeu_ps(out, _mm256_add_ps(wideGroupPair(c, run), _mm256_loadu_ps(out)));
        out += 8;
    }
    if (span.oddGroup)
    {
        const __m128 w = openWindowAt(_mm256_castps256_ps128(run.offset), _mm256_castps256_ps128(run.length));
        __m128 below, above;
        groupSamples<stepTwo, wholeStart>(run.slots, below, above);
        accumulateGroup<stepTwo && wholeStart>(out, below, above, w, _mm256_castps256_ps128(c.f),
                                               _mm256_castps256_ps128(c.oneMinusF));
    }
}

// openGroupsWide for one grain's groups, from the four-lane form's arguments.
template <bool stepTwo, bool wholeStart>
__attribute__((target("avx"), noinline, flatten)) void
renderOpenGroupsWide(float p0, float start, float length, const float* slots, float* out, int groups)
{
    const WideGroupConstants<stepTwo, wholeStart> c;
    const WideRun run = {_mm256_add_ps(_mm256_set1_ps(p0 - start), c.laneOffsets), _mm256_set1_ps(length),
                         slots};
    openGroupsWide(c, run, WideGroupSpan(out, groups));
}

#endif

// renderOpenGroupsNarrow, or its wide form when asked for (where the processor has AVX).
template <bool stepTwo, bool wholeStart>
inline void renderOpenGroups(float p0, float start, float length, const float* slots, float* out, int groups,
                             bool wide)
{
#if defined(QUILLMERE_WIDE_GROUPS)
    if (wide)
    {
        renderOpenGroupsWide<stepTwo, wholeStart>(p0, start, length, slots, out, groups);
        return;
    }
#endif
    renderOpenGroupsNarrow<stepTwo, wholeStart>(p0, start, length, slots, out, groups);
}

// The usual run: at or past the window's opening (no lane before it), so t is never below 0.
// With steps of 2 the fraction is the same in every lane (0 or 0.5); with steps of 0.5 it
// alternates, so the fractions, their complements and the slot offsets of the four lanes
// are fixed for the run and only the window changes from one group to the next.
template <bool stepTwo, bool wholeStart>
int renderRunOpen(float p0, float start, float length, const float* ring, int ringSize, float* out, int count)
{
    constexpr float increment = stepTwo ? 2.0f : 0.5f;
    // Whole-sample offsets of the lanes' lower slots from lane 0's, and whether each lane
    // sits halfway between two slots.
    constexpr int offset[4] = {0, stepTwo ? 2 : (wholeStart ? 0 : 1), stepTwo ? 4 : 1,
                               stepTwo ? 6 : (wholeStart ? 1 : 2)};
    constexpr bool half[4] = {!wholeStart, stepTwo ? !wholeStart : wholeStart, !wholeStart,
                              stepTwo ? !wholeStart : wholeStart};
    constexpr int advance = stepTwo ? 8 : 2; // lane 0's slot moves this far per group

    const __m128 vStart = _mm_set1_ps(start);
    const __m128 vLength = _mm_set1_ps(length);
    const __m128 f = laneFractions<stepTwo, wholeStart>();
    const __m128 oneMinusF = _mm_sub_ps(_mm_set1_ps(1.0f), f);

    int32_t slot0 = static_cast<int32_t>(p0) % ringSize;
    int i = 0;
    while (i + 4 <= count)
    {
        // Positions stay exact, so group i starts at p0 + i * increment.
        const float p = p0 + static_cast<float>(i) * increment;
        if (slot0 + 7 < ringSize)
        {
            // The groups whose slots all lie before the end of the ring read it directly.
            int groups = (count - i) / 4;
            const int beforeEnd = (ringSize - 8 - slot0) / advance + 1;
            if (groups > beforeEnd)
                groups = beforeEnd;
            renderOpenGroupsNarrow<stepTwo, wholeStart>(p, start, length, ring + slot0, out + i, groups);
            i += 4 * groups;
            slot0 += advance * groups;
            if (slot0 >= ringSize)
                slot0 -= ringSize;
            continue;
        }
        // Near the end of the ring each lane finds its slots on its own.
        const __m128 w = openWindow(lanePositions(p, increment), vStart, vLength);
        int32_t lo[4], hi[4];
        for (int l = 0; l < 4; ++l)
        {
            int32_t slot = slot0 + offset[l];
            if (slot >= ringSize)
                slot -= ringSize;
            int32_t next = slot + (half[l] ? 1 : 0);
            if (next >= ringSize)
                next -= ringSize;
            lo[l] = slot;
            hi[l] = next;
        }
        accumulateGroup(out + i, _mm_set_ps(ring[lo[3]], ring[lo[2]], ring[lo[1]], ring[lo[0]]),
                        _mm_set_ps(ring[hi[3]], ring[hi[2]], ring[hi[1]], ring[hi[0]]), w, f, oneMinusF);
        slot0 += advance;
        if (slot0 >= ringSize)
            slot0 -= ringSize;
        i += 4;
    }
    return i;
}

int renderRun(float p0, float increment, float start, float length, const float* ring, int ringSize,
              float* out, int count)
{
    if (!(p0 >= start))
        return renderRunGeneric(p0, increment, start, length, ring, ringSize, out, count);
    const bool wholeStart = p0 == static_cast<float>(static_cast<int32_t>(p0));
    if (increment == 2.0f)
        return wholeStart ? renderRunOpen<true, true>(p0, start, length, ring, ringSize, out, count)
                          : renderRunOpen<true, false>(p0, start, length, ring, ringSize, out, count);
    return wholeStart ? renderRunOpen<false, true>(p0, start, length, ring, ringSize, out, count)
                      : renderRunOpen<false, false>(p0, start, length, ring, ringSize, out, count);
}
#endif
} // namespace

namespace
{
// Any grain, any state: exact stepping in runs where it holds, sample by sample elsewhere.
int renderGrainGeneral(Grain& grain, int n, const float* ring, int ringSize, float* out)
{
    float& position = grain.position;
    const float increment = grain.increment;
    const int32_t start = grain.start;
    const int32_t length = grain.length;
    bool& active = grain.active;
    const float startF = static_cast<float>(start);
    const float lengthF = static_cast<float>(length);
    const float end = static_cast<float>(start + length);
    if (exactStepping(grain))
    {
        // The grain ends after the first sample whose next position reaches its end.
        const double steps = std::ceil(static_cast<double>(end - position) / static_cast<double>(increment));
        const int until =
            steps < 1.0 ? 1 : (steps > static_cast<double>(n) ? n + 1 : static_cast<int>(steps));
        const int count = until < n ? until : n;
        int i = 0;
#if defined(__SSE2__)
        i = renderRun(position, increment, startF, lengthF, ring, ringSize, out, count);
#endif
        for (; i < count; ++i)
            renderSample(position + static_cast<float>(i) * increment, startF, lengthF, ring, ringSize,
                         out + i);
        position = position + static_cast<float>(count) * increment;
        if (position >= end)
            active = false;
        return count;
    }

    int i = 0;
    while (i < n)
    {
        if (!active)
            break;
        renderSample(position, startF, lengthF, ring, ringSize, out + i);
        position = position + increment;
        if (position >= end)
            active = false;
        ++i;
    }
    return i;
}

// The increment a caller expects its grains to have: the shifter's ratio, when it is one of
// the two with exact stepping.
enum class Stepping
{
    any,
    two,
    half
};

// Grain::render; inlined where the ring size and the expected increment are constants, so
// slots need no division and the increment check is one comparison. The usual grain (exact
// stepping, window open, slots clear of the ring's end) is recognised and counted in whole
// half-samples and rendered without further checks.
template <Stepping stepping>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline int renderGrain(Grain& g, int n, const float* ring, int ringSize, float* out,
                       [[maybe_unused]] bool wide)
{
    if (n <= 0 || !g.active)
        return 0;
#if defined(__SSE2__)
    const bool stepTwo = stepping == Stepping::two || (stepping == Stepping::any && g.increment == 2.0f);
    const bool exactIncrement = stepping == Stepping::two    ? g.increment == 2.0f
                                : stepping == Stepping::half ? g.increment == 0.5f
                                                             : stepTwo || g.increment == 0.5f;
    int32_t p2 = 0;
    if (exactIncrement && onHalfSampleGrid(g, p2))
    {
        // The grain ends after the first sample whose next position reaches its end.
        const int32_t left2 = 2 * (g.start + g.length) - p2;
        int count = left2 <= 0 ? 1 : (stepTwo ? (left2 + 3) >> 2 : left2);
        if (count > n)
            count = n;
        const float increment = stepTwo ? 2.0f : 0.5f;
        const float p0 = g.position;
        const float startF = static_cast<float>(g.start);
        const float lengthF = static_cast<float>(g.length);
        int i = 0;
        const int groups = count >> 2;
        if (groups > 0)
        {
            const int32_t slot0 = (p2 >> 1) % ringSize;
            const int32_t lastSlot = slot0 + (stepTwo ? 8 : 2) * (groups - 1) + 7;
            if (p2 >= 2 * g.start && lastSlot < ringSize)
            {
                const bool whole = (p2 & 1) == 0;
                const float* slots = ring + slot0;
                if (stepTwo)
                    whole ? renderOpenGroups<true, true>(p0, startF, lengthF, slots, out, groups, wide)
                          : renderOpenGroups<true, false>(p0, startF, lengthF, slots, out, groups, wide);
                else
                    whole ? renderOpenGroups<false, true>(p0, startF, lengthF, slots, out, groups, wide)
                          : renderOpenGroups<false, false>(p0, startF, lengthF, slots, out, groups, wide);
                i = groups * 4;
            }
            else
                i = renderRun(p0, increment, startF, lengthF, ring, ringSize, out, count);
        }
        for (; i < count; ++i)
            renderSample(p0 + static_cast<float>(i) * increment, startF, lengthF, ring, ringSize, out + i);
        g.position = p0 + static_cast<float>(count) * increment;
        if (g.position >= static_cast<float>(g.start + g.length))
            g.active = false;
        return count;
    }
#endif
    return renderGrainGeneral(g, n, ring, ringSize, out);
}

#if defined(__SSE2__)
// Notes whether the grain stands where its next blocks can run as open groups of exact
// steps: the conditions renderGrain checks before its group loop, and a window already open.
// Its room is what is left before it ends (the block that ends it takes the checked path)
// or before its groups would read past the ring's end, whichever comes first.
template <Stepping stepping> void noteSteady(Grain& g)
{
    constexpr bool stepTwo = stepping == Stepping::two;
    constexpr float increment = stepTwo ? 2.0f : 0.5f;
    constexpr int advance = stepTwo ? 8 : 2; // ring slots per group of four samples
    g.steadyRoom = 0;
    int32_t p2 = 0;
    if (!g.active || g.increment != increment || !onHalfSampleGrid(g, p2) || p2 < 2 * g.start)
        return;
    const int32_t slot = (p2 >> 1) % PitchShifter::ringSize;
    const int32_t left2 = 2 * (g.start + g.length) - p2;
    const int32_t untilEnd = (stepTwo ? (left2 + 3) >> 2 : left2) - 1;
    const int32_t groupsBeforeRingEnd =
        slot + 8 <= PitchShifter::ringSize ? (PitchShifter::ringSize - 8 - slot) / advance + 1 : 0;
    g.steadyRoom = untilEnd < 4 * groupsBeforeRingEnd ? untilEnd : 4 * groupsBeforeRingEnd;
    g.steadyStart = g.start;
    g.steadyLength = g.length;
    g.steadyIncrement = g.increment;
    g.steadyPosition = g.position;
    g.steadySlot = slot;
    g.steadyStartF = static_cast<float>(g.start);
    g.steadyLengthF = static_cast<float>(g.length);
    g.steadyWhole = (p2 & 1) == 0;
}

// A block of whole groups of four and what it moves a grain in its steady run by, worked
// out once for all the shifter's grains.
template <Stepping stepping> struct SteadyBlock
{
    explicit SteadyBlock(int samples)
        : n(samples), groups(samples >> 2), positionAdvance(static_cast<float>(samples) * increment),
          slotAdvance((stepping == Stepping::two ? 8 : 2) * groups)
    {
    }

    static constexpr float increment = stepping == Stepping::two ? 2.0f : 0.5f;
    int n;
    int groups;
    float positionAdvance; // exact: a whole number of half samples
    int32_t slotAdvance;
};

// The grain's start, length, increment and position, one after the other, and the copies its
// steady run was noted with.
static_assert(offsetof(Grain, length) == offsetof(Grain, start) + 4 &&
                  offsetof(Grain, increment) == offsetof(Grain, start) + 8 &&
                  offsetof(Grain, position) == offsetof(Grain, start) + 12,
              "the fields a steady run depends on lie together");
static_assert(offsetof(Grain, steadyLength) == offsetof(Grain, steadyStart) + 4 &&
                  offsetof(Grain, steadyIncrement) == offsetof(Grain, steadyStart) + 8 &&
                  offsetof(Grain, steadyPosition) == offsetof(Grain, steadyStart) + 12,
              "the noted copies lie in the same order");

inline uint32_t bitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Whether the grain takes the block on its steady run: it neither ends in the block nor
// reaches the ring's end, steps as the block does, and nothing changed its fields since the
// run was noted (compared as bits: a changed position, even to an equal value, only costs
// the checked path).
template <Stepping stepping> inline bool takesSteadyBlock(const Grain& g, const SteadyBlock<stepping>& block)
{
    return block.n <= g.steadyRoom && g.active && bitsOf(g.steadyIncrement) == bitsOf(block.increment) &&
           std::memcmp(&g.start, &g.steadyStart, 4 * sizeof(int32_t)) == 0;
}

// What a steady grain's block moves it by, noted as its run goes on.
template <Stepping stepping> inline void advanceSteady(Grain& g, const SteadyBlock<stepping>& block)
{
    g.position = g.position + block.positionAdvance;
    g.steadyPosition = g.position;
    g.steadySlot += block.slotAdvance;
    g.steadyRoom -= block.n;
}

// Renders a steady grain's groups of the block four lanes at a time.
template <bool stepTwo> struct NarrowSteadyGroups
{
    void operator()(const Grain& g, const float* slots) const
    {
        const float p0 = g.position;
        const float startF = static_cast<float>(g.start);
        const float lengthF = static_cast<float>(g.length);
        if (g.steadyWhole)
            renderOpenGroupsNarrow<stepTwo, true>(p0, startF, lengthF, slots, out, groups);
        else
            renderOpenGroupsNarrow<stepTwo, false>(p0, startF, lengthF, slots, out, groups);
    }

    float* out;
    int groups;
};

// The grains from `first` on that take the block on their steady run, each rendering the same
// groups renderGrain would, without its checks. Stops at the first grain that does not,
// having left it untouched, and returns its index (numGrains when there is none).
template <Stepping stepping, typename RenderGroups>
inline int renderSteadyGrainsFrom(Grain* grains, int first, const SteadyBlock<stepping> block,
                                  const float* ring, const RenderGroups& renderGroups)
{
    Grain* const end = grains + PitchShifter::numGrains;
    for (Grain* g = grains + first; g != end; ++g)
    {
        if (!takesSteadyBlock(*g, block))
            return static_cast<int>(g - grains);
        renderGroups(*g, ring + g->steadySlot);
        advanceSteady(*g, block);
    }
    return PitchShifter::numGrains;
}

template <Stepping stepping>
int renderSteadyGrainsNarrow(Grain* grains, int first, const SteadyBlock<stepping>& block, const float* ring,
                             float* out)
{
    return renderSteadyGrainsFrom(grains, first, block, ring,
                                  NarrowSteadyGroups<stepping == Stepping::two>{out, block.groups});
}

#if defined(QUILLMERE_WIDE_GROUPS)
// Renders a steady grain's groups of the block eight lanes at a time, with the loop's vectors
// and bounds made once for all the grains.
template <bool stepTwo> struct WideSteadyGroups
{
    __attribute__((target("avx"))) WideSteadyGroups(float* output, int groups) : span(output, groups) {}

    // A grain's run from its position and its noted slot, start and length.
    template <bool wholeStart>
    __attribute__((target("avx"))) static WideRun runOf(const WideGroupConstants<stepTwo, wholeStart>& c,
                                                        const Grain& g, const float* slots)
    {
        const __m256 offset =
            _mm256_sub_ps(_mm256_broadcast_ss(&g.position), _mm256_broadcast_ss(&g.steadyStartF));
        return {_mm256_add_ps(offset, c.laneOffsets), _mm256_broadcast_ss(&g.steadyLengthF), slots};
    }

    __attribute__((target("avx"))) void operator()(const Grain& g, const float* slots) const
    {
        if (g.steadyWhole)
            openGroupsWide(whole, runOf(whole, g, slots), span);
        else
            openGroupsWide(midway, runOf(midway, g, slots), span);
    }

    WideGroupSpan span;
    WideGroupConstants<stepTwo, true> whole;
    WideGroupConstants<stepTwo, false> midway;
};

// The same, eight lanes at a time: the whole loop built for AVX, so each grain's groups are
// rendered inline.
template <Stepping stepping>
__attribute__((target("avx"), noinline, flatten)) int
renderSteadyGrainsWide(Grain* grains, int first, const SteadyBlock<stepping>& block, const float* ring,
                       float* out)
{
    return renderSteadyGrainsFrom(grains, first, block, ring,
                                  WideSteadyGroups<stepping == Stepping::two>(out, block.groups));
}
#endif

template <Stepping stepping>
inline int renderSteadyGrains(Grain* grains, int first, const SteadyBlock<stepping>& block, const float* ring,
                              float* out, [[maybe_unused]] bool wide)
{
#if defined(QUILLMERE_WIDE_GROUPS)
    if (wide)
        return renderSteadyGrainsWide<stepping>(grains, first, block, ring, out);
#endif
    return renderSteadyGrainsNarrow<stepping>(grains, first, block, ring, out);
}
#endif

// renderGrain, keeping the grain's note of its steady run.
template <Stepping stepping> int renderAndNote(Grain& g, int n, const float* ring, float* out, bool wide)
{
    const int rendered = renderGrain<stepping>(g, n, ring, PitchShifter::ringSize, out, wide);
#if defined(__SSE2__)
    if (stepping != Stepping::any)
        noteSteady<stepping>(g);
#endif
    return rendered;
}

// Every grain in index order into out, restarting each that ends with two draws. Grains
// in their steady run take the block without checks and do not end in it.
template <Stepping stepping> void renderGrains(PitchShifter& ps, int n, float* out)
{
    for (int i = 0; i < PitchShifter::numGrains; ++i)
    {
#if defined(__SSE2__)
        if constexpr (stepping != Stepping::any)
            if ((n & 3) == 0)
            {
                i = renderSteadyGrains<stepping>(ps.grains, i, SteadyBlock<stepping>(n), ps.ring, out,
                                                 ps.wideGroups);
                if (i == PitchShifter::numGrains)
                    break;
            }
#endif
        Grain& g = ps.grains[i];
        const int rendered = renderAndNote<stepping>(g, n, ps.ring, out, ps.wideGroups);
        if (g.active)
            continue;
        const float jitter = static_cast<float>(static_cast<double>(ps.sampleRate * 300) / 48000.0);
        const float u1 = static_cast<float>(engineRandom()) / 32767.0f;
        g.start = static_cast<int32_t>(static_cast<float>(ps.writeCount + rendered) + u1 * jitter);
        g.position = static_cast<float>(g.start);
        const float u2 = static_cast<float>(engineRandom()) / 32767.0f;
        g.length = static_cast<int32_t>((u2 + 1.0f) * ps.grainSize);
        if (g.length < 1)
            g.length = 1;
        g.active = true;
        if (rendered < n)
            renderAndNote<stepping>(g, n - rendered, ps.ring, out + rendered, ps.wideGroups);
    }
}
} // namespace

int Grain::render(int n, const float* ring, int ringSize, float* out, bool wideGroups)
{
    return renderGrain<Stepping::any>(*this, n, ring, ringSize, out, wideGroups);
}

bool processorHasWideGrainGroups()
{
#if defined(QUILLMERE_WIDE_GROUPS)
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

PitchShifter::PitchShifter(float pitchRatio, int rate) : ratio(pitchRatio)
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
    std::memset(ring, 0, sizeof(ring));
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
        g.steadyRoom = 0;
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

void PitchShifter::processUnscaled(const float* input, float* out, int n)
{
    if (n <= 0)
        return;
    // The block goes in one grain size ahead of writeCount, piece by piece up to the end of
    // the ring.
    const int32_t ahead = static_cast<int32_t>(grainSize);
    int32_t slot = (writeCount + ahead) % ringSize;
    for (int j = 0; j < n;)
    {
        const int piece = n - j < ringSize - slot ? n - j : ringSize - slot;
        std::memcpy(ring + slot, input + j, sizeof(float) * static_cast<size_t>(piece));
        j += piece;
        slot = 0;
    }
    for (int j = 0; j < n; ++j)
        out[j] = 0.0f;

    if (ratio == 2.0f)
        renderGrains<Stepping::two>(*this, n, out);
    else if (ratio == 0.5f)
        renderGrains<Stepping::half>(*this, n, out);
    else
        renderGrains<Stepping::any>(*this, n, out);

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
        g.steadyRoom = 0;
    }
}
