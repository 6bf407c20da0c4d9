#include "engine/ModulatedDelay.h"

#include <algorithm>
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

// An index at most one ring length below the ring, brought into it.
int32_t wrapped(int32_t index)
{
    return index < 0 ? index + ringSize : index;
}

// The taps of a tap position for the sample written at `write`: behind it.
ModulatedDelay::Taps tapsAt(int32_t write, const TapPosition<double>& tap)
{
    return {wrapped(write - tap.whole), wrapped(write - tap.whole - 1), 1.0 - tap.fraction, tap.fraction};
}

void setTaps(ModulatedDelay& m, const ModulatedDelay::Taps& taps)
{
    m.readIndex1 = taps.read1;
    m.readIndex2 = taps.read2;
    m.weight1 = taps.w1;
    m.weight2 = taps.w2;
}

void advanceIndex(int32_t& index, int count)
{
    index += count;
    if (index >= ringSize)
        index -= ringSize;
}

void advanceIndices(ModulatedDelay& m, int count)
{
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
    TapPosition<double> tap;
    runElementLfo<double, 1>(*this, maxTap, 1, &tap);
    setTaps(*this, tapsAt(writeIndex, tap));
}

void ModulatedDelay::planLfo(int n)
{
    planSamples = plannedSamples(n, blockSize);
    if (planSamples == 0)
        return;
    n = planSamples;
    planWrite = writeIndex;
    headTaps = {readIndex1, readIndex2, weight1, weight2};
    // Updates fall on every eighth sample of the stream; the first one here at firstUpdate.
    const int phaseInGrid = static_cast<int>(sampleCounter % interval);
    const int firstUpdate = phaseInGrid == 0 ? 0 : interval - phaseInGrid;
    sampleCounter += n;
    if (firstUpdate >= n)
    {
        planHead = n;
        planUpdates = 0;
        advanceIndices(*this, n);
        return;
    }
    planHead = firstUpdate;
    advanceIndices(*this, firstUpdate);
    planUpdates = (n - firstUpdate + interval - 1) / interval;
    planDistinct = runElementLfo<double, maxUpdates>(*this, maxTap, planUpdates, updateTaps);
    if (planDistinct == 1)
    {
        setTaps(*this, tapsAt(writeIndex, updateTaps[0]));
        advanceIndices(*this, n - firstUpdate);
        return;
    }
    // The taps of the last update, then the samples after it.
    const int beforeLast = interval * (planUpdates - 1);
    advanceIndex(writeIndex, beforeLast);
    setTaps(*this, tapsAt(writeIndex, updateTaps[planUpdates - 1]));
    advanceIndices(*this, n - firstUpdate - beforeLast);
}

