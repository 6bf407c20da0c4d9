#include "engine/ModulatedAllpass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr int ringSize = ModulatedAllpass::ringSize;
constexpr int interval = static_cast<int>(ModulatedAllpass::lfoInterval);
constexpr int maxUpdates = ModulatedAllpass::blockSize / interval + 1;
constexpr int32_t maxTap = ringSize - 1;

// The ring slot `offset` samples behind slot w.
int32_t behind(int32_t w, int32_t offset)
{
    const int32_t i = w - offset;
    return i < 0 ? i + ringSize : i;
}

ModulatedAllpass::Taps tapsOf(const TapPosition<float>& tap)
{
    return {tap.whole, tap.whole + 1, 1.0f - tap.fraction, tap.fraction};
}

void setTaps(ModulatedAllpass& m, const ModulatedAllpass::Taps& taps)
{
    m.readOffset1 = taps.offset1;
    m.readOffset2 = taps.offset2;
    m.weight1 = taps.w1;
    m.weight2 = taps.w2;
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
    TapPosition<float> tap;
    runElementLfo<float, 1>(*this, maxTap, 1, &tap);
    setTaps(*this, tapsOf(tap));
    lfoCounter = 0;
}

void ModulatedAllpass::planLfo(int n)
{
    planSamples = plannedSamples(n, blockSize);
    if (planSamples == 0)
        return;
    n = planSamples;
    headTaps = {readOffset1, readOffset2, weight1, weight2};
    // Updates fall on every eighth sample of the stream; the first one here at firstUpdate.
    const int firstUpdate = lfoCounter >= lfoInterval ? 0 : static_cast<int>(lfoInterval - lfoCounter);
    if (firstUpdate >= n)
    {
        planHead = n;
        planUpdates = 0;
        lfoCounter += static_cast<uint32_t>(n);
        return;
    }
    planHead = firstUpdate;
    planUpdates = (n - firstUpdate + interval - 1) / interval;
    planDistinct = runElementLfo<float, maxUpdates>(*this, maxTap, planUpdates, updateTaps);
    setTaps(*this, tapsOf(updateTaps[planDistinct - 1]));
    lfoCounter = static_cast<uint32_t>(n - (firstUpdate + interval * (planUpdates - 1)));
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
// wholeGroups: the caller's count is a multiple of four, so there is no tail to check for.
template <bool wholeGroups = false>
inline void allpassRun(const float* tap1, const float* tap2, float* write, const float* input, float* out,
                       int count, float w1, float w2, float g, bool interp)
{
    int m = 0;
#if defined(__SSE2__)
    const __m128 vw1 = _mm_set1_ps(w1);
    const __m128 vw2 = _mm_set1_ps(w2);
    const __m128 vg = _mm_set1_ps(g);
    if (wholeGroups)
    {
        for (; m < count; m += 4)
            allpassGroup(tap1 + m, tap2 + m, write + m, input + m, out + m, vw1, vw2, vg, interp);
        return;
    }
    if (count == interval)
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

// A stretch whose writes or taps meet the ring's end, or whose taps reach slots it writes
// itself: in runs that do neither, and sample by sample where a tap reads the slot just
// written. Returns the write index after it.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int32_t runStretchInPieces(ModulatedAllpass& m, ModulatedAllpass::Taps st, int count, int32_t w,
                           const float* input, float* out)
{
    const bool interp = m.interpolate;
    const float g = m.gain;
    float* ring = m.ring;
    int j = 0;
    int remaining = count;
    while (remaining > 0)
    {
        const int32_t i1 = behind(w, st.offset1);
        const int32_t i2 = behind(w, st.offset2);
        // A run may not wrap, and its taps may only read slots written before it: at
        // most offset1 samples, and none of the slots it is about to write.
        int run = std::min(
            {remaining, st.offset1, ringSize - w, ringSize - i1, ringSize - i2, ringSize - st.offset2});
        if (run >= 1)
        {
            allpassRun(ring + i1, ring + i2, ring + w, input + j, out + j, run, st.w1, st.w2, g, interp);
        }
        else
        {
            run = 1;
            const float a = interp ? st.w1 * ring[i1] + st.w2 * ring[i2] : ring[i1];
            const float v = a * g + input[j];
            ring[w] = v;
            out[j] = a - v * g;
        }
        w += run;
        if (w == ringSize)
            w = 0;
        j += run;
        remaining -= run;
    }
    return w;
}

// One stretch of count samples with fixed taps: the usual one (neither its writes nor its
// taps meeting the ring's end, nor its taps reaching slots it writes itself) as one run.
// wholeGroups as for allpassRun.
template <bool interp, bool wholeGroups = false>
inline int32_t runStretch(ModulatedAllpass& m, const ModulatedAllpass::Taps& st, int count, int32_t w,
                          const float* input, float* out)
{
    const int32_t i1 = behind(w, st.offset1);
    const int32_t i2 = behind(w, st.offset2);
    if (count <= st.offset1 && w + count < ringSize && i1 + count <= ringSize && i2 + count <= ringSize)
    {
        allpassRun<wholeGroups>(m.ring + i1, m.ring + i2, m.ring + w, input, out, count, st.w1, st.w2, m.gain,
                                interp);
        return w + count;
    }
    return runStretchInPieces(m, st, count, w, input, out);
}

// The stretches of a moving LFO, one per update of eight samples and the last one `last`
// long, each one run from its own tap with no checks: for a block whose writes do not meet the
// ring's end, whose taps are all at least a stretch behind, and whose taps either all stay
// clear of the ring's start (read is write) or all lie behind it (read is write plus the
// ring's size, so they read from its end).
template <bool interp>
inline void runClearStretches(const TapPosition<float>* taps, int updates, int last, float* write,
                              const float* read, const float* input, float* out, float g)
{
    for (int u = 0; u < updates; ++u)
    {
        const int run = u + 1 < updates ? interval : last;
        const float f = taps[u].fraction;
        allpassRun(read - taps[u].whole, read - taps[u].whole - 1, write, input, out, run, 1.0f - f, f, g,
                   interp);
        write += run;
        read += run;
        input += run;
        out += run;
    }
}

// The stretches of a moving LFO, one per update and the last one cut at the end of the
// block: without checks where runClearStretches applies, else one by one.
template <bool interp>
int32_t runUpdates(ModulatedAllpass& m, int32_t w, const float* input, float* out, int count)
{
    const TapPosition<float>* taps = m.updateTaps;
    const int updates = m.planUpdates;
    int32_t nearest, farthest;
    tapRange(taps, updates, nearest, farthest);
    const int last = count - interval * (updates - 1);
    const bool clearOfStart = w - (farthest + 1) >= 0;
    if (nearest >= interval && w + count < ringSize && (clearOfStart || w + count <= nearest))
    {
        float* write = m.ring + w;
        runClearStretches<interp>(taps, updates, last, write, clearOfStart ? write : write + ringSize, input,
                                  out, m.gain);
        return w + count;
    }
    for (int u = 0; u < updates; ++u)
    {
        const int run = u + 1 < updates ? interval : last;
        w = runStretch<interp>(m, tapsOf(taps[u]), run, w, input, out);
        input += run;
        out += run;
    }
    return w;
}

template <bool interp> int32_t runPlanned(ModulatedAllpass& m, const float* input)
{
    int32_t w = m.writeIndex;
    float* out = m.output;
    const int n = m.planSamples;
    const int head = m.planHead;
    const int distinct = m.planUpdates > 0 ? m.planDistinct : 0;
    if (distinct == 1)
    {
        // Taps that do not move over the whole block make one stretch.
        const ModulatedAllpass::Taps taps = tapsOf(m.updateTaps[0]);
        const ModulatedAllpass::Taps& before = m.headTaps;
        if (head == 0 || (taps.offset1 == before.offset1 && taps.w1 == before.w1 && taps.w2 == before.w2 &&
                          taps.offset2 == before.offset2))
        {
            return runStretch<interp>(m, taps, n, w, input, out);
        }
    }
    if (head > 0)
    {
        w = runStretch<interp>(m, m.headTaps, head, w, input, out);
        input += head;
        out += head;
    }
    if (distinct == 1)
        return runStretch<interp>(m, tapsOf(m.updateTaps[0]), n - head, w, input, out);
    if (distinct > 1)
        return runUpdates<interp>(m, w, input, out, n - head);
    return w;
}
} // namespace

