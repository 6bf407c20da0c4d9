#include "engine/ModulatedAllpass.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

ModulatedAllpass::ModulatedAllpass()
{
    std::memset(ring, 0, sizeof(ring));
    std::memset(output, 0, sizeof(output));
    cachedSine = sinf(0.0f);
    updateLfo();
}

namespace
{
// The LFO state an update reads and writes, kept in registers while a block is planned.
struct AllpassLfo
{
    float phase, depth, cachedPhase, cachedSine;
    int32_t offset1, offset2;
    float w1, w2;
};

inline void advanceLfo(AllpassLfo& s, float rate, int32_t delay)
{
    s.phase = rate * 8.0f + s.phase;
    if (s.phase > 1.0f)
        s.phase -= 1.0f;
    if (s.depth >= static_cast<float>(delay))
        s.depth = static_cast<float>(delay - 1);
    // At depth 0 any finite sine gives the same taps, so the sine is left for later.
    const bool sineMatters = s.depth != 0.0f || !(std::fabs(s.phase) <= 1.0e30f);
    if (s.phase != s.cachedPhase && sineMatters)
    {
        const double theta =
            (static_cast<double>(s.phase) + static_cast<double>(s.phase)) * 3.141592653589793;
        s.cachedSine = sinf(static_cast<float>(theta));
        s.cachedPhase = s.phase;
    }
    float d = s.depth * s.cachedSine + static_cast<float>(delay);
    // Keeps both taps inside the ring whatever the owner wrote.
    if (!(d >= 0.0f))
        d = 0.0f;
    if (d > static_cast<float>(ModulatedAllpass::ringSize - 1))
        d = static_cast<float>(ModulatedAllpass::ringSize - 1);
    const int32_t k = static_cast<int32_t>(d);
    const float f = d - static_cast<float>(k);
    s.offset1 = k;
    s.offset2 = k + 1;
    s.w1 = 1.0f - f;
    s.w2 = f;
}
} // namespace

void ModulatedAllpass::updateLfo()
{
    AllpassLfo s{lfoPhase, depth, cachedPhase, cachedSine, readOffset1, readOffset2, weight1, weight2};
    advanceLfo(s, rate, delay);
    lfoPhase = s.phase;
    depth = s.depth;
    cachedPhase = s.cachedPhase;
    cachedSine = s.cachedSine;
    readOffset1 = s.offset1;
    readOffset2 = s.offset2;
    weight1 = s.w1;
    weight2 = s.w2;
    lfoCounter = 0;
}

namespace
{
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
    for (; m + 4 <= count; m += 4)
    {
        const __m128 r1 = _mm_loadu_ps(tap1 + m);
        const __m128 a =
            interp ? _mm_add_ps(_mm_mul_ps(vw1, r1), _mm_mul_ps(vw2, _mm_loadu_ps(tap2 + m))) : r1;
        const __m128 v = _mm_add_ps(_mm_mul_ps(a, vg), _mm_loadu_ps(input + m));
        _mm_storeu_ps(write + m, v);
        _mm_storeu_ps(out + m, _mm_sub_ps(a, _mm_mul_ps(v, vg)));
    }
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
struct LfoState
{
    AllpassLfo lfo;
    float rate;
    int32_t delay;
};

inline void addStretch(ModulatedAllpass& e, const AllpassLfo& lfo, int count)
{
    if (e.planSize > 0)
    {
        ModulatedAllpass::Stretch& last = e.plan[e.planSize - 1];
        if (last.offset1 == lfo.offset1 && last.w1 == lfo.w1 && last.w2 == lfo.w2)
        {
            last.count += count; // an LFO that holds still: one longer stretch
            return;
        }
    }
    e.plan[e.planSize++] = {lfo.offset1, lfo.offset2, lfo.w1, lfo.w2, count};
}
} // namespace

