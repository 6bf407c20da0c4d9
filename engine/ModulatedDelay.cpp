#include "engine/ModulatedDelay.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
using Ring = ModulatedDelay::Ring;
constexpr int32_t maxTap = ModulatedDelay::ringSize - 1;

// count interpolated reads, each sum in double precision and rounded to single, two lanes
// of doubles at a time.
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

// The outputs of count samples written from slot w on, all read through one tap.
inline void readStretch(const Ring& ring, int32_t w, const TapPosition<double>& tap, float* out, int count)
{
    // The farther tap; the nearer one is the next slot, its copy past the end included.
    const float* far = ring.at(Ring::behind(w, tap.whole + 1));
    const double w1 = 1.0 - tap.fraction;
    // The usual stretch, between two updates, unrolled.
    if (count == lfoInterval)
        delayRead(far + 1, far, out, lfoInterval, w1, tap.fraction);
    else
        delayRead(far + 1, far, out, count, w1, tap.fraction);
}
} // namespace

ModulatedDelay::ModulatedDelay()
{
    ring.clear();
    std::memset(output, 0, sizeof(output));
    updateLfo();
}

void ModulatedDelay::holdTap(const TapPosition<double>& tap)
{
    readIndex1 = Ring::behind(writeIndex, tap.whole);
    readIndex2 = Ring::behind(writeIndex, tap.whole + 1);
    weight1 = 1.0 - tap.fraction;
    weight2 = tap.fraction;
}

void ModulatedDelay::updateLfo()
{
    TapPlan<double> plan;
    planLfo(*this, 1, 0, maxTap, plan);
    holdTap(plan.taps[0]);
}

void ModulatedDelay::process(const float* input, int n)
{
    if (n <= 0)
        return;
    n = n < blockSize ? n : blockSize;
    const int32_t first = writeIndex;
    const TapPosition<double> held{Ring::behind(writeIndex, readIndex1), weight2};
    TapPlan<double> plan;
    const int dueIn = static_cast<int>(sampleCounter % lfoInterval);
    planLfo(*this, n, dueIn == 0 ? 0 : lfoInterval - dueIn, maxTap, plan);

    // Each sample is written before its taps are read. Storing a whole run first reads the
    // same as long as no tap reaches a slot that a later sample of the run writes: a tap
    // whole samples back leaves room for ringSize - 1 - whole samples.
    int32_t farthest = plan.head > 0 ? held.whole : 0;
    const int tapsUsed = plan.oneTap ? 1 : plan.updates;
    for (int u = 0; u < tapsUsed; ++u)
        farthest = plan.taps[u].whole > farthest ? plan.taps[u].whole : farthest;
    const int room = ringSize - 1 - farthest;
    if (room >= n)
    {
        ring.write(first, input, n);
        plan.forEachStretch(n, held,
                            [&](int start, int count, const TapPosition<double>& tap)
                            { readStretch(ring, Ring::after(first, start), tap, output + start, count); });
    }
    else
    {
        // Runs short enough to be written first, each read as soon as it is written.
        const int longest = room > 1 ? room : 1;
        plan.forEachStretch(n, held,
                            [&](int start, int count, const TapPosition<double>& tap)
                            {
                                while (count > 0)
                                {
                                    const int run = count < longest ? count : longest;
                                    const int32_t w = Ring::after(first, start);
                                    ring.write(w, input + start, run);
                                    readStretch(ring, w, tap, output + start, run);
                                    start += run;
                                    count -= run;
                                }
                            });
    }
    writeIndex = Ring::after(first, n);
    sampleCounter += n;
    holdTap(plan.updates > 0 ? plan.lastTap() : held);
}
