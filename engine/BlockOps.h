#pragma once

#include <cmath>

// Block helpers of the engine. Every step is single precision and in the order written,
// so results are reproducible bit for bit.

inline void scaleBuffer(float* values, float gain, int n)
{
    for (int k = 0; k < n; ++k)
        values[k] = gain * values[k];
}

inline void addScaledBuffer(float* dst, const float* src, float gain, int n)
{
    for (int k = 0; k < n; ++k)
        dst[k] = gain * src[k] + dst[k];
}

// Odd rational curve with slope 1 at 0 that tends to +-1 for large inputs.
inline float softSaturateSample(float x)
{
    constexpr float c1 = 0.46247387f;
    constexpr float c2 = 0.42394763f;
    const float x2 = x * x;
    const float x3 = x * x2;
    const float x4 = x * x3;
    const float a = std::fabs(x);
    const float num = ((c1 * x * a + 0.5f * x) + a * x3) + (x * x4) * 0.25f;
    const float den = (((x4 + 0.5f) + c2 * a) + c1 * x2) + (0.25f * x4) * a;
    return num / den;
}

inline void softSaturate(float* values, int n)
{
    for (int k = 0; k < n; ++k)
        values[k] = softSaturateSample(values[k]);
}
