#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An on/off switch drawn as a ring around a disc; on shows both more opaque.
class RoundToggleButton : public juce::ToggleButton
{
public:
    RoundToggleButton();
    ~RoundToggleButton() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;

    bool isHovered = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RoundToggleButton)
};
