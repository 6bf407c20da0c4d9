/*
 * Steps a per-thread linear congruential state; seeding replaces it outright.
 */
#include "engine/EngineRandom.h"

namespace
{
constexpr unsigned defaultSeed = 1u;
thread_local unsigned randomState = defaultSeed;
} // namespace

int engineRandom()
{
    randomState = randomState * 214013u + 2531011u;
    // Bits 16 to 30 give 0..32767.
    return static_cast<int>((randomState >> 16) & 0x7fffu);
}

void seedEngineRandom(unsigned seed)
{
    randomState = seed;
}
