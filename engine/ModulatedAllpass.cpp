#include "engine/ModulatedAllpass.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr int maxUpdates = ModulatedAllpass::blockSize / ModulatedAllpass::lfoInterval + 1;
constexpr int32_t maxTap = ModulatedAllpass::ringSize - 1;

void setTaps(ModulatedAllpass& m, const TapPosition<float>& tap)
{
    m.readOffset1 = tap.whole;
    m.readOffset2 = tap.whole + 1;
    m.weight1 = 1.0f - tap.fraction;
    m.weight2 = tap.fraction;
}

// Appends count samples with the element's current taps, lengthening the last stretch when
// the taps have not moved.
void addStretch(ModulatedAllpass& m, int count)
{
    if (m.planSize > 0)
    {
        ModulatedAllpass::Stretch& last = m.plan[m.planSize - 1];
        if (last.offset1 == m.readOffset1 && last.w1 == m.weight1 && last.w2 == m.weight2)
        {
            last.count += count;
            return;
        }
    }
    m.plan[m.planSize++] = {m.readOffset1, m.readOffset2, m.weight1, m.weight2, count};
}
} // namespace

ModulatedAllpass::ModulatedAllpass()
{
    std::memset(ring, 0, sizeof(ring));
    std::memset(output, 0, sizeof(output));
    cachedSine = sinf(0.0f);
    updateLfo();
}

void ModulatedAllpass::updateLfo()
{
    TapLfo<float> lfo = loadTapLfo<float>(*this);
    TapPosition<float> tap;
    runTapLfo<float, 1>(lfo, rate, delay, maxTap, 1, &tap);
    storeTapLfo(*this, lfo);
    setTaps(*this, tap);
    lfoCounter = 0;
}

void ModulatedAllpass::planLfo(int n)
{
    planSize = 0;
    if (n > blockSize)
        n = blockSize;
    if (n <= 0)
        return;
    // Updates fall on every eighth sample of the stream; the first one here at firstUpdate.
    const int firstUpdate = lfoCounter >= lfoInterval ? 0 : static_cast<int>(lfoInterval - lfoCounter);
    if (firstUpdate >= n)
    {
        addStretch(*this, n);
        lfoCounter += static_cast<uint32_t>(n);
        return;
    }
    if (firstUpdate > 0)
        addStretch(*this, firstUpdate);

    constexpr int interval = static_cast<int>(lfoInterval);
    const int numUpdates = (n - firstUpdate + interval - 1) / interval;
    TapPosition<float> taps[maxUpdates];
    const int distinct = runElementLfo<float, maxUpdates>(*this, maxTap, numUpdates, taps);
    if (distinct == 1)
    {
        setTaps(*this, taps[0]);
        addStretch(*this, n - firstUpdate);
    }
    else
    {
        // A moving LFO: one stretch per update, the last one cut at the end of the block.
        Stretch* st = plan + planSize;
        for (int u = 0; u < numUpdates; ++u)
        {
            const float f = taps[u].fraction;
            st[u] = {taps[u].whole, taps[u].whole + 1, 1.0f - f, f, interval};
        }
        st[numUpdates - 1].count = n - (firstUpdate + interval * (numUpdates - 1));
        planSize += numUpdates;
        setTaps(*this, taps[numUpdates - 1]);
    }
    lfoCounter = static_cast<uint32_t>(n - (firstUpdate + interval * (numUpdates - 1)));
}

void ModulatedAllpass::process(const float* input, int n)
{
    if (n <= 0)
        return;
    planLfo(n);
    runPlan(input);
}