void ModulatedAllpass::runPlan(const float* input)
{
    if (planSamples <= 0)
        return;
    writeIndex = interpolate ? runPlanned<true>(*this, input) : runPlanned<false>(*this, input);
    planSamples = 0;
}

namespace
{
// The stretches of a block on the update grid with a moving LFO, all of eight samples: as
// runUpdates, with the stretch length fixed.
template <bool interp> int32_t runUpdatesOnGrid(ModulatedAllpass& m, const float* input, int updates)
{
    const TapPosition<float>* taps = m.updateTaps;
    int32_t nearest, farthest;
    tapRange(taps, updates, nearest, farthest);
    const int32_t w = m.writeIndex;
    const int n = updates * interval;
    const bool clearOfStart = w - (farthest + 1) >= 0;
    if (nearest >= interval && w + n < ringSize && (clearOfStart || w + n <= nearest))
    {
        float* write = m.ring + w;
        runClearStretches<interp>(taps, updates, interval, write, clearOfStart ? write : write + ringSize,
                                  input, m.output, m.gain);
        return w + n;
    }
    m.planUpdates = updates;
    return runUpdates<interp>(m, w, input, m.output, n);
}

// The whole block of n samples (a multiple of the update interval) as one stretch from taps,
// interpolating as the element does.
inline int32_t runBlockStretch(ModulatedAllpass& m, const ModulatedAllpass::Taps& taps, const float* input,
                               int n)
{
    return m.interpolate ? runStretch<true, true>(m, taps, n, m.writeIndex, input, m.output)
                         : runStretch<false, true>(m, taps, n, m.writeIndex, input, m.output);
}

// processOnGrid for an LFO whose still tap does not hold: its updates, then the block.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void processUpdatesOnGrid(ModulatedAllpass& m, const float* input, int n)
{
    const int updates = n / interval;
    const int distinct = advanceElementLfo<float, maxUpdates>(m, maxTap, updates, m.updateTaps);
    setTaps(m, tapsOf(m.updateTaps[distinct - 1]));
    if (distinct == 1)
    {
        m.writeIndex = runBlockStretch(m, tapsOf(m.updateTaps[0]), input, n);
        return;
    }
    m.writeIndex = m.interpolate ? runUpdatesOnGrid<true>(m, input, updates)
                                 : runUpdatesOnGrid<false>(m, input, updates);
}
} // namespace

bool ModulatedAllpass::processOnGrid(const float* input, int n)
{
    if ((n & (interval - 1)) != 0 || n <= 0 || n > blockSize || lfoCounter < lfoInterval)
        return false;
    lfoCounter = lfoInterval;
    if (stillTap.holds(rate, depth, lfoPhase, delay))
    {
        // Every update of an LFO standing still gives its tap: the block is one stretch. The
        // element's taps are already that tap's, set by the run that noted it.
        writeIndex = runBlockStretch(*this, tapsOf(stillTap.tap), input, n);
        return true;
    }
    processUpdatesOnGrid(*this, input, n);
    return true;
}
