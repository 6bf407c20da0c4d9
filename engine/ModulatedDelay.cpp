#include "engine/ModulatedDelay.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

ModulatedDelay::ModulatedDelay()
{
    std::memset(ring, 0, sizeof(ring));
    std::memset(output, 0, sizeof(output));
    cachedSine = sinf(0.0f);
    updateLfo();
}

namespace
{
// The LFO state an update reads and writes, kept in registers while a block is planned.
struct DelayLfo
{
    double phase, depth, cachedPhase;
    float cachedSine;
    int32_t read1, read2;
    double w1, w2;
};

inline void advanceLfo(DelayLfo& s, double rate, int32_t delay, int32_t writeIndex)
{
    constexpr int ringSize = ModulatedDelay::ringSize;
    s.phase = rate * 8.0 + s.phase;
    if (s.phase > 1.0)
        s.phase -= 1.0;
    if (s.depth >= static_cast<double>(delay))
        s.depth = static_cast<double>(delay - 1);
    // At depth 0 any finite sine gives the same taps, so the sine is left for later.
    const bool sineMatters = s.depth != 0.0 || !(std::fabs(s.phase) <= 1.0e30);
    if (s.phase != s.cachedPhase && sineMatters)
    {
        s.cachedSine = sinf(static_cast<float>((s.phase + s.phase) * 3.141592653589793));
        s.cachedPhase = s.phase;
    }
    double d = static_cast<double>(s.cachedSine) * s.depth + static_cast<double>(delay);
    // Keeps both taps inside the ring whatever the owner wrote.
    if (!(d >= 0.0))
        d = 0.0;
    if (d > static_cast<double>(ringSize - 1))
        d = static_cast<double>(ringSize - 1);
    const int32_t k = static_cast<int32_t>(d);
    const double f = d - k;
    s.read1 = writeIndex - k;
    if (s.read1 < 0)
        s.read1 += ringSize;
    s.read2 = writeIndex - k - 1;
    if (s.read2 < 0)
        s.read2 += ringSize;
    s.w1 = 1.0 - f;
    s.w2 = f;
}
} // namespace

void ModulatedDelay::updateLfo()
{
    DelayLfo s{lfoPhase, depth, cachedPhase, cachedSine, readIndex1, readIndex2, weight1, weight2};
    advanceLfo(s, rate, delay, writeIndex);
    lfoPhase = s.phase;
    depth = s.depth;
    cachedPhase = s.cachedPhase;
    cachedSine = s.cachedSine;
    readIndex1 = s.read1;
    readIndex2 = s.read2;
    weight1 = s.w1;
    weight2 = s.w2;
}

namespace
{
inline void copyBlock(float* dst, const float* src, int count)
{
    for (int m = 0; m < count; ++m)
        dst[m] = src[m];
}

// Interpolated reads of one stretch whose slots do not wrap, in double precision.
inline void delayRead(const float* tap1, const float* tap2, float* out, int count, double w1, double w2)
{
    int m = 0;
#if defined(__SSE2__)
    const __m128d vw1 = _mm_set1_pd(w1);
    const __m128d vw2 = _mm_set1_pd(w2);
    for (; m + 4 <= count; m += 4)
    {
        const __m128 r1 = _mm_loadu_ps(tap1 + m);
        const __m128 r2 = _mm_loadu_ps(tap2 + m);
        const __m128d lo = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(r1), vw1), _mm_mul_pd(_mm_cvtps_pd(r2), vw2));
        const __m128d hi = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(r1, r1)), vw1),
                                      _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(r2, r2)), vw2));
        _mm_storeu_ps(out + m, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
    }
#endif
    for (; m < count; ++m)
        out[m] = static_cast<float>(static_cast<double>(tap1[m]) * w1 + static_cast<double>(tap2[m]) * w2);
}
} // namespace

