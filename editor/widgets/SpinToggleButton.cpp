/*
 * Paints the on/off switch in the same pill, inset and font sizing as Spinner. Hover brightens
 * both the fill and the text.
 */
#include "editor/widgets/SpinToggleButton.h"

#include "editor/Theme.h"

SpinToggleButton::SpinToggleButton() : juce::ToggleButton("-") {}

SpinToggleButton::~SpinToggleButton() = default;

void SpinToggleButton::mouseEnter(const juce::MouseEvent& e)
{
    isHovered = true;
    juce::Button::mouseEnter(e);
}

void SpinToggleButton::mouseExit(const juce::MouseEvent& e)
{
    isHovered = false;
    juce::Button::mouseExit(e);
}

void SpinToggleButton::paintButton(juce::Graphics& g, bool, bool)
{
    const int w = getWidth();
    const int h = getHeight();

    g.setColour(findColour(controlFillColourId).brighter(isHovered ? 0.2f : 0.0f));
    // The fill is inset by 1 on every side, with corner size 20.
    g.fillRoundedRectangle(1.0f, 1.0f, (float)(w - 2), (float)(h - 2), 20.0f);

    const auto textColour = findColour(controlTextColourId);
    g.setColour(isHovered ? textColour.brighter(0.3f) : textColour);
    // The font follows the height: a 24-high button gets size 16.
    g.setFont(openSansRegular((float)((h / 24.0) * 16.0)));
    g.drawText(getToggleState() ? onText : offText, 2, 0, w, h, juce::Justification::centred, true);
}
