#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Helpers for tests that render editor components into images.
namespace looktest
{
// Paints the component (at its current size) into a transparent ARGB image.
juce::Image render(juce::Component& component);

// Writes the image to the artefacts folder in the build tree, for people.
void saveArtefact(const juce::Image& image, const juce::String& name);

// The image drawn over an opaque colour (for white-on-transparent renders).
juce::Image onBackdrop(const juce::Image& image, juce::Colour backdrop);

// Enlarges small renders so that a person can see the pixels.
juce::Image enlarged(const juce::Image& image, int factor);

// A mouse event at the component's centre, for calling enter/exit handlers.
juce::MouseEvent mouseEventFor(juce::Component& component);

// True when both colours agree within the tolerance on every channel
// (alpha included), printing both on failure.
::testing::AssertionResult coloursNear(juce::Colour actual, juce::Colour expected, int tolerance);

// The pixel containing the point (x, y) in component coordinates.
juce::Colour pixelAt(const juce::Image& image, double x, double y);

// Bounds of the pixels for which the predicate holds (empty when none).
juce::Rectangle<int> boundsWhere(const juce::Image& image, std::function<bool(juce::Colour)> predicate,
                                 juce::Rectangle<int> area = {});

// The alpha-weighted mean direction, in radians in JUCE's arc convention
// (0 at twelve o'clock, growing clockwise), of the pixels lying between two
// radii about a centre.
double meanAngle(const juce::Image& image, juce::Point<double> centre, double innerRadius,
                 double outerRadius);
} // namespace looktest