namespace
{
struct LfoState
{
    DelayLfo lfo;
    double rate;
    int32_t delay;
};

inline void addStretch(ModulatedDelay& e, const DelayLfo& lfo, int32_t write, int count)
{
    if (e.planSize > 0)
    {
        ModulatedDelay::Stretch& last = e.plan[e.planSize - 1];
        if (last.write + last.count == write && last.read1 + last.count == lfo.read1 &&
            last.read2 + last.count == lfo.read2 && last.w1 == lfo.w1 && last.w2 == lfo.w2)
        {
            last.count += count; // an LFO that holds still: one longer stretch
            return;
        }
    }
    e.plan[e.planSize++] = {write, lfo.read1, lfo.read2, lfo.w1, lfo.w2, count};
}

inline void advanceIndex(int32_t& index, int count)
{
    index += count;
    if (index >= ModulatedDelay::ringSize)
        index -= ModulatedDelay::ringSize;
}
} // namespace

namespace
{
// The updates of one element over a block, in stages that each run without waiting on
// the last: the phase recursion, then the sines, then the taps.
void planElement(ModulatedDelay& m, LfoState& state, int32_t& write, int firstUpdate, int numUpdates, int n)
{
    constexpr int ringSize = ModulatedDelay::ringSize;
    DelayLfo& lfo = state.lfo;
    if (firstUpdate > 0)
    {
        const int count = firstUpdate < n ? firstUpdate : n;
        addStretch(m, lfo, write, count);
        advanceIndex(write, count);
        advanceIndex(lfo.read1, count);
        advanceIndex(lfo.read2, count);
    }
    if (numUpdates == 0)
        return;

    constexpr int maxUpdates = ModulatedDelay::blockSize / 8 + 1;
    double phases[maxUpdates];
    float sines[maxUpdates];
    const double step = state.rate * 8.0;
    double phase = lfo.phase;
    for (int u = 0; u < numUpdates; ++u)
    {
        phase = step + phase;
        if (phase > 1.0)
            phase -= 1.0;
        phases[u] = phase;
    }
    const int32_t delay = state.delay;
    // Lowering the depth is the same at every update, so it is done once.
    if (lfo.depth >= static_cast<double>(delay))
        lfo.depth = static_cast<double>(delay - 1);
    const double depth = lfo.depth;
    for (int u = 0; u < numUpdates; ++u)
    {
        // At depth 0 any finite sine gives the same taps, so the sine is left for later.
        const bool sineMatters = depth != 0.0 || !(std::fabs(phases[u]) <= 1.0e30);
        if (phases[u] != lfo.cachedPhase && sineMatters)
        {
            lfo.cachedSine = sinf(static_cast<float>((phases[u] + phases[u]) * 3.141592653589793));
            lfo.cachedPhase = phases[u];
        }
        sines[u] = lfo.cachedSine;
    }
    for (int u = 0; u < numUpdates; ++u)
    {
        double d = static_cast<double>(sines[u]) * depth + static_cast<double>(delay);
        // Keeps both taps inside the ring whatever the owner wrote.
        d = d >= 0.0 ? d : 0.0;
        d = d > static_cast<double>(ringSize - 1) ? static_cast<double>(ringSize - 1) : d;
        const int32_t k = static_cast<int32_t>(d);
        const double f = d - k;
        lfo.read1 = write - k;
        if (lfo.read1 < 0)
            lfo.read1 += ringSize;
        lfo.read2 = write - k - 1;
        if (lfo.read2 < 0)
            lfo.read2 += ringSize;
        lfo.w1 = 1.0 - f;
        lfo.w2 = f;
        const int begin = firstUpdate + 8 * u;
        const int count = n - begin < 8 ? n - begin : 8;
        addStretch(m, lfo, write, count);
        advanceIndex(write, count);
        advanceIndex(lfo.read1, count);
        advanceIndex(lfo.read2, count);
    }
    lfo.phase = phases[numUpdates - 1];
}
} // namespace

void ModulatedDelay::planLfo(int n)
{
    ModulatedDelay* self = this;
    planLfoTogether(&self, 1, n);
}

