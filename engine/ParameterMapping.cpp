/*
 * Turns normalised values into engine quantities per parameter, with curves computed in single
 * precision and mode or count parameters truncated into fixed ranges.
 */
#include "engine/ParameterMapping.h"

#include <cmath>

namespace
{
// Truncation toward zero, kept defined for any input.
double truncated(double x)
{
    // NaN fails both comparisons and maps to 0; values beyond a billion either way are clamped
    // before the int cast.
    if (!(x > -1.0e9))
        return x != x ? 0.0 : -1.0e9;
    if (x > 1.0e9)
        return 1.0e9;
    return static_cast<double>(static_cast<int>(x));
}

// (2^(4v) - 1) / 15 of a span above a floor, all in single precision.
double cutFrequency(double v, float span, float floor)
{
    return static_cast<double>(((powf(2.0f, static_cast<float>(v) * 4.0f) - 1.0f) * 0.06666667f) * span +
                               floor);
}
} // namespace

double mapParameterValue(double v, int index)
{
    switch (index)
    {
    case dryIndex: // dB
    case wetIndex: // dB
        return v * 30.0 - 30.0;
    case decayIndex: // seconds
    {
        // At v = 1 the power gives 999, times 0.001001001 about 1, so 60 seconds; v = 0 gives
        // 0.05.
        const float t = (powf(10.0f, static_cast<float>(v) * 3.0f) - 1.0f) * 0.001001001f;
        return static_cast<double>(t) * 59.95 + 0.05;
    }
    case diffuseIndex:
        return v;
    case earlySizeIndex:
    case lateSizeIndex:
        return v * 0.9 + 0.1;
    case lowCutIndex: // Hz
        return cutFrequency(v, 1980.0f, 20.0f);
    case highCutIndex: // Hz
        return cutFrequency(v, 15800.0f, 200.0f);
    case modulateIndex:
        return v;
    case modRateIndex:
        return v + v;
    case lowsIndex:  // dB
    case highsIndex: // dB
        return v * 10.0 - 10.0;
    case stagesIndex: // 1..12
        // The 11.999 factor keeps v = 1 at 12.999, truncated to 12, not 13.
        return truncated(v * 11.999 + 1.0);
    case shimmerIndex: // mode
        return truncated(v * 5.999);
    case stereoIndex:
        return v > 0.5 ? 1.0 : 0.0;
    case saturateIndex: // mode
        return truncated(v * 2.999);
    case freezeIndex:
        return v > 0.5 ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}
