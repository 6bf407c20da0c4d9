#include "editor/widgets/LabelButton.h"

LabelButton::LabelButton() : juce::Button("") {}

LabelButton::~LabelButton() = default;

// Hover is tracked here rather than through the button's over state, so the
// cursor and the text brighten together; clicks still go through Button.
void LabelButton::mouseEnter(const juce::MouseEvent&)
{
    isHovered = true;
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    repaint();
}

void LabelButton::mouseExit(const juce::MouseEvent&)
{
    isHovered = false;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    repaint();
}

void LabelButton::paintButton(juce::Graphics& g, bool, bool)
{
    g.setFont(openSansLight(24.0f));
    g.setColour(findColour(juce::Label::textColourId).withAlpha(isHovered ? 0.9f : 0.7f));
    g.drawText(getButtonText(), 0, 0, getWidth(), getHeight(), juce::Justification::centred, true);
}
