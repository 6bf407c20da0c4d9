/*
 * Draws the round on/off switch. Hover is tracked here, and under the mouse the base colour
 * darkens.
 */
#include "editor/widgets/RoundToggleButton.h"

#include "editor/Theme.h"

RoundToggleButton::RoundToggleButton() : juce::ToggleButton("") {}

RoundToggleButton::~RoundToggleButton() = default;

void RoundToggleButton::mouseEnter(const juce::MouseEvent& e)
{
    isHovered = true;
    // Passing the event on keeps the Button's own over and click handling.
    juce::Button::mouseEnter(e);
}

void RoundToggleButton::mouseExit(const juce::MouseEvent& e)
{
    isHovered = false;
    juce::Button::mouseExit(e);
}

void RoundToggleButton::paintButton(juce::Graphics& g, bool, bool)
{
    const bool on = getToggleState();
    const auto base = findColour(toggleColourId).darker(isHovered ? 0.2f : 0.0f);

    // Sizes follow the width alone, so a wide button draws ellipses.
    const double t = getWidth() / 15.0;
    const auto ring = getLocalBounds().toFloat().reduced((float)(t * 0.5 + 1.0));
    const auto disc = ring.reduced((float)(t * 1.5));

    g.setColour(base.withAlpha(on ? 0.9f : 0.5f));
    g.drawEllipse(ring, (float)t);

    g.setColour(base.withAlpha(on ? 0.6f : 0.3f));
    g.fillEllipse(disc);
}