namespace
{
// Calls visit(write, taps, count) for every stretch of the plan in order: the samples before
// the first update, then one stretch per update (the last cut at the end of the block), or
// one for all of them when the tap does not move.
template <typename Visit> void forEachStretch(const ModulatedDelay& m, Visit&& visit)
{
    int32_t write = m.planWrite;
    const int head = m.planHead;
    if (head > 0)
    {
        visit(write, m.headTaps, head);
        advanceIndex(write, head);
    }
    if (m.planUpdates == 0)
        return;
    if (m.planDistinct == 1)
    {
        visit(write, tapsAt(write, m.updateTaps[0]), m.planSamples - head);
        return;
    }
    const int last = m.planSamples - head - interval * (m.planUpdates - 1);
    for (int u = 0; u < m.planUpdates; ++u)
    {
        const int count = u + 1 < m.planUpdates ? interval : last;
        visit(write, tapsAt(write, m.updateTaps[u]), count);
        advanceIndex(write, count);
    }
}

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

bool ModulatedDelay::processOnGrid(const float* input, int n)
{
    if ((n & (interval - 1)) != 0 || n <= 0 || n > blockSize || sampleCounter % interval != 0)
        return false;
    const int updates = n / interval;
    const int distinct = runElementLfo<double, maxUpdates>(*this, maxTap, updates, updateTaps);
    sampleCounter += n;
    const int32_t first = writeIndex;
    int32_t nearest, farthest;
    tapRange(updateTaps, distinct, nearest, farthest);
    if (distinct == 1)
    {
        setTaps(*this, tapsAt(writeIndex, updateTaps[0]));
        advanceIndices(*this, n);
    }
    else
    {
        advanceIndex(writeIndex, interval * (updates - 1));
        setTaps(*this, tapsAt(writeIndex, updateTaps[updates - 1]));
        advanceIndices(*this, interval);
    }
    // The usual block: its writes do not meet the ring's end, no tap reads a slot a later
    // sample writes, and the taps either all stay clear of the ring's start or all lie behind
    // it (read from the ring's end). The block is then stored first and read after.
    const bool clearOfStart = first - (farthest + 1) >= 0;
    if (first + n <= ringSize && (clearOfStart || (first + n <= nearest && farthest < ringSize - n)))
    {
        std::memcpy(ring + first, input, sizeof(float) * static_cast<size_t>(n));
        const float* read = clearOfStart ? ring + first : ring + first + ringSize;
        const int stretch = distinct == 1 ? n : interval;
        for (int u = 0; u < distinct; ++u)
        {
            const TapPosition<double>& tap = updateTaps[u];
            delayRead(read - tap.whole, read - tap.whole - 1, output + u * interval, stretch,
                      1.0 - tap.fraction, tap.fraction);
            read += interval;
        }
        return true;
    }
    planWrite = first;
    planHead = 0;
    planUpdates = updates;
    planDistinct = distinct;
    planSamples = n;
    runPlan(input);
    return true;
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
    if (planSamples <= 0)
        return;
    const int n = planSamples;
    // When no tap lies so far back that a later sample of the block writes its slot (the
    // engine's delays always leave that room), storing the whole block first reads the
    // same values as the per-sample order of write, then read.
    constexpr int32_t room = ringSize - blockSize;
    bool roomForBlock = true;
    if (planHead > 0)
    {
        const int32_t distance = wrapped(planWrite - headTaps.read2); // delay in whole samples + 1
        roomForBlock = distance >= 1 && distance <= room;
    }
    // An update's taps lie whole and whole + 1 samples behind the slot written with it.
    const int distinctTaps = planUpdates == 0 ? 0 : (planDistinct == 1 ? 1 : planUpdates);
    for (int u = 0; u < distinctTaps; ++u)
        roomForBlock = roomForBlock && updateTaps[u].whole + 1 <= room;
    if (roomForBlock)
    {
        const int32_t first = planWrite;
        const int beforeEnd = n < ringSize - first ? n : ringSize - first;
        std::memcpy(ring + first, input, sizeof(float) * static_cast<size_t>(beforeEnd));
        if (n > beforeEnd)
            std::memcpy(ring, input + beforeEnd, sizeof(float) * static_cast<size_t>(n - beforeEnd));
        float* out = output;
        forEachStretch(*this,
                       [&](int32_t, const Taps& taps, int remaining)
                       {
                           int32_t r1 = taps.read1, r2 = taps.read2;
                           if (r1 + remaining <= ringSize && r2 + remaining <= ringSize)
                           {
                               // The usual stretch: neither tap meets the ring's end.
                               delayRead(ring + r1, ring + r2, out, remaining, taps.w1, taps.w2);
                               out += remaining;
                               return;
                           }
                           while (remaining > 0)
                           {
                               const int count = std::min({remaining, ringSize - r1, ringSize - r2});
                               delayRead(ring + r1, ring + r2, out, count, taps.w1, taps.w2);
                               advanceIndex(r1, count);
                               advanceIndex(r2, count);
                               out += count;
                               remaining -= count;
                           }
                       });
        planSamples = 0;
        return;
    }

    int j = 0;
    forEachStretch(*this,
                   [&](int32_t w, const Taps& taps, int remaining)
                   {
                       int32_t r1 = taps.read1, r2 = taps.read2;
                       while (remaining > 0)
                       {
                           const int32_t distance = wrapped(w - r2); // delay in whole samples + 1
                           // Writing a whole run before reading it matches the per-sample order
                           // as long as the run does not wrap and no tap reaches a slot that a
                           // later sample writes.
                           int count = std::min(
                               {remaining, ringSize - w, ringSize - r1, ringSize - r2, ringSize - distance});
                           if (distance >= 1 && count >= 1)
                           {
                               copyBlock(ring + w, input + j, count);
                               delayRead(ring + r1, ring + r2, output + j, count, taps.w1, taps.w2);
                           }
                           else
                           {
                               count = 1;
                               ring[w] = input[j];
                               output[j] = static_cast<float>(static_cast<double>(ring[r1]) * taps.w1 +
                                                              static_cast<double>(ring[r2]) * taps.w2);
                           }
                           advanceIndex(w, count);
                           advanceIndex(r1, count);
                           advanceIndex(r2, count);
                           j += count;
                           remaining -= count;
                       }
                   });
    planSamples = 0;
}
