#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A filled arrow filling the button, pointing right, or left with pointsLeft.
class TriangleButton : public juce::Button
{
public:
    TriangleButton();
    ~TriangleButton() override;

    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;

    bool pointsLeft = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TriangleButton)
};
