#include "engine/ModulatedDelay.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr int ringSize = ModulatedDelay::ringSize;
constexpr int interval = TapLfo<double>::samplesPerUpdate;
constexpr int maxUpdates = ModulatedDelay::blockSize / interval + 1;
constexpr int32_t maxTap = ringSize - 1;

// The taps sit behind the slot the current sample writes.
void setTaps(ModulatedDelay& m, const TapPosition<double>& tap)
{
    m.readIndex1 = m.writeIndex - tap.whole;
    if (m.readIndex1 < 0)
        m.readIndex1 += ringSize;
    m.readIndex2 = m.writeIndex - tap.whole - 1;
    if (m.readIndex2 < 0)
        m.readIndex2 += ringSize;
    m.weight1 = 1.0 - tap.fraction;
    m.weight2 = tap.fraction;
}

void advanceIndex(int32_t& index, int count)
{
    index += count;
    if (index >= ringSize)
        index -= ringSize;
}

// Appends count samples with the element's current taps, lengthening the last stretch when
// the taps have not moved, and moves the element's indices past them.
void addStretch(ModulatedDelay& m, int count)
{
    bool merged = false;
    if (m.planSize > 0)
    {
        ModulatedDelay::Stretch& last = m.plan[m.planSize - 1];
        if (last.write + last.count == m.writeIndex && last.read1 + last.count == m.readIndex1 &&
            last.read2 + last.count == m.readIndex2 && last.w1 == m.weight1 && last.w2 == m.weight2)
        {
            last.count += count;
            merged = true;
        }
    }
    if (!merged)
        m.plan[m.planSize++] = {m.writeIndex, m.readIndex1, m.readIndex2, m.weight1, m.weight2, count};
    advanceIndex(m.writeIndex, count);
    advanceIndex(m.readIndex1, count);
    advanceIndex(m.readIndex2, count);
}
} // namespace

ModulatedDelay::ModulatedDelay()
{
    std::memset(ring, 0, sizeof(ring));
    std::memset(output, 0, sizeof(output));
    cachedSine = sinf(0.0f);
    updateLfo();
}

void ModulatedDelay::updateLfo()
{
    TapLfo<double> lfo = loadTapLfo<double>(*this);
    TapPosition<double> tap;
    runTapLfo<double, 1>(lfo, rate, delay, maxTap, 1, &tap);
    storeTapLfo(*this, lfo);
    setTaps(*this, tap);
}

void ModulatedDelay::planLfo(int n)
{
    planSize = 0;
    if (n > blockSize)
        n = blockSize;
    if (n <= 0)
        return;
    // Updates fall on every eighth sample of the stream; the first one here at firstUpdate.
    const int phaseInGrid = static_cast<int>(sampleCounter % interval);
    const int firstUpdate = phaseInGrid == 0 ? 0 : interval - phaseInGrid;
    sampleCounter += n;
    if (firstUpdate >= n)
    {
        addStretch(*this, n);
        return;
    }
    if (firstUpdate > 0)
        addStretch(*this, firstUpdate);

    const int numUpdates = (n - firstUpdate + interval - 1) / interval;
    TapPosition<double> taps[maxUpdates];
    const int distinct = runElementLfo<double, maxUpdates>(*this, maxTap, numUpdates, taps);
    if (distinct == 1)
    {
        setTaps(*this, taps[0]);
        addStretch(*this, n - firstUpdate);
        return;
    }
    // A moving LFO: one stretch per update, the last one cut at the end of the block.
    Stretch* st = plan + planSize;
    int32_t write = writeIndex;
    for (int u = 0; u < numUpdates; ++u)
    {
        int32_t read1 = write - taps[u].whole;
        if (read1 < 0)
            read1 += ringSize;
        int32_t read2 = write - taps[u].whole - 1;
        if (read2 < 0)
            read2 += ringSize;
        const double f = taps[u].fraction;
        st[u] = {write, read1, read2, 1.0 - f, f, interval};
        advanceIndex(write, interval);
    }
    const int last = n - (firstUpdate + interval * (numUpdates - 1));
    st[numUpdates - 1].count = last;
    planSize += numUpdates;
    const Stretch& end = st[numUpdates - 1];
    writeIndex = end.write;
    readIndex1 = end.read1;
    readIndex2 = end.read2;
    weight1 = end.w1;
    weight2 = end.w2;
    advanceIndex(writeIndex, last);
    advanceIndex(readIndex1, last);
    advanceIndex(readIndex2, last);
}

