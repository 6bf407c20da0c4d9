#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Light rounded rectangle with an optional outline drawn inside the bounds.
class RoundedPanel : public juce::Component
{
public:
    RoundedPanel(juce::Colour outlineColour = {}, double outlineThickness = 0.0, double cornerSize = 0.0);
    ~RoundedPanel() override;

    void paint(juce::Graphics& g) override;
    void resized() override {}

    juce::Colour outlineColour;
    double outlineThickness; // no outline unless above 0
    double cornerSize;

protected:
    // The dialogs' title: deep teal, Open Sans Light 24, centred at the top, up to three lines.
    void paintTitle(juce::Graphics& g, const juce::String& title) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RoundedPanel)
};