namespace
{
// The updates of one element over a block, in stages that each run without waiting on
// the last: the phase recursion, then the sines, then the taps.
void planMoving(ModulatedAllpass& m, LfoState& state, int firstUpdate, int numUpdates, int n)
{
    AllpassLfo& lfo = state.lfo;
    if (firstUpdate > 0)
        addStretch(m, lfo, firstUpdate < n ? firstUpdate : n);
    if (numUpdates == 0)
        return;

    constexpr int maxUpdates = ModulatedAllpass::blockSize / 8 + 1;
    float phases[maxUpdates];
    float sines[maxUpdates];
    const float step = state.rate * 8.0f;
    float phase = lfo.phase;
    for (int u = 0; u < numUpdates; ++u)
    {
        phase = step + phase;
        if (phase > 1.0f)
            phase -= 1.0f;
        phases[u] = phase;
    }
    const int32_t delay = state.delay;
    // Lowering the depth is the same at every update, so it is done once.
    if (lfo.depth >= static_cast<float>(delay))
        lfo.depth = static_cast<float>(delay - 1);
    const float depth = lfo.depth;
    for (int u = 0; u < numUpdates; ++u)
    {
        // At depth 0 any finite sine gives the same taps, so the sine is left for later.
        const bool sineMatters = depth != 0.0f || !(std::fabs(phases[u]) <= 1.0e30f);
        if (phases[u] != lfo.cachedPhase && sineMatters)
        {
            const double theta =
                (static_cast<double>(phases[u]) + static_cast<double>(phases[u])) * 3.141592653589793;
            lfo.cachedSine = sinf(static_cast<float>(theta));
            lfo.cachedPhase = phases[u];
        }
        sines[u] = lfo.cachedSine;
    }
    int32_t offsets[maxUpdates];
    float fractions[maxUpdates];
    const float nominal = static_cast<float>(delay);
    for (int u = 0; u < numUpdates; ++u)
    {
        float d = depth * sines[u] + nominal;
        // Keeps both taps inside the ring whatever the owner wrote.
        d = d >= 0.0f ? d : 0.0f;
        d = d > static_cast<float>(ModulatedAllpass::ringSize - 1)
                ? static_cast<float>(ModulatedAllpass::ringSize - 1)
                : d;
        const int32_t k = static_cast<int32_t>(d);
        offsets[u] = k;
        fractions[u] = d - static_cast<float>(k);
    }
    for (int u = 0; u < numUpdates; ++u)
    {
        lfo.offset1 = offsets[u];
        lfo.offset2 = offsets[u] + 1;
        lfo.w1 = 1.0f - fractions[u];
        lfo.w2 = fractions[u];
        const int begin = firstUpdate + 8 * u;
        addStretch(m, lfo, n - begin < 8 ? n - begin : 8);
    }
    lfo.phase = phases[numUpdates - 1];
}
} // namespace

void ModulatedAllpass::planLfo(int n)
{
    ModulatedAllpass* self = this;
    planLfoTogether(&self, 1, n);
}