namespace
{
inline void copyBlock(float* dst, const float* src, int count)
{
    for (int m = 0; m < count; ++m)
        dst[m] = src[m];
}

// Interpolated reads of one stretch whose slots do not wrap, in double precision.
#if defined(__SSE2__)
inline void delayReadGroup(const float* tap1, const float* tap2, float* out, __m128d vw1, __m128d vw2)
{
    const __m128 r1 = _mm_loadu_ps(tap1);
    const __m128 r2 = _mm_loadu_ps(tap2);
    const __m128d lo = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(r1), vw1), _mm_mul_pd(_mm_cvtps_pd(r2), vw2));
    const __m128d hi = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(r1, r1)), vw1),
                                  _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(r2, r2)), vw2));
    _mm_storeu_ps(out, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
}
#endif

inline void delayRead(const float* tap1, const float* tap2, float* out, int count, double w1, double w2)
{
    int m = 0;
#if defined(__SSE2__)
    const __m128d vw1 = _mm_set1_pd(w1);
    const __m128d vw2 = _mm_set1_pd(w2);
    if (count == interval)
    {
        // The stretch between two updates of a moving LFO: two groups, no loop.
        delayReadGroup(tap1, tap2, out, vw1, vw2);
        delayReadGroup(tap1 + 4, tap2 + 4, out + 4, vw1, vw2);
        return;
    }
    for (; m + 4 <= count; m += 4)
        delayReadGroup(tap1 + m, tap2 + m, out + m, vw1, vw2);
#endif
    for (; m < count; ++m)
        out[m] = static_cast<float>(static_cast<double>(tap1[m]) * w1 + static_cast<double>(tap2[m]) * w2);
}
} // namespace

void ModulatedDelay::process(const float* input, int n)
{
    if (n <= 0)
        return;
    planLfo(n);
    runPlan(input);
}

void ModulatedDelay::runPlan(const float* input)
{
    if (planSize == 0)
        return;
    // When no tap lies so far back that a later sample of the block writes its slot (the
    // engine's delays always leave that room), storing the whole block first reads the
    // same values as the per-sample order of write, then read.
    int n = 0;
    bool roomForBlock = true;
    for (int s = 0; s < planSize; ++s)
    {
        n += plan[s].count;
        int32_t distance = plan[s].write - plan[s].read2; // delay in whole samples + 1
        if (distance < 0)
            distance += ringSize;
        roomForBlock = roomForBlock && distance >= 1 && distance <= ringSize - blockSize;
    }
    if (roomForBlock)
    {
        const int32_t first = plan[0].write;
        const int beforeEnd = n < ringSize - first ? n : ringSize - first;
        std::memcpy(ring + first, input, sizeof(float) * static_cast<size_t>(beforeEnd));
        std::memcpy(ring, input + beforeEnd, sizeof(float) * static_cast<size_t>(n - beforeEnd));
        int j = 0;
        for (int s = 0; s < planSize; ++s)
        {
            const Stretch& st = plan[s];
            int32_t r1 = st.read1, r2 = st.read2;
            int remaining = st.count;
            if (r1 + remaining <= ringSize && r2 + remaining <= ringSize)
            {
                // The usual stretch: neither tap meets the ring's end.
                delayRead(ring + r1, ring + r2, output + j, remaining, st.w1, st.w2);
                j += remaining;
                continue;
            }
            while (remaining > 0)
            {
                int count = remaining;
                if (count > ringSize - r1)
                    count = ringSize - r1;
                if (count > ringSize - r2)
                    count = ringSize - r2;
                delayRead(ring + r1, ring + r2, output + j, count, st.w1, st.w2);
                advanceIndex(r1, count);
                advanceIndex(r2, count);
                j += count;
                remaining -= count;
            }
        }
        planSize = 0;
        return;
    }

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
