#include "processor/PlausibleAudio.h"

#include <cstdint>
#include <cstring>

namespace
{
// With the sign bit cleared, a float's bit pattern read as an integer orders as its magnitude does,
// and every infinity and NaN lies above the largest finite value. So one integer compare per sample
// makes the floating-point decision, including NaN, in a form that the compiler turns into
// four-lane vector code on baseline x86-64 (a float compare that must respect NaN does not vectorise
// there without fast-math).
constexpr std::int32_t magnitudeBits = 0x7fffffff;
constexpr std::int32_t largestPlausibleBits = 0x49742400; // the bits of 1.0e6f

// All bits set when any of the count samples is a fault, else zero.
std::int32_t faultsIn(const float* samples, int count)
{
    std::int32_t faults = 0;
    for (int i = 0; i < count; ++i)
    {
        std::int32_t bits;
        std::memcpy(&bits, samples + i, sizeof(bits));
        faults |= -static_cast<std::int32_t>((bits & magnitudeBits) > largestPlausibleBits);
    }
    return faults;
}
} // namespace

bool isPlausibleAudio(const float* samples, int n)
{
    // Groups of a fixed length unroll into straight vector code with one test per group, and a
    // faulty group ends the scan. The shorter group serves hosts' small blocks.
    constexpr int group = 64;
    constexpr int shortGroup = 32;
    int start = 0;
    for (; start + group <= n; start += group)
        if (faultsIn(samples + start, group) != 0)
            return false;
    if (start + shortGroup <= n)
    {
        if (faultsIn(samples + start, shortGroup) != 0)
            return false;
        start += shortGroup;
    }
    return faultsIn(samples + start, n - start) == 0;
}