void ModulatedAllpass::planLfoTogether(ModulatedAllpass* const* elements, int count, int n)
{
    if (n > blockSize)
        n = blockSize;
    for (int e = 0; e < count; ++e)
        elements[e]->planSize = 0;
    if (n <= 0)
        return;
    // Elements that have seen different sample counts keep separate update grids.
    for (int e = 1; e < count; ++e)
        if (elements[e]->lfoCounter != elements[0]->lfoCounter)
        {
            for (int k = 0; k < count; ++k)
                planLfoTogether(&elements[k], 1, n);
            return;
        }

    constexpr int maxElements = 32;
    if (count > maxElements)
    {
        planLfoTogether(elements, maxElements, n);
        planLfoTogether(elements + maxElements, count - maxElements, n);
        return;
    }
    LfoState states[maxElements];
    for (int e = 0; e < count; ++e)
    {
        const ModulatedAllpass& m = *elements[e];
        states[e] = {{m.lfoPhase, m.depth, m.cachedPhase, m.cachedSine, m.readOffset1, m.readOffset2,
                      m.weight1, m.weight2},
                     m.rate,
                     m.delay};
    }
    // An LFO whose update leaves its state as it was (rate 0) keeps its taps for good:
    // it gets one stretch for the whole block and no further updates.
    int moving[maxElements];
    int numMoving = 0;
    const uint32_t startCounter = elements[0]->lfoCounter;
    const bool anyUpdate =
        startCounter >= lfoInterval || static_cast<uint32_t>(n) > lfoInterval - startCounter;
    for (int e = 0; e < count; ++e)
    {
        AllpassLfo next = states[e].lfo;
        if (anyUpdate)
            advanceLfo(next, states[e].rate, states[e].delay);
        const AllpassLfo& now = states[e].lfo;
        const bool still = next.phase == now.phase && next.depth == now.depth &&
                           next.cachedPhase == now.cachedPhase && next.cachedSine == now.cachedSine &&
                           next.offset1 == now.offset1 && next.w1 == now.w1 && next.w2 == now.w2;
        if (still)
            elements[e]->plan[elements[e]->planSize++] = {now.offset1, now.offset2, now.w1, now.w2, n};
        else
            moving[numMoving++] = e;
    }
    // Updates fall on every eighth sample of the stream; the first one in this block at
    // firstUpdate.
    const int firstUpdate = startCounter >= lfoInterval ? 0 : static_cast<int>(lfoInterval - startCounter);
    const int numUpdates = firstUpdate < n ? (n - firstUpdate + static_cast<int>(lfoInterval) - 1) / 8 : 0;
    for (int i = 0; i < numMoving; ++i)
        planMoving(*elements[moving[i]], states[moving[i]], firstUpdate, numUpdates, n);
    const uint32_t counter = numUpdates == 0
                                 ? startCounter + static_cast<uint32_t>(n)
                                 : static_cast<uint32_t>(n - (firstUpdate + 8 * (numUpdates - 1)));
    for (int e = 0; e < count; ++e)
    {
        ModulatedAllpass& m = *elements[e];
        const AllpassLfo& lfo = states[e].lfo;
        m.lfoPhase = lfo.phase;
        m.depth = lfo.depth;
        m.cachedPhase = lfo.cachedPhase;
        m.cachedSine = lfo.cachedSine;
        m.readOffset1 = lfo.offset1;
        m.readOffset2 = lfo.offset2;
        m.weight1 = lfo.w1;
        m.weight2 = lfo.w2;
        m.lfoCounter = counter;
    }
}

void ModulatedAllpass::process(const float* input, int n)
{
    if (n <= 0)
        return;
    planLfo(n);
    runPlan(input);
}

void ModulatedAllpass::runPlan(const float* input)
{
    const bool interp = interpolate;
    int j = 0;
    for (int s = 0; s < planSize; ++s)
    {
        const Stretch& st = plan[s];
        int remaining = st.count;
        while (remaining > 0)
        {
            int32_t i1 = writeIndex - st.offset1;
            if (i1 < 0)
                i1 += ringSize;
            int32_t i2 = writeIndex - st.offset2;
            if (i2 < 0)
                i2 += ringSize;
            // A run may not wrap, and its taps may only read slots written before it: at
            // most offset1 samples, and none of the slots it is about to write.
            int count = remaining;
            if (count > st.offset1)
                count = st.offset1;
            if (count > ringSize - writeIndex)
                count = ringSize - writeIndex;
            if (count > ringSize - i1)
                count = ringSize - i1;
            if (count > ringSize - i2)
                count = ringSize - i2;
            if (count > ringSize - st.offset2)
                count = ringSize - st.offset2;
            if (count >= 1)
            {
                allpassRun(ring + i1, ring + i2, ring + writeIndex, input + j, output + j, count, st.w1,
                           st.w2, gain, interp);
            }
            else
            {
                count = 1;
                const float a = interp ? st.w1 * ring[i1] + st.w2 * ring[i2] : ring[i1];
                const float v = a * gain + input[j];
                ring[writeIndex] = v;
                output[j] = a - v * gain;
            }
            writeIndex += count;
            if (writeIndex == ringSize)
                writeIndex = 0;
            j += count;
            remaining -= count;
        }
    }
    planSize = 0;
}
