#pragma once

#include "editor/EmbeddedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's look: LookAndFeel_V4's dark scheme with our palette on the
// slider, popup-menu, text-button and text-editor colours, our own widget
// colour ids, Open Sans Regular as the default sans-serif typeface and a
// flat, outline-free text-button background.
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel();
    ~CustomLookAndFeel() override;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    // Keeps the shared typefaces alive for as long as an editor is open.
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomLookAndFeel)
};
