#pragma once

#include "engine/ParameterIndex.h"

// Which octave paths the shimmer stage adds, and whether the diffused signal stays.
enum class ShimmerMode : int
{
    off = 0,
    up = 1,
    down = 2,
    plusUp = 3,
    plusDown = 4,
    plusUpDown = 5
};

// What happens to the input of the first tank line.
enum class SaturateMode : int
{
    off = 0,
    soft = 1,
    hard = 2
};

// Maps a normalised value (0..1) of parameter `index` to the quantity the engine uses:
// decibels, seconds, hertz, a factor, a count or a mode number. 0 for unknown indices.
double mapParameterValue(double value, int index);
