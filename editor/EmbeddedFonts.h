#pragma once

#include <juce_graphics/juce_graphics.h>

// The Open Sans typefaces the editor draws with, made once from the embedded
// font files and shared. Hold one through juce::SharedResourcePointer: the
// typefaces live while any holder does and go with the last one, so they never
// outlive an editor's lifetime (nor JUCE's shutdown) the way a static would.
struct EmbeddedFonts
{
    EmbeddedFonts();

    juce::Typeface::Ptr light, regular;
};

// A font on the embedded typeface at the given height (in layout units).
juce::Font openSansRegular(float height);
juce::Font openSansLight(float height);
