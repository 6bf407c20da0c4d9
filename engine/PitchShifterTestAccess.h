#pragma once

#include "engine/PitchShifter.h"

#include <vector>

// For tests only: the shifter's lane forms, chosen by hand.
struct PitchShifterTestAccess
{
    // The lane widths this processor runs: 4 always, and 8 where it has AVX.
    static std::vector<int> laneForms();
    static void useLanes(PitchShifter& ps, int lanes);
};
