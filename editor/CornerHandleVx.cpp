/*
 * Draws a 30 by 30 handle as the lower-right half of its bounds in handleColour, repainting on
 * every mouse move and resize.
 */
#include "editor/CornerHandleVx.h"

CornerHandleVx::CornerHandleVx()
{
    setSize(30, 30);
}

CornerHandleVx::~CornerHandleVx() = default;

void CornerHandleVx::mouseMove(const juce::MouseEvent& e)
{
    juce::Component::mouseMove(e);
    repaint();
}

void CornerHandleVx::paint(juce::Graphics& g)
{
    const auto w = float(getWidth());
    const auto h = float(getHeight());

    juce::Path triangle;
    triangle.startNewSubPath(0.0f, h);
    triangle.lineTo(w, 0.0f);
    triangle.lineTo(w, h);
    triangle.closeSubPath();

    g.setColour(handleColour);
    g.fillPath(triangle);
}

void CornerHandleVx::resized()
{
    repaint();
}
