#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Translucent triangle in the window's bottom-right corner; the editor listens to
// its mouse events and turns a drag on it into a resize.
class CornerHandleVx : public juce::Component
{
public:
    CornerHandleVx();
    ~CornerHandleVx() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Colour handleColour = juce::Colour::fromHSL(1.0f, 1.0f, 1.0f, 0.25f);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CornerHandleVx)
};
