#pragma once

#include "editor/EmbeddedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A line of text that acts as a link: pointing hand and brighter text on hover.
class LabelButton : public juce::Button
{
public:
    LabelButton();
    ~LabelButton() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;

    bool isHovered = false;

private:
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LabelButton)
};
