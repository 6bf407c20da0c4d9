#pragma once

// The engine's own pseudo-random source for grain jitter: integers 0..32767 from a
// linear congruential generator with a fixed default seed, so a given input and set of
// parameters always renders the same output. The state is per thread, so engines that
// process on different threads never race on it.
constexpr int engineRandomMax = 32767;

int engineRandom();
void seedEngineRandom(unsigned seed);
