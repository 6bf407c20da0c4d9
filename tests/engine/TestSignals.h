/*
 * Helpers shared by the engine tests: the grain lane forms to run, a suffix naming one in failure
 * messages, seeded noise that is identical on every run, and a bit-for-bit float comparison.
 */
#pragma once

#include "engine/PitchShifterTestAccess.h"

#include <cstdint>
#include <vector>

// The shifter's grain-rendering forms this processor runs: four lanes always, eight with AVX.
inline std::vector<int> grainLaneForms()
{
    return PitchShifterTestAccess::laneForms();
}

inline const char* laneFormName(int lanes)
{
    return lanes == 8 ? " (eight lanes)" : " (four lanes)";
}

// Deterministic test input: white noise in -amplitude..amplitude.
inline std::vector<float> makeNoise(int n, uint32_t seed, float amplitude = 0.5f)
{
    std::vector<float> v(static_cast<size_t>(n));
    uint32_t s = seed;
    for (auto& x : v)
    {
        s = s * 1664525u + 1013904223u;
        // s >> 8 keeps the top 24 bits, 0 to 16777215; dividing by 8388608 gives 0 to just under
        // 2, so minus one spans -1 to just under 1 before scaling.
        x = amplitude * (static_cast<float>(s >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

inline bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        uint32_t x, y;
        static_assert(sizeof(float) == sizeof(uint32_t));
        // Compares bit patterns rather than using ==, so -0 and +0 differ, while two NaNs with
        // equal bits match.
        __builtin_memcpy(&x, &a[i], 4);
        __builtin_memcpy(&y, &b[i], 4);
        if (x != y)
            return false;
    }
    return true;
}