namespace
{
#if defined(__SSE2__)
inline void allpassGroup(const float* tap1, const float* tap2, float* write, const float* input, float* out,
                         __m128 vw1, __m128 vw2, __m128 vg, bool interp)
{
    const __m128 r1 = _mm_loadu_ps(tap1);
    const __m128 a = interp ? _mm_add_ps(_mm_mul_ps(vw1, r1), _mm_mul_ps(vw2, _mm_loadu_ps(tap2))) : r1;
    const __m128 v = _mm_add_ps(_mm_mul_ps(a, vg), _mm_loadu_ps(input));
    _mm_storeu_ps(write, v);
    _mm_storeu_ps(out, _mm_sub_ps(a, _mm_mul_ps(v, vg)));
}
#endif

// One stretch of samples whose taps neither wrap nor reach slots written in the stretch,
// so every sample is independent: the same single-precision steps, four lanes at a time.
inline void allpassRun(const float* tap1, const float* tap2, float* write, const float* input, float* out,
                       int count, float w1, float w2, float g, bool interp)
{
    int m = 0;
#if defined(__SSE2__)
    const __m128 vw1 = _mm_set1_ps(w1);
    const __m128 vw2 = _mm_set1_ps(w2);
    const __m128 vg = _mm_set1_ps(g);
    if (count == static_cast<int>(ModulatedAllpass::lfoInterval))
    {
        // The stretch between two updates of a moving LFO: two groups, no loop.
        allpassGroup(tap1, tap2, write, input, out, vw1, vw2, vg, interp);
        allpassGroup(tap1 + 4, tap2 + 4, write + 4, input + 4, out + 4, vw1, vw2, vg, interp);
        return;
    }
    for (; m + 4 <= count; m += 4)
        allpassGroup(tap1 + m, tap2 + m, write + m, input + m, out + m, vw1, vw2, vg, interp);
#endif
    for (; m < count; ++m)
    {
        const float a = interp ? w1 * tap1[m] + w2 * tap2[m] : tap1[m];
        const float v = a * g + input[m];
        write[m] = v;
        out[m] = a - v * g;
    }
}
} // namespace

namespace
{
// A stretch whose writes or taps meet the ring's end, or whose taps reach slots it writes
// itself: in runs that do neither, and sample by sample where a tap reads the slot just
// written. Returns the write index after it.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int32_t runStretchInPieces(ModulatedAllpass& m, const ModulatedAllpass::Stretch& st, int32_t w,
                           const float* input, float* out)
{
    constexpr int32_t ringSize = ModulatedAllpass::ringSize;
    const bool interp = m.interpolate;
    const float g = m.gain;
    float* ring = m.ring;
    int j = 0;
    int remaining = st.count;
    while (remaining > 0)
    {
        int32_t i1 = w - st.offset1;
        if (i1 < 0)
            i1 += ringSize;
        int32_t i2 = w - st.offset2;
        if (i2 < 0)
            i2 += ringSize;
        // A run may not wrap, and its taps may only read slots written before it: at
        // most offset1 samples, and none of the slots it is about to write.
        int count = remaining;
        if (count > st.offset1)
            count = st.offset1;
        if (count > ringSize - w)
            count = ringSize - w;
        if (count > ringSize - i1)
            count = ringSize - i1;
        if (count > ringSize - i2)
            count = ringSize - i2;
        if (count > ringSize - st.offset2)
            count = ringSize - st.offset2;
        if (count >= 1)
        {
            allpassRun(ring + i1, ring + i2, ring + w, input + j, out + j, count, st.w1, st.w2, g, interp);
        }
        else
        {
            count = 1;
            const float a = interp ? st.w1 * ring[i1] + st.w2 * ring[i2] : ring[i1];
            const float v = a * g + input[j];
            ring[w] = v;
            out[j] = a - v * g;
        }
        w += count;
        if (w == ringSize)
            w = 0;
        j += count;
        remaining -= count;
    }
    return w;
}

// Every stretch of the plan, the usual one (neither its writes nor its taps meeting the ring's
// end, nor its taps reaching slots it writes itself) as one run, with the gain and the choice
// of interpolation fixed for the plan.
template <bool interp> int32_t runStretches(ModulatedAllpass& m, const float* input)
{
    constexpr int32_t ringSize = ModulatedAllpass::ringSize;
    float* const ring = m.ring;
    float* out = m.output;
    int32_t w = m.writeIndex;
    const float g = m.gain;
    const ModulatedAllpass::Stretch* st = m.plan;
    const ModulatedAllpass::Stretch* const end = st + m.planSize;
    for (; st != end; ++st)
    {
        const int count = st->count;
        int32_t i1 = w - st->offset1;
        if (i1 < 0)
            i1 += ringSize;
        int32_t i2 = w - st->offset2;
        if (i2 < 0)
            i2 += ringSize;
        if (count <= st->offset1 && w + count < ringSize && i1 + count <= ringSize && i2 + count <= ringSize)
        {
            allpassRun(ring + i1, ring + i2, ring + w, input, out, count, st->w1, st->w2, g, interp);
            w += count;
        }
        else
            w = runStretchInPieces(m, *st, w, input, out);
        input += count;
        out += count;
    }
    return w;
}
} // namespace

void ModulatedAllpass::runPlan(const float* input)
{
    writeIndex = interpolate ? runStretches<true>(*this, input) : runStretches<false>(*this, input);
    planSize = 0;
}
