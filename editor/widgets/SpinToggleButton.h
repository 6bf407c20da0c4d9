/*
 * Declares the pill-shaped toggle. Its two texts are public and can be replaced before it paints,
 * and the font comes from an EmbeddedFonts instance shared through a SharedResourcePointer.
 */
#pragma once

#include "editor/EmbeddedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

// An on/off switch drawn as the spinners' pill, showing offText or onText.
class SpinToggleButton : public juce::ToggleButton
{
public:
    SpinToggleButton();
    ~SpinToggleButton() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;

    bool isHovered = false;
    // This is shown when the toggle state is off; onText is shown when it is on.
    juce::String offText{"Off"};
    juce::String onText{"On"};

private:
    // Holding this keeps the shared EmbeddedFonts alive for as long as the button exists.
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SpinToggleButton)
};
