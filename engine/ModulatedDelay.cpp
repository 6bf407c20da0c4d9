#include "engine/ModulatedDelay.h"

#include <cmath>
#include <cstring>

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

void ModulatedDelay::process(const float* input, int n)
{
    for (int j = 0; j < n; ++j)
    {
        if ((sampleCounter & 7) == 0)
            updateLfo();
        ring[writeIndex] = input[j];
        output[j] = static_cast<float>(static_cast<double>(ring[readIndex1]) * weight1 +
                                       static_cast<double>(ring[readIndex2]) * weight2);
        if (++writeIndex == ringSize)
            writeIndex = 0;
        if (++readIndex1 == ringSize)
            readIndex1 = 0;
        if (++readIndex2 == ringSize)
            readIndex2 = 0;
        ++sampleCounter;
    }
}
