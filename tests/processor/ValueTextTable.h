/*
 * Expected display texts for each parameter at seven normalised positions. The columns test both
 * ends, points just inside them, and either side of the midpoint, so rounding and step edges show.
 * For example, the twelve-step row reads "6" at 0.5 and "7" at 0.5001.
 */
#pragma once

#include "engine/ParameterIndex.h"

// Expected display texts of every parameter (rows, by index) at the normalised values in columns.
inline constexpr float valueTextColumns[7] = {0.0f, 0.0001f, 0.29f, 0.5f, 0.5001f, 0.9999f, 1.0f};

// Rows follow parameter index order. The seven texts in each row line up with the seven values in
// valueTextColumns.
inline const char* const expectedValueTexts[numParameters][7] = {
    {"Muted", "-30.0 dB", "-21.3 dB", "-15.0 dB", "-15.0 dB", "-0.0 dB", "0.0 dB"},
    {"Muted", "-30.0 dB", "-21.3 dB", "-15.0 dB", "-15.0 dB", "-0.0 dB", "0.0 dB"},
    {"50 ms", "50 ms", "434 ms", "1.89 sec", "1.89 sec", "60.0 sec", "60.0 sec"},
    {"0%", "0%", "29%", "50%", "50%", "99%", "100%"},
    {"0%", "0%", "29%", "50%", "50%", "99%", "100%"},
    {"0%", "0%", "29%", "50%", "50%", "99%", "100%"},
    {"20 Hz", "20 Hz", "182 Hz", "416 Hz", "416 Hz", "1999 Hz", "2000 Hz"},
    {"200 Hz", "200 Hz", "1500 Hz", "3360 Hz", "3361 Hz", "15995 Hz", "16000 Hz"},
    {"0%", "0%", "28%", "50%", "50%", "99%", "100%"},
    {"0%", "0%", "57%", "100%", "100%", "199%", "200%"},
    {"-10.0 dB", "-10.0 dB", "-7.1 dB", "-5.0 dB", "-5.0 dB", "-0.0 dB", "0.0 dB"},
    {"-10.0 dB", "-10.0 dB", "-7.1 dB", "-5.0 dB", "-5.0 dB", "-0.0 dB", "0.0 dB"},
    {"1", "1", "4", "6", "7", "12", "12"},
    {"Off", "Off", "Up", "Down", "+ Up", "+ U/D", "+ U/D"},
    {"Disabled", "Disabled", "Disabled", "Disabled", "Enabled", "Enabled", "Enabled"},
    {"Off", "Off", "Off", "Soft", "Soft", "Hard", "Hard"},
    {"Disabled", "Disabled", "Disabled", "Disabled", "Enabled", "Enabled", "Enabled"},
};
