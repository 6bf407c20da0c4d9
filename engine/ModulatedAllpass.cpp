#include "engine/ModulatedAllpass.h"

#include <cmath>
#include <cstring>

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

void ModulatedAllpass::process(const float* input, int n)
{
    const bool interp = interpolate;
    for (int j = 0; j < n; ++j)
    {
        if (lfoCounter >= lfoInterval)
            updateLfo();
        int32_t i1 = writeIndex - readOffset1;
        if (i1 < 0)
            i1 += ringSize;
        int32_t i2 = writeIndex - readOffset2;
        if (i2 < 0)
            i2 += ringSize;
        const float a = interp ? weight1 * ring[i1] + weight2 * ring[i2] : ring[i1];
        const float v = a * gain + input[j];
        ring[writeIndex] = v;
        output[j] = a - v * gain;
        if (++writeIndex == ringSize)
            writeIndex = 0;
        ++lfoCounter;
    }
}
