#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's palette, shared by the look-and-feel, the window and the dialogs.
// Written as ARGB constants so that nothing depends on the order in which other
// translation units (juce::Colours) are initialised.
inline const juce::Colour themeOffWhite{0xfffcfcfcu};         // 252, 252, 252
inline const juce::Colour themeTranslucentWhite{0xe6ffffffu}; // white at alpha 0.9 (230)
inline const juce::Colour themeTeal{0xff5d868fu};             // 93, 134, 143
inline const juce::Colour themePaleGrey{0xffd5dee0u};         // 213, 222, 224
inline const juce::Colour themeDarkSlate{0xff263238u};        // 38, 50, 56
inline const juce::Colour themeDeepTeal{0xff41727eu};         // 65, 114, 126
inline const juce::Colour themeLightGrey{0xfff0f0f0u};        // 240, 240, 240
inline const juce::Colour themeCharcoal{0xff282828u};         // 40, 40, 40
inline const juce::Colour themeMidGrey{0xffbebebeu};          // 190, 190, 190

// Colour ids of our own in CustomLookAndFeel's table, below JUCE's ranges.
enum ThemeColourIds
{
    controlFillColourId = 0x200001, // pill fill of Spinner and SpinToggleButton
    controlTextColourId = 0x200002, // pill text of Spinner and SpinToggleButton
    toggleColourId = 0x200003       // base colour of RoundToggleButton
};
