/*
 * Paints the light panel with its optional outline, and provides paintTitle for subclasses that
 * draw a dialog heading.
 */
#include "editor/RoundedPanel.h"

#include "editor/EmbeddedFonts.h"
#include "editor/Theme.h"

RoundedPanel::RoundedPanel(juce::Colour outline, double thickness, double corner)
    : outlineColour(outline), outlineThickness(thickness), cornerSize(corner)
{
}

RoundedPanel::~RoundedPanel() = default;

void RoundedPanel::paint(juce::Graphics& g)
{
    // Inset by half the stroke so the whole outline stays inside the bounds.
    const double t = outlineThickness;
    const double w = getWidth();
    const double h = getHeight();
    // For example, with thickness 2 and width 100 the rectangle spans 1 to 99, and the stroke then
    // covers 0 to 100.
    const auto x = float(t / 2.0);
    const auto y = float(t / 2.0);
    const auto rw = float(w - t);
    const auto rh = float(h - t);

    // The fill is painted first so the outline lies over its edge.
    g.setColour(themeLightGrey);
    g.fillRoundedRectangle(x, y, rw, rh, float(cornerSize));

    if (t > 0.0)
    {
        g.setColour(outlineColour);
        g.drawRoundedRectangle(x, y, rw, rh, float(cornerSize), float(t));
    }
}

void RoundedPanel::paintTitle(juce::Graphics& g, const juce::String& title) const
{
    g.setColour(themeDeepTeal);
    g.setFont(openSansLight(24.0f));
    // The title box is inset 10 on each side and is 50 high.
    g.drawFittedText(title, 10, 10, getWidth() - 20, 50, juce::Justification::centredTop, 3, 0.0f);
}
