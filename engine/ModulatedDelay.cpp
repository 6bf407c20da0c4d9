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

void ModulatedDelay::updateLfo()
{
    lfoPhase = rate * 8.0 + lfoPhase;
    if (lfoPhase > 1.0)
        lfoPhase -= 1.0;
    if (lfoPhase != cachedPhase)
    {
        cachedSine = sinf(static_cast<float>((lfoPhase + lfoPhase) * 3.141592653589793));
        cachedPhase = lfoPhase;
    }
    const float s = cachedSine;
    if (depth >= static_cast<double>(delay))
        depth = static_cast<double>(delay - 1);
    double d = static_cast<double>(s) * depth + static_cast<double>(delay);
    // Keeps both taps inside the ring whatever the owner wrote.
    if (!(d >= 0.0))
        d = 0.0;
    if (d > static_cast<double>(ringSize - 1))
        d = static_cast<double>(ringSize - 1);
    const int32_t k = static_cast<int32_t>(d);
    const double f = d - k;
    readIndex1 = writeIndex - k;
    if (readIndex1 < 0)
        readIndex1 += ringSize;
    readIndex2 = writeIndex - k - 1;
    if (readIndex2 < 0)
        readIndex2 += ringSize;
    weight1 = 1.0 - f;
    weight2 = f;
}

namespace
{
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

void ModulatedDelay::process(const float* input, int n)
{
    int j = 0;
    while (j < n)
    {
        if ((sampleCounter & 7) == 0)
            updateLfo();
        // Taps and weights hold until the next LFO update.
        int count = 8 - static_cast<int>(sampleCounter & 7);
        if (count > n - j)
            count = n - j;
        int32_t distance = writeIndex - readIndex2; // delay in whole samples + 1
        if (distance < 0)
            distance += ringSize;
        // Writing the whole stretch before reading it matches the per-sample order as long
        // as no tap reaches a slot that a later sample of the stretch writes.
        const bool independent = distance >= 1 && distance <= ringSize - count;
        const bool contiguous =
            writeIndex + count <= ringSize && readIndex1 + count <= ringSize && readIndex2 + count <= ringSize;
        if (independent && contiguous)
        {
            std::memcpy(ring + writeIndex, input + j, sizeof(float) * static_cast<size_t>(count));
            delayRead(ring + readIndex1, ring + readIndex2, output + j, count, weight1, weight2);
            writeIndex += count;
            if (writeIndex == ringSize)
                writeIndex = 0;
            readIndex1 += count;
            if (readIndex1 == ringSize)
                readIndex1 = 0;
            readIndex2 += count;
            if (readIndex2 == ringSize)
                readIndex2 = 0;
        }
        else
        {
            for (int m = j; m < j + count; ++m)
            {
                ring[writeIndex] = input[m];
                output[m] = static_cast<float>(static_cast<double>(ring[readIndex1]) * weight1 +
                                               static_cast<double>(ring[readIndex2]) * weight2);
                if (++writeIndex == ringSize)
                    writeIndex = 0;
                if (++readIndex1 == ringSize)
                    readIndex1 = 0;
                if (++readIndex2 == ringSize)
                    readIndex2 = 0;
            }
        }
        sampleCounter += count;
        j += count;
    }
}
