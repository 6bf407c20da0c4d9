#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rotary knob: a 270-degree value arc over the remaining track, an inner ring
// and a pointer, drawn in the square of the component's width at its top-left.
// Interaction is the slider's own (vertical drag, wheel, double-click reset).
class RotaryKnobVx : public juce::Slider
{
public:
    RotaryKnobVx();
    ~RotaryKnobVx() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    bool isHovered = false;
    double strokeThickness = 2.5; // arcs, ring and pointer

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RotaryKnobVx)
};
