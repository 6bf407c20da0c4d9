#pragma once

#include "editor/EmbeddedFonts.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// Texts the spinners show for a normalised value from 0 to 1. The stepped
// ones truncate the same single-precision products as the parameters' own
// texts, so a spinner and the hover read-out always agree on the step.
juce::String defaultValueText(double value);
juce::String stagesValueText(double value);   // "1" to "12"
juce::String shimmerValueText(double value);  // OFF, UP, DOWN, + UP, + DOWN, + U/D
juce::String saturateValueText(double value); // OFF, SOFT, HARD

// A stepped control: a rounded pill with a centred text made from the value
// by textFunction. Underneath it is an ordinary slider dragged up and down.
class Spinner : public juce::Slider
{
public:
    Spinner();
    ~Spinner() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    bool isHovered = false;
    std::function<juce::String(double)> textFunction = defaultValueText;

private:
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Spinner)
};
