/*
 * Sets up the editor's look-and-feel. The constructor writes the theme palette into the colour ids
 * of sliders, popup menus, text buttons and text editors, and into the project's own control and
 * toggle ids. It also makes the shared regular typeface the default sans-serif one.
 * drawButtonBackground replaces the stock text-button fill with a flat rounded rectangle whose
 * colour reflects keyboard focus, the enabled state, and whether the button is pressed or hovered.
 */
#include "editor/CustomLookAndFeel.h"

#include "editor/Theme.h"

CustomLookAndFeel::CustomLookAndFeel()
{
    setColour(juce::Slider::backgroundColourId, themeDarkSlate);
    setColour(juce::Slider::trackColourId, themePaleGrey);
    setColour(juce::Slider::thumbColourId, themeTeal);
    // fonts is a member, so it is constructed before this body runs, and its regular typeface
    // already exists here.
    setDefaultSansSerifTypeface(fonts->regular);
    setColour(controlFillColourId, themeTeal);
    setColour(controlTextColourId, themeTranslucentWhite);
    setColour(toggleColourId, themeTeal);
    setColour(juce::PopupMenu::backgroundColourId, themeLightGrey);
    setColour(juce::PopupMenu::textColourId, themeCharcoal);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, themeMidGrey);
    setColour(juce::TextButton::buttonColourId, themeDeepTeal);
    setColour(juce::TextButton::textColourOffId, themeOffWhite);
    setColour(juce::TextEditor::outlineColourId, themeDeepTeal);
    setColour(juce::TextEditor::focusedOutlineColourId, themeDeepTeal);
    setColour(juce::TextEditor::textColourId, themeCharcoal);
    setColour(juce::TextEditor::backgroundColourId, themeOffWhite);
}

CustomLookAndFeel::~CustomLookAndFeel() = default;

void CustomLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                             const juce::Colour& backgroundColour,
                                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Half a unit in from every edge so the fill lands on pixel centres; a
    // button a unit wide or less gets an empty rectangle, never a negative one.
    const auto bounds = button.getLocalBounds();
    // For a 100 by 25 button at the origin, the area is (0.5, 0.5, 99, 24).
    const juce::Rectangle<float> area((float)bounds.getX() + 0.5f, (float)bounds.getY() + 0.5f,
                                      (float)juce::jmax(bounds.getWidth() - 1, 0),
                                      (float)juce::jmax(bounds.getHeight() - 1, 0));

    // Focus raises saturation by 1.3; otherwise it is toned down to 0.9. A disabled button is
    // drawn at half its alpha on top of that.
    auto colour = backgroundColour.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
                      .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);

    // Pressed takes priority over hovered: a pressed button moves 0.2 toward a contrasting shade,
    // a hovered one only 0.05.
    if (shouldDrawButtonAsDown)
        colour = colour.contrasting(0.2f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.contrasting(0.05f);

    g.setColour(colour);
    // Only the fill is drawn, with a corner radius of 2.
    g.fillRoundedRectangle(area, 2.0f);
}
