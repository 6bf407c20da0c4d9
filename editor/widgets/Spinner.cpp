/*
 * Provides the functions that turn a spinner's normalised value into its label. It also paints the
 * Spinner pill, using whichever text function is installed.
 */
#include "editor/widgets/Spinner.h"

#include "editor/Theme.h"
#include "processor/Parameters.h"

namespace
{
// The step index of a value: the single-precision value times the scale,
// computed in double and truncated toward zero.
int stepOf(double value, double scale)
{
    // Narrowing to float first matches the single-precision value a parameter holds.
    return (int)((double)(float)value * scale);
}
} // namespace

juce::String defaultValueText(double value)
{
    return juce::String(value);
}

juce::String stagesValueText(double value)
{
    // 0 gives 1 and 1 gives int(12.999) = 12. At 0.5 the product is 5.9995 + 1, which truncates to
    // 6.
    return juce::String((int)((double)(float)value * 11.999 + 1.0)).toUpperCase();
}

juce::String shimmerValueText(double value)
{
    // jlimit keeps the index within the six names. 1.0 gives 5.999, so 5; 0.5 gives 2.9995, so 2.
    return juce::String(shimmerModeNames[juce::jlimit(0, 5, stepOf(value, 5.999))]).toUpperCase();
}

juce::String saturateValueText(double value)
{
    // 1.0 gives 2.999, so 2; 0.5 gives 1.4995, so 1.
    return juce::String(saturateModeNames[juce::jlimit(0, 2, stepOf(value, 2.999))]).toUpperCase();
}

Spinner::Spinner()
{
    setTextBoxStyle(juce::Slider::NoTextBox, false, 70, 25);
    setSliderStyle(juce::Slider::RotaryVerticalDrag);
    setRange(0.0, 1.0, 0.0);
}

Spinner::~Spinner() = default;

void Spinner::mouseEnter(const juce::MouseEvent& e)
{
    isHovered = true;
    juce::Slider::mouseEnter(e);
}

void Spinner::mouseExit(const juce::MouseEvent& e)
{
    isHovered = false;
    juce::Slider::mouseExit(e);
}

void Spinner::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    // The text functions expect 0 to 1, so the value is normalised here whatever range the slider
    // has.
    const double v = (getValue() - getMinimum()) / (getMaximum() - getMinimum());

    g.setColour(findColour(controlFillColourId).brighter(isHovered ? 0.2f : 0.0f));
    g.fillRoundedRectangle(1.0f, 1.0f, (float)(w - 2), (float)(h - 2), 20.0f);

    const auto textColour = findColour(controlTextColourId);
    g.setColour(isHovered ? textColour.brighter(0.3f) : textColour);
    g.setFont(openSansRegular((float)(h / 24.0 * 16.0)));

    // The box starts two units in but keeps the full width, like SpinToggleButton.
    g.drawText(textFunction ? textFunction(v) : juce::String(), 2, 0, w, h, juce::Justification::centred,
               true);
}