void ModulatedDelay::planLfoTogether(ModulatedDelay* const* elements, int count, int n)
{
    if (n > blockSize)
        n = blockSize;
    for (int e = 0; e < count; ++e)
        elements[e]->planSize = 0;
    if (n <= 0)
        return;
    // Elements that have seen different sample counts keep separate update grids.
    for (int e = 1; e < count; ++e)
        if (elements[e]->sampleCounter != elements[0]->sampleCounter)
        {
            for (int k = 0; k < count; ++k)
                planLfoTogether(&elements[k], 1, n);
            return;
        }

    constexpr int maxElements = 8;
    if (count > maxElements)
    {
        planLfoTogether(elements, maxElements, n);
        planLfoTogether(elements + maxElements, count - maxElements, n);
        return;
    }
    LfoState states[maxElements];
    int32_t writes[maxElements];
    for (int e = 0; e < count; ++e)
    {
        const ModulatedDelay& m = *elements[e];
        states[e] = {{m.lfoPhase, m.depth, m.cachedPhase, m.cachedSine, m.readIndex1, m.readIndex2, m.weight1,
                      m.weight2},
                     m.rate,
                     m.delay};
        writes[e] = m.writeIndex;
    }
    // Updates fall on every eighth sample of the stream; the first one in this block at
    // firstUpdate.
    const int64_t counter = elements[0]->sampleCounter + n;
    const int phaseInGrid = static_cast<int>(elements[0]->sampleCounter & 7);
    const int firstUpdate = phaseInGrid == 0 ? 0 : 8 - phaseInGrid;
    const int numUpdates = firstUpdate < n ? (n - firstUpdate + 7) / 8 : 0;
    for (int e = 0; e < count; ++e)
        planElement(*elements[e], states[e], writes[e], firstUpdate, numUpdates, n);
    for (int e = 0; e < count; ++e)
    {
        ModulatedDelay& m = *elements[e];
        const DelayLfo& lfo = states[e].lfo;
        m.lfoPhase = lfo.phase;
        m.depth = lfo.depth;
        m.cachedPhase = lfo.cachedPhase;
        m.cachedSine = lfo.cachedSine;
        m.readIndex1 = lfo.read1;
        m.readIndex2 = lfo.read2;
        m.weight1 = lfo.w1;
        m.weight2 = lfo.w2;
        m.writeIndex = writes[e];
        m.sampleCounter = counter;
    }
}

void ModulatedDelay::process(const float* input, int n)
{
    if (n <= 0)
        return;
    planLfo(n);
    runPlan(input);
}

void ModulatedDelay::runPlan(const float* input)
{
    int j = 0;
    for (int s = 0; s < planSize; ++s)
    {
        const Stretch& st = plan[s];
        int32_t w = st.write, r1 = st.read1, r2 = st.read2;
        int remaining = st.count;
        while (remaining > 0)
        {
            int32_t distance = w - r2; // delay in whole samples + 1
            if (distance < 0)
                distance += ringSize;
            // Writing a whole run before reading it matches the per-sample order as long as
            // the run does not wrap and no tap reaches a slot that a later sample writes.
            int count = remaining;
            if (count > ringSize - w)
                count = ringSize - w;
            if (count > ringSize - r1)
                count = ringSize - r1;
            if (count > ringSize - r2)
                count = ringSize - r2;
            if (count > ringSize - distance)
                count = ringSize - distance;
            if (distance >= 1 && count >= 1)
            {
                copyBlock(ring + w, input + j, count);
                delayRead(ring + r1, ring + r2, output + j, count, st.w1, st.w2);
            }
            else
            {
                count = 1;
                ring[w] = input[j];
                output[j] = static_cast<float>(static_cast<double>(ring[r1]) * st.w1 +
                                               static_cast<double>(ring[r2]) * st.w2);
            }
            advanceIndex(w, count);
            advanceIndex(r1, count);
            advanceIndex(r2, count);
            j += count;
            remaining -= count;
        }
    }
    planSize = 0;
}
