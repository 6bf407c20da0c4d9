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

void ModulatedAllpass::updateLfo()
{
    lfoPhase = rate * 8.0f + lfoPhase;
    if (lfoPhase > 1.0f)
        lfoPhase -= 1.0f;
    if (lfoPhase != cachedPhase)
    {
        const double theta =
            (static_cast<double>(lfoPhase) + static_cast<double>(lfoPhase)) * 3.141592653589793;
        cachedSine = sinf(static_cast<float>(theta));
        cachedPhase = lfoPhase;
    }
    const float s = cachedSine;
    if (depth >= static_cast<float>(delay))
        depth = static_cast<float>(delay - 1);
    float d = depth * s + static_cast<float>(delay);
    // Keeps both taps inside the ring whatever the owner wrote.
    if (!(d >= 0.0f))
        d = 0.0f;
    if (d > static_cast<float>(ringSize - 1))
        d = static_cast<float>(ringSize - 1);
    const int32_t k = static_cast<int32_t>(d);
    const float f = d - static_cast<float>(k);
    readOffset1 = k;
    readOffset2 = k + 1;
    weight1 = 1.0f - f;
    weight2 = f;
    lfoCounter = 0;
}

namespace
{
// One stretch of samples whose taps neither wrap nor reach slots written in the stretch,
// so every sample is independent: the same single-precision steps, four lanes at a time.
inline void allpassRun(const float* tap1, const float* tap2, float* write, const float* input, float* out, int count,
                       float w1, float w2, float g, bool interp)
{
    int m = 0;
#if defined(__SSE2__)
    const __m128 vw1 = _mm_set1_ps(w1);
    const __m128 vw2 = _mm_set1_ps(w2);
    const __m128 vg = _mm_set1_ps(g);
    for (; m + 4 <= count; m += 4)
    {
        const __m128 r1 = _mm_loadu_ps(tap1 + m);
        const __m128 a = interp ? _mm_add_ps(_mm_mul_ps(vw1, r1), _mm_mul_ps(vw2, _mm_loadu_ps(tap2 + m))) : r1;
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

void ModulatedAllpass::process(const float* input, int n)
{
    const bool interp = interpolate;
    int j = 0;
    while (j < n)
    {
        if (lfoCounter >= lfoInterval)
            updateLfo();
        // Taps and weights hold until the next LFO update.
        int count = static_cast<int>(lfoInterval - lfoCounter);
        if (count > n - j)
            count = n - j;
        int32_t i1 = writeIndex - readOffset1;
        if (i1 < 0)
            i1 += ringSize;
        int32_t i2 = writeIndex - readOffset2;
        if (i2 < 0)
            i2 += ringSize;
        const bool independent = readOffset1 >= count && readOffset2 <= ringSize - count;
        const bool contiguous = writeIndex + count <= ringSize && i1 + count <= ringSize && i2 + count <= ringSize;
        if (independent && contiguous)
        {
            allpassRun(ring + i1, ring + i2, ring + writeIndex, input + j, output + j, count, weight1, weight2, gain,
                       interp);
            writeIndex += count;
            if (writeIndex == ringSize)
                writeIndex = 0;
        }
        else
        {
            for (int m = j; m < j + count; ++m)
            {
                const float a = interp ? weight1 * ring[i1] + weight2 * ring[i2] : ring[i1];
                const float v = a * gain + input[m];
                ring[writeIndex] = v;
                output[m] = a - v * gain;
                if (++writeIndex == ringSize)
                    writeIndex = 0;
                if (++i1 == ringSize)
                    i1 = 0;
                if (++i2 == ringSize)
                    i2 = 0;
            }
        }
        lfoCounter += static_cast<uint32_t>(count);
        j += count;
    }
}
