#include "editor/widgets/RotaryKnobVx.h"

RotaryKnobVx::RotaryKnobVx()
{
    setTextBoxStyle(juce::Slider::NoTextBox, false, 70, 25);
    setSliderStyle(juce::Slider::RotaryVerticalDrag);
    setRange(0.0, 1.0, 0.0);
}

RotaryKnobVx::~RotaryKnobVx() = default;

void RotaryKnobVx::mouseEnter(const juce::MouseEvent& e)
{
    isHovered = true;
    juce::Slider::mouseEnter(e);
}

void RotaryKnobVx::mouseExit(const juce::MouseEvent& e)
{
    isHovered = false;
    juce::Slider::mouseExit(e);
}

void RotaryKnobVx::paint(juce::Graphics& g)
{
    constexpr double pi = juce::MathConstants<double>::pi;

    const double v = (getValue() - getMinimum()) / (getMaximum() - getMinimum());
    const double t = strokeThickness;
    const double r = (double)(getWidth() / 2) - t / 2.0 - 1.0; // truncated half width
    const double ri = r - 3.5 * t;
    const double c = getWidth() / 2.0; // exact centre
    const double k = t / 300.0;        // keeps the pointer just inside the arc's ends
    const double a = (1.5 * v - 0.75) * pi;
    const juce::PathStrokeType stroke((float)t);

    const auto tint = [this](int colourId, float amount)
    {
        const auto colour = findColour(colourId);
        return isHovered ? colour.brighter(amount) : colour;
    };

    juce::Path path;

    // Remaining track, from the value to the end of the sweep.
    g.setColour(tint(juce::Slider::trackColourId, 0.1f));
    path.addArc((float)(c - r), (float)(c - r), (float)(2.0 * r), (float)(2.0 * r), (float)a,
                (float)(0.75 * pi), true);
    g.strokePath(path, stroke);
    path.clear();

    // Value arc, from the start of the sweep to the value.
    g.setColour(tint(juce::Slider::thumbColourId, 0.2f));
    path.addArc((float)(c - r), (float)(c - r), (float)(2.0 * r), (float)(2.0 * r), (float)(-0.75 * pi),
                (float)a, true);
    g.strokePath(path, stroke);
    path.clear();

    // Inner ring, and the pointer in the same colour.
    const auto ringColour = tint(juce::Slider::backgroundColourId, 0.2f);
    g.setColour(ringColour);
    path.addEllipse((float)(c - ri), (float)(c - ri), (float)(2.0 * ri), (float)(2.0 * ri));
    g.strokePath(path, stroke);
    path.clear();

    // The pointer lies at nine o'clock and is turned to the value.
    path.addLineSegment(juce::Line<float>((float)((c - ri) - t / 2.0 + t / 100.0), (float)c,
                                          (float)((c - ri) + 10.0), (float)c),
                        (float)t);
    path.applyTransform(juce::AffineTransform::rotation((float)(((1.5 - 2.0 * k) * v - (0.25 - k)) * pi),
                                                        (float)c, (float)c));
    g.fillPath(path);
}
