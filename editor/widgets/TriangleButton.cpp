/*
 * Draws each preset arrow as one filled triangle spanning the whole button, with its tip at the
 * vertical middle.
 */
#include "editor/widgets/TriangleButton.h"

TriangleButton::TriangleButton() : juce::Button("") {}

TriangleButton::~TriangleButton() = default;

void TriangleButton::paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    // Integer division sets the tip: a height of 15 puts it at 7.
    const auto m = (float)(getHeight() / 2);

    // The arrow is more opaque when highlighted, 0.7 against 0.5.
    g.setColour(findColour(juce::Label::textColourId).withAlpha(shouldDrawButtonAsHighlighted ? 0.7f : 0.5f));

    juce::Path triangle;
    if (pointsLeft)
        triangle.addTriangle(w, 0.0f, 0.0f, m, w, h);
    else
        triangle.addTriangle(0.0f, 0.0f, w, m, 0.0f, h);
    g.fillPath(triangle);
}
