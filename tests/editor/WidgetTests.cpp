/*
 * Checks the editor's custom widgets by rendering them under CustomLookAndFeel and probing single
 * pixels, bounding boxes or whole images of the result. Each fixture attaches the look-and-feel
 * when it is built and detaches it when it goes. Each test then sets a size and a value or state,
 * renders through looktest::render and compares pixels with theme colours within small tolerances,
 * saving enlarged images as artefacts. The pill helpers find where a spinner's text landed by
 * thresholding brightness and compare that with a reference drawing of the same word. The hover
 * test drives mouseEnter and mouseExit on five widgets and requires leaving to restore the first
 * rendering exactly.
 */
#include "LookTestSupport.h"

#include "editor/CustomLookAndFeel.h"
#include "editor/EmbeddedFonts.h"
#include "editor/Theme.h"
#include "editor/widgets/LabelButton.h"
#include "editor/widgets/RotaryKnobVx.h"
#include "editor/widgets/RoundToggleButton.h"
#include "editor/widgets/SpinToggleButton.h"
#include "editor/widgets/Spinner.h"
#include "editor/widgets/TriangleButton.h"

using looktest::coloursNear;
using looktest::pixelAt;

namespace
{
// Kept in double so the probe angles and the sin and cos in onCircle stay in double precision
// until a pixel is picked.
constexpr double pi = juce::MathConstants<double>::pi;

// The colour of a drawn pixel, ignoring how much of it the shape covers.
::testing::AssertionResult drawnIn(juce::Colour pixel, juce::Colour expected, int minimumAlpha = 128)
{
    // Below minimumAlpha (by default 128, about half covered) the check fails as "not drawn"
    // rather than as a colour mismatch, so a probe that misses the shape is reported as such.
    if (pixel.getAlpha() < minimumAlpha)
        return ::testing::AssertionFailure() << "pixel " << pixel.toDisplayString(true) << " is not drawn";
    // The expected colour takes the pixel's own alpha, so only the colour channels decide the
    // match, within 3; a pixel at alpha 180 is compared with expected.withAlpha(180).
    return coloursNear(pixel, expected.withAlpha(pixel.getAlpha()), 3);
}

// A widget under the editor's look-and-feel.
template <typename Widget> class UnderLookAndFeel : public ::testing::Test
{
protected:
    UnderLookAndFeel() { widget.setLookAndFeel(&lookAndFeel); }
    ~UnderLookAndFeel() override { widget.setLookAndFeel(nullptr); }

    // Declared before the widget, so it is built first and destroyed after it; the destructor also
    // clears the widget's pointer to it before either member goes.
    CustomLookAndFeel lookAndFeel;
    Widget widget;
};

//==============================================================================
// RotaryKnobVx at the editor's size, 95 x 85: arc radius 44.75 and ring radius
// 36 about (47.5, 47.5), sweep from -0.75 pi to 0.75 pi.
class Knob : public UnderLookAndFeel<RotaryKnobVx>
{
protected:
    static constexpr double centre = 47.5, arcRadius = 44.75, ringRadius = 36.0;
    // The pointer stops this far inside each end of the 1.5 pi sweep, so at value 0 it points at
    // -0.75 pi plus this inset rather than at the arc's end.
    static constexpr double pointerInset = 2.5 / 300.0 * pi; // 1.5 degrees

    Knob() { widget.setSize(95, 85); }

    juce::Image renderAt(double value)
    {
        // No notification, so no listener runs; only the drawn value changes between renders.
        widget.setValue(value, juce::dontSendNotification);
        return looktest::render(widget);
    }

    static juce::Colour onCircle(const juce::Image& image, double radius, double angle)
    {
        // Angles run clockwise from twelve o'clock: x uses sin and y subtracts cos because screen
        // y grows downwards. Angle 0.5 pi at radius 36 gives (83.5, 47.5), three o'clock on the
        // ring.
        return pixelAt(image, centre + radius * std::sin(angle), centre - radius * std::cos(angle));
    }
};

TEST_F(Knob, StartsAsASliderWithoutTextBox)
{
    // The knob is a normalised, continuous (interval 0) vertical-drag slider with no text box, not
    // hovered, and stroked 2.5 wide.
    EXPECT_EQ(widget.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ(widget.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ(widget.getMinimum(), 0.0);
    EXPECT_EQ(widget.getMaximum(), 1.0);
    EXPECT_EQ(widget.getInterval(), 0.0);
    EXPECT_FALSE(widget.isHovered);
    EXPECT_EQ(widget.strokeThickness, 2.5);
}

TEST_F(Knob, ValueArcAndTrackSplitTheSweepAtTheValue)
{
    struct Probe
    {
        double value, angle;
        bool onValueArc;
    };
    // Value v reaches the angle -0.75 pi + v * 1.5 pi: 0.25 gives -0.375 pi, so -0.4 pi lies on
    // the teal value arc and -0.3 pi on the pale grey track.
    const Probe probes[] = {
        {0.0, -0.74 * pi, false}, {0.0, -0.7 * pi, false}, {0.0, 0.0, false},      {0.0, 0.7 * pi, false},
        {1.0, -0.7 * pi, true},   {1.0, 0.0, true},        {1.0, 0.74 * pi, true}, {0.5, -0.7 * pi, true},
        {0.5, -0.05 * pi, true},  {0.5, 0.05 * pi, false}, {0.5, 0.7 * pi, false}, {0.25, -0.4 * pi, true},
        {0.25, -0.3 * pi, false},
    };

    for (const auto& probe : probes)
    {
        const auto image = renderAt(probe.value);
        EXPECT_TRUE(
            drawnIn(onCircle(image, arcRadius, probe.angle), probe.onValueArc ? themeTeal : themePaleGrey))
            << "value " << probe.value << ", angle " << probe.angle / pi << " pi";
    }

    // Enlarged four times and saved for inspection; nothing is asserted on these images.
    looktest::saveArtefact(looktest::enlarged(renderAt(0.0), 4), "knob-value-0");
    looktest::saveArtefact(looktest::enlarged(renderAt(0.5), 4), "knob-value-0.5");
    looktest::saveArtefact(looktest::enlarged(renderAt(1.0), 4), "knob-value-1");
}

TEST_F(Knob, SweepCoversExactlyTwoHundredSeventyDegrees)
{
    for (const double value : {0.0, 0.5, 1.0})
    {
        const auto image = renderAt(value);
        for (const double side : {-1.0, 1.0})
        {
            // 0.73 pi lies inside the 0.75 pi ends and 0.78 pi beyond them, at every value, so
            // track and value arc together cover the same 270 degrees.
            EXPECT_GE(onCircle(image, arcRadius, side * 0.73 * pi).getAlpha(), 200) << value;
            EXPECT_EQ(onCircle(image, arcRadius, side * 0.78 * pi).getAlpha(), 0) << value;
        }
    }
}

TEST_F(Knob, InnerRingInTheBackgroundColour)
{
    const auto image = renderAt(0.3);
    // The angle pi is at six o'clock, outside the sweep, so the ring is drawn as a whole circle
    // regardless of the value.
    for (const double angle : {0.0, 0.5 * pi, pi, -0.25 * pi})
        EXPECT_TRUE(drawnIn(onCircle(image, ringRadius, angle), themeDarkSlate, 200)) << angle / pi << " pi";

    // Between the ring and the arc nothing is drawn.
    EXPECT_EQ(onCircle(image, 40.5, 0.6 * pi).getAlpha(), 0);
}

TEST_F(Knob, PointerStopsJustInsideTheEndsOfTheArc)
{
    struct Case
    {
        double value, angle;
    };
    // The pointer maps the value linearly onto the sweep shortened by the inset at both ends. For
    // 0.25 that is 0.25 * (1.5 pi - pi / 60) - (0.75 pi - pi / 120), about -0.371 pi; for 0.5 it
    // is exactly 0.
    const Case cases[] = {
        {0.0, -0.75 * pi + pointerInset},
        {0.5, 0.0},
        {1.0, 0.75 * pi - pointerInset},
        {0.25, 0.25 * (1.5 * pi - 2.0 * pointerInset) - (0.75 * pi - pointerInset)},
    };

    for (const auto& c : cases)
    {
        const auto image = renderAt(c.value);

        // Between the pointer's inner end (radius 26) and the ring only the pointer is drawn.
        EXPECT_NEAR(looktest::meanAngle(image, {centre, centre}, 27.0, 33.5), c.angle, 0.006) << c.value;
        // Radius 30 is inside the band averaged above. An empty pixel 0.2 pi to the side shows the
        // pointer is a narrow line, and an empty pixel at radius 24 shows where it ends.
        EXPECT_TRUE(drawnIn(onCircle(image, 30.0, c.angle), themeDarkSlate, 200)) << c.value;
        EXPECT_EQ(onCircle(image, 30.0, c.angle + 0.2 * pi).getAlpha(), 0) << c.value;
        EXPECT_EQ(onCircle(image, 24.0, c.angle).getAlpha(), 0) << "pointer runs to radius 26 only";
    }
}

TEST_F(Knob, OddWidthUsesTruncatedHalfForRadiusAndExactHalfForCentre)
{
    // r = 47 - 1.25 - 1 = 44.75 about 47.5: the outer edge of the arc is at
    // x 1.5 and 93.5, so the pixels at x 1 and 93 are half covered.
    const auto image = renderAt(1.0);
    // A tolerance of 25 allows for anti-aliasing; columns 0 and 94, checked next, must stay
    // untouched.
    EXPECT_NEAR(image.getPixelAt(1, 47).getAlpha(), 128, 25);
    EXPECT_NEAR(image.getPixelAt(93, 47).getAlpha(), 128, 25);
    EXPECT_EQ(image.getPixelAt(0, 47).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(94, 47).getAlpha(), 0);
}

TEST_F(Knob, DrawingIgnoresHeightAndFitsIn85)
{
    const auto short85 = renderAt(0.6);
    widget.setSize(95, 95);
    // The same value at 95 x 95: if the geometry depends only on the width, the first 85 rows
    // match exactly and the extra rows stay transparent.
    const auto square = renderAt(0.6);

    for (int y = 0; y < 95; ++y)
        for (int x = 0; x < 95; ++x)
        {
            const auto expected = y < 85 ? short85.getPixelAt(x, y) : juce::Colours::transparentBlack;
            ASSERT_EQ(square.getPixelAt(x, y).getARGB(), expected.getARGB()) << x << ", " << y;
        }

    // The bottom of the ring (84.75) is the lowest thing drawn.
    EXPECT_GT(short85.getPixelAt(47, 84).getAlpha(), 0);
}

//==============================================================================
// The pill that Spinner and SpinToggleButton share, at 135 x 45: the rounded
// rectangle (1, 1, 133, 43) with corner 20 and a text in Open Sans Regular 30,
// centred in the box (2, 0, 135, 45).

// Bounds of the text a pill shows: the pixels that the translucent white text
// covers by more than 200 / 255, judged by how far they are from the fill
// towards white.
juce::Rectangle<int> textInk(const juce::Image& image, juce::Colour fill)
{
    const float fillBrightness = fill.getBrightness();
    // The text is white at alpha 0.9, so a pixel it covers by 200 / 255 moves 0.9 * 200 / 255 of
    // the way from the fill's brightness to 1. For a fill brightness of 0.5 the threshold is about
    // 0.853, less 0.02 of slack below.
    const float threshold = fillBrightness + 0.9f * (200.0f / 255.0f) * (1.0f - fillBrightness);
    return looktest::boundsWhere(image, [threshold](juce::Colour c)
                                 { return c.getAlpha() > 200 && c.getBrightness() > threshold - 0.02f; });
}

// Where the text would be in Open Sans Regular 30 centred in (2, 0, 135, 45).
juce::Rectangle<int> expectedTextInk(const juce::String& text)
{
    // A transparent image with opaque white text, so coverage alone picks the ink; same box, font
    // and justification as the pill's text.
    juce::Image image(juce::Image::ARGB, 135, 45, true);
    juce::Graphics g(image);
    g.setColour(juce::Colours::white);
    g.setFont(openSansRegular(30.0f));
    g.drawText(text, 2, 0, 135, 45, juce::Justification::centred, true);
    return looktest::boundsWhere(image, [](juce::Colour c) { return c.getAlpha() > 200; });
}

void expectPill(const juce::Image& image, juce::Colour fill)
{
    // Rectangle edges at x 1 and 134, y 1 and 44.
    EXPECT_EQ(image.getPixelAt(0, 22).getAlpha(), 0);
    // The rectangle starts at x 1 and is 133 wide, so column 134 lies just outside it while 133 is
    // filled; the y checks follow from y 1 and height 43 the same way.
    EXPECT_EQ(image.getPixelAt(134, 22).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(67, 0).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(67, 44).getAlpha(), 0);
    EXPECT_TRUE(coloursNear(image.getPixelAt(1, 22), fill, 2));
    EXPECT_TRUE(coloursNear(image.getPixelAt(133, 22), fill, 2));
    EXPECT_TRUE(coloursNear(image.getPixelAt(67, 1), fill, 2));
    EXPECT_TRUE(coloursNear(image.getPixelAt(67, 43), fill, 2));
    EXPECT_TRUE(coloursNear(image.getPixelAt(8, 22), fill, 2));

    // Corners of radius 20: empty at the corner, filled on the arc's inside.
    EXPECT_EQ(image.getPixelAt(3, 3).getAlpha(), 0);
    // The corner arc's centre is at (21, 21): pixel (3, 3) is about 24.7 from it, outside radius
    // 20, and (10, 10) about 14.8, inside.
    EXPECT_EQ(image.getPixelAt(131, 41).getAlpha(), 0);
    EXPECT_TRUE(coloursNear(image.getPixelAt(10, 10), fill, 2));
}

void expectText(const juce::Image& image, juce::Colour fill, const juce::String& text)
{
    const auto ink = textInk(image, fill);
    const auto expected = expectedTextInk(text);
    // An empty reference would make the edge comparisons meaningless, so a word drawing no ink
    // stops the test.
    ASSERT_FALSE(expected.isEmpty());
    // Each edge of the found ink may differ from the reference by at most one pixel.
    EXPECT_LE(std::abs(ink.getX() - expected.getX()), 1) << text << ": " << ink.toString();
    EXPECT_LE(std::abs(ink.getRight() - expected.getRight()), 1) << text << ": " << ink.toString();
    EXPECT_LE(std::abs(ink.getY() - expected.getY()), 1) << text << ": " << ink.toString();
    EXPECT_LE(std::abs(ink.getBottom() - expected.getBottom()), 1) << text << ": " << ink.toString();
}

class SpinnerTest : public UnderLookAndFeel<Spinner>
{
protected:
    SpinnerTest() { widget.setSize(135, 45); }

    juce::Image renderAt(double value)
    {
        widget.setValue(value, juce::dontSendNotification);
        return looktest::render(widget);
    }
};

TEST_F(SpinnerTest, StartsAsASliderShowingTheValue)
{
    EXPECT_EQ(widget.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ(widget.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ(widget.getMinimum(), 0.0);
    EXPECT_EQ(widget.getMaximum(), 1.0);
    // Without a text function set the spinner shows the bare number, as defaultValueText does.
    EXPECT_EQ(widget.textFunction(0.25), "0.25");

    const auto image = renderAt(0.25);
    expectPill(image, themeTeal);
    expectText(image, themeTeal, "0.25");
}

TEST_F(SpinnerTest, ShowsTheTextFunctionsWordsCentredTwoUnitsRight)
{
    struct Case
    {
        std::function<juce::String(double)> function;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {stagesValueText, 0.0, "1"},      {stagesValueText, 1.0, "12"},     {shimmerValueText, 0.0, "OFF"},
        {shimmerValueText, 1.0, "+ U/D"}, {saturateValueText, 0.5, "SOFT"}, {saturateValueText, 1.0, "HARD"},
    };

    for (const auto& c : cases)
    {
        // The free functions are wrapped in std::function, the type of textFunction, so the same
        // widget is reused for every case.
        widget.textFunction = c.function;
        const auto image = renderAt(c.value);
        expectPill(image, themeTeal);
        expectText(image, themeTeal, c.text);
        // replaceCharacters maps space, plus and slash to '_', 'p' and 'u', so "+ U/D" is saved as
        // "spinner-p_UuD".
        looktest::saveArtefact(looktest::enlarged(image, 3),
                               "spinner-" + juce::String(c.text).replaceCharacters(" +/", "_pu"));
    }

    // The box (2, 0, 135, 45) puts a symmetric word's centre at 69.5.
    widget.textFunction = saturateValueText;
    // The box's centre is 2 + 135 / 2 = 69.5; HARD is used because its ink is close to symmetric
    // about the word's centre.
    const auto ink = textInk(renderAt(1.0), themeTeal); // HARD
    EXPECT_NEAR((ink.getX() + ink.getRight()) / 2.0, 69.5, 1.5);
}

TEST_F(SpinnerTest, TextIsTranslucentWhiteAt30UnitsHigh)
{
    widget.textFunction = saturateValueText;
    const auto image = renderAt(1.0); // HARD: capitals only

    // Cap height of Open Sans (1462 of 2048 units per em) at a font height of
    // 30, whose em is 30 * 2048 / (2189 + 600).
    const double capHeight = 30.0 * 1462.0 / (2189.0 + 600.0);
    EXPECT_NEAR(textInk(image, themeTeal).getHeight(), capHeight, 1.5);

    // Fully covered text pixels: white at alpha 0.9 over the teal pill.
    const auto expected = themeTeal.overlaidWith(themeTranslucentWhite);
    const auto ink = textInk(image, themeTeal);
    bool found = false;
    // The loop conditions stop at the first pixel matching the fully covered colour; one such
    // pixel is enough.
    for (int y = ink.getY(); y < ink.getBottom() && !found; ++y)
        for (int x = ink.getX(); x < ink.getRight() && !found; ++x)
            found = coloursNear(image.getPixelAt(x, y), expected, 3);
    EXPECT_TRUE(found) << "no text pixel in " << expected.toDisplayString(true);
}

//==============================================================================
class SpinToggle : public UnderLookAndFeel<SpinToggleButton>
{
protected:
    SpinToggle() { widget.setSize(135, 45); }
};

TEST_F(SpinToggle, ShowsTheStateWordAsStored)
{
    // The button text is "-", yet the drawn words are "Off" and "On" by default; setting offText
    // and onText replaces them exactly as stored, with no change of case.
    EXPECT_EQ(widget.getButtonText(), "-");
    EXPECT_TRUE(widget.getClickingTogglesState());

    expectText(looktest::render(widget), themeTeal, "Off");
    widget.setToggleState(true, juce::dontSendNotification);
    expectText(looktest::render(widget), themeTeal, "On");

    widget.offText = "OFF";
    widget.onText = "ON";
    const auto on = looktest::render(widget);
    expectPill(on, themeTeal);
    expectText(on, themeTeal, "ON");
    looktest::saveArtefact(looktest::enlarged(on, 3), "spin-toggle-on");

    widget.setToggleState(false, juce::dontSendNotification);
    const auto off = looktest::render(widget);
    expectPill(off, themeTeal);
    expectText(off, themeTeal, "OFF");
    looktest::saveArtefact(looktest::enlarged(off, 3), "spin-toggle-off");
}

//==============================================================================
class RoundToggle : public UnderLookAndFeel<RoundToggleButton>
{
};

struct RoundToggleGeometry
{
    int width, height;
    // For each size: two points on the stroked ring, two inside the disc, two in the gap between
    // them, and one in row 0 outside everything.
    juce::Point<int> ring[2], disc[2], gap[2], outside;
};

TEST_F(RoundToggle, RingAndDiscFromTheWidth)
{
    EXPECT_TRUE(widget.getClickingTogglesState());

    // 90 x 90: t 6, ring (4, 4, 82, 82) stroked 6 wide (band 1..7 from each
    // edge), disc (13, 13, 64, 64). 120 x 60: t 8, ring (5, 5, 110, 50)
    // (band 1..9), disc (17, 17, 86, 26).
    const RoundToggleGeometry sizes[] = {
        {90, 90, {{45, 4}, {86, 45}}, {{45, 45}, {16, 45}}, {{45, 10}, {80, 45}}, {45, 0}},
        {120, 60, {{60, 5}, {114, 30}}, {{60, 30}, {100, 30}}, {{60, 12}, {108, 30}}, {60, 0}},
    };

    struct State
    {
        bool on, hovered;
        float ringAlpha, discAlpha;
    };
    // Being on raises the ring from alpha 0.5 to 0.9 and the disc from 0.3 to 0.6; hovering leaves
    // the alphas and darkens the base teal by 0.2.
    const State states[] = {{false, false, 0.5f, 0.3f},
                            {true, false, 0.9f, 0.6f},
                            {false, true, 0.5f, 0.3f},
                            {true, true, 0.9f, 0.6f}};

    for (const auto& size : sizes)
    {
        widget.setSize(size.width, size.height);
        for (const auto& state : states)
        {
            widget.setToggleState(state.on, juce::dontSendNotification);
            // The flag is set directly, so this checks only how drawing uses it; the mouse events
            // that set it are tested in WidgetHover.
            widget.isHovered = state.hovered;
            const auto base = state.hovered ? themeTeal.darker(0.2f) : themeTeal;
            const auto image = looktest::render(widget);
            const auto where = juce::String(size.width) + "x" + juce::String(size.height) +
                               (state.on ? " on" : " off") + (state.hovered ? " hovered" : "");

            for (const auto& p : size.ring)
                EXPECT_TRUE(coloursNear(image.getPixelAt(p.x, p.y), base.withAlpha(state.ringAlpha), 3))
                    << where << " ring " << p.toString();
            for (const auto& p : size.disc)
                EXPECT_TRUE(coloursNear(image.getPixelAt(p.x, p.y), base.withAlpha(state.discAlpha), 3))
                    << where << " disc " << p.toString();
            for (const auto& p : size.gap)
                EXPECT_EQ(image.getPixelAt(p.x, p.y).getAlpha(), 0) << where << " gap " << p.toString();
            EXPECT_EQ(image.getPixelAt(size.outside.x, size.outside.y).getAlpha(), 0) << where;

            looktest::saveArtefact(looktest::enlarged(image, 3),
                                   "round-toggle-" + where.replaceCharacter(' ', '-'));
        }
    }
}

//==============================================================================
class Triangle : public UnderLookAndFeel<TriangleButton>
{
protected:
    Triangle() { widget.setSize(18, 20); }
};

TEST_F(Triangle, PointsLeftOrRightInLabelWhite)
{
    struct Case
    {
        bool pointsLeft;
        juce::Point<int> inside[3], outside[3];
    };
    const Case cases[] = {
        // (18, 0), (0, 10), (18, 20)
        {true, {{15, 10}, {17, 2}, {4, 10}}, {{2, 2}, {2, 17}, {8, 0}}},
        // (0, 0), (18, 10), (0, 20)
        {false, {{2, 10}, {0, 2}, {13, 10}}, {{15, 2}, {15, 17}, {9, 0}}},
    };

    for (const auto& c : cases)
    {
        widget.pointsLeft = c.pointsLeft;
        for (const auto state :
             {juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown})
        {
            widget.setState(state);
            // Normal draws the triangle white at alpha 0.5; both over and down draw it at 0.7.
            const float alpha = state == juce::Button::buttonNormal ? 0.5f : 0.7f;
            const auto image = looktest::render(widget);
            for (const auto& p : c.inside)
                EXPECT_TRUE(coloursNear(image.getPixelAt(p.x, p.y), juce::Colours::white.withAlpha(alpha), 3))
                    << (c.pointsLeft ? "left " : "right ") << p.toString() << " state " << (int)state;
            for (const auto& p : c.outside)
                EXPECT_EQ(image.getPixelAt(p.x, p.y).getAlpha(), 0) << p.toString();

            // Down looks the same as over, so only normal and over are saved, on the deep teal
            // backdrop the editor draws them on.
            if (state != juce::Button::buttonDown)
                looktest::saveArtefact(looktest::enlarged(looktest::onBackdrop(image, themeDeepTeal), 8),
                                       juce::String("triangle-") + (c.pointsLeft ? "left" : "right") +
                                           (state == juce::Button::buttonOver ? "-highlighted" : ""));
        }
    }
}

TEST_F(Triangle, MiddleVertexAtTruncatedHalfHeight)
{
    // At a height of 21 the point sits at y 10, not 10.5: rows 9 and 10 are
    // mirror images about it, rows 0 and 20 are not.
    widget.setSize(18, 21);
    const auto image = looktest::render(widget);
    const auto rowAlpha = [&image](int y)
    {
        int sum = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            sum += image.getPixelAt(x, y).getAlpha();
        return sum;
    };
    // Rows 9 and 10 may differ by 2% of row 10's total; rows 0 and 20 must differ by more, which
    // fails if the point sits at 10.5.
    EXPECT_NEAR(rowAlpha(9), rowAlpha(10), rowAlpha(10) / 50);
    EXPECT_GT(std::abs(rowAlpha(0) - rowAlpha(20)), rowAlpha(20) / 50);
}

//==============================================================================
class Link : public UnderLookAndFeel<LabelButton>
{
protected:
    Link()
    {
        widget.setButtonText("www.example.com");
        widget.setSize(300, 40);
    }
};

TEST_F(Link, TextIsWhiteLightAndCentred)
{
    const auto plain = looktest::render(widget);
    looktest::saveArtefact(looktest::onBackdrop(plain, themeDeepTeal), "label-button");

    const auto ink = looktest::boundsWhere(plain, [](juce::Colour c) { return c.getAlpha() > 0; });
    // Centred in 300 x 40 means an ink centre near (150, 20); the looser vertical tolerance allows
    // for the font's ascent and descent.
    EXPECT_NEAR(ink.getCentreX(), 150, 2);
    EXPECT_NEAR(ink.getCentreY(), 20, 3);
    // Not hovered, the link shows the normal cursor; the pointing hand appears only under the
    // pointer.
    EXPECT_TRUE(widget.getMouseCursor() == juce::MouseCursor(juce::MouseCursor::NormalCursor));
}

TEST_F(Link, FontStaysTwentyFourHighAtEverySize)
{
    const auto inkHeight = [this](int height)
    {
        widget.setSize(300, height);
        return looktest::boundsWhere(looktest::render(widget),
                                     [](juce::Colour c) { return c.getAlpha() > 0; })
            .getHeight();
    };
    const int at40 = inkHeight(40);
    // The same ink height at heights 40, 80 and 200 shows the font does not scale with the
    // button's height.
    EXPECT_EQ(inkHeight(80), at40);
    EXPECT_EQ(inkHeight(200), at40);
}
TEST_F(Link, TextTooWideEndsInAnEllipsis)
{
    widget.setButtonText("www.example.com/quillmere/about");
    widget.setSize(150, 40);
    const auto image = looktest::render(widget);
    looktest::saveArtefact(looktest::onBackdrop(image, themeDeepTeal), "label-button-ellipsis");

    // Alpha above 60 ignores faint anti-aliasing, so the bounds hold only clearly drawn ink.
    const auto drawn = [](juce::Colour c) { return c.getAlpha() > 60; };
    const auto ink = looktest::boundsWhere(image, drawn);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LT(ink.getRight(), 150);

    // The last thing drawn is a dot on the baseline: low, unlike the letters.
    const auto tail = looktest::boundsWhere(image, drawn, {ink.getRight() - 3, 0, 3, 40});
    EXPECT_LE(tail.getHeight(), 4);
    EXPECT_GE(tail.getY(), ink.getY() + 10);
}
//==============================================================================
// Under the pointer every widget changes its look, and leaving draws exactly what
// was drawn before. A probe is a pixel with its colour off and under the pointer;
// the link shows it in how opaque its text is (0.7, hovered 0.9) and in the cursor.
struct HoverProbe
{
    // A probe is sampled at a fractional position; minimumAlpha sets how covered its pixel must be
    // before the colour counts.
    juce::Point<double> at;
    juce::Colour plain, hovered;
    int minimumAlpha;
};

struct HoverCase
{
    const char* name;
    juce::Component& widget;
    // Refers to the widget's own flag, so after each mouse event the loop reads its live value.
    const bool& isHovered;
    std::vector<HoverProbe> probes;
    // The link's probes list is empty; the ratio 0.9 / 0.7, about 1.29, tests its text's opacity
    // instead.
    double inkRatio; // total alpha hovered / plain; 0 where the probes tell
    bool showsHand;
};

double totalAlpha(const juce::Image& image)
{
    double sum = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += image.getPixelAt(x, y).getFloatAlpha();
    return sum;
}

bool sameImage(const juce::Image& a, const juce::Image& b)
{
    // Images of different size never count as the same; otherwise every pixel must match exactly,
    // with no tolerance.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

TEST(WidgetHover, EachWidgetChangesUnderThePointerAndBackWhenItLeaves)
{
    // Declared first, so it is destroyed after every widget; each case also detaches it before the
    // widgets go.
    CustomLookAndFeel lookAndFeel;
    RotaryKnobVx knob;
    Spinner spinner;
    SpinToggleButton spinToggle;
    RoundToggleButton roundToggle;
    LabelButton link;

    knob.setSize(95, 85); // arc radius 44.75, ring radius 36 about (47.5, 47.5)
    knob.setValue(0.5, juce::dontSendNotification);
    spinner.setSize(135, 45);
    spinner.textFunction = shimmerValueText;
    spinner.setValue(0.5, juce::dontSendNotification);
    spinToggle.setSize(135, 45);
    roundToggle.setSize(90, 90);
    link.setButtonText("www.example.com");
    link.setSize(300, 40);

    const auto teal = themeTeal, brighterTeal = themeTeal.brighter(0.2f);
    // Knob probes at value 0.5: (92.25, 47.5) is radius 44.75 at three o'clock, past the value at
    // twelve and so on the track; (2.75, 47.5) is the value arc at nine; (47.5, 83.5) is 36 below
    // the centre on the ring; (47.5, 17.5) is 30 above it, on the pointer. The track brightens by
    // 0.1 and the other parts by 0.2, while the round toggle darkens instead.
    const HoverCase cases[] = {
        {"knob",
         knob,
         knob.isHovered,
         {{{92.25, 47.5}, themePaleGrey, themePaleGrey.brighter(0.1f), 128},   // track at three o'clock
          {{2.75, 47.5}, themeTeal, themeTeal.brighter(0.2f), 128},            // value arc at nine
          {{47.5, 83.5}, themeDarkSlate, themeDarkSlate.brighter(0.2f), 200},  // ring at six
          {{47.5, 17.5}, themeDarkSlate, themeDarkSlate.brighter(0.2f), 200}}, // pointer, straight up
         0.0,
         false},
        {"spinner",
         spinner,
         spinner.isHovered,
         {{{8, 22}, teal, brighterTeal, 250}, {{67, 43}, teal, brighterTeal, 250}},
         0.0,
         false},
        {"spin-toggle",
         spinToggle,
         spinToggle.isHovered,
         {{{8, 22}, teal, brighterTeal, 250}, {{67, 43}, teal, brighterTeal, 250}},
         0.0,
         false},
        {"round-toggle",
         roundToggle,
         roundToggle.isHovered,
         {{{45, 45}, themeTeal, themeTeal.darker(0.2f), 60},
          {{45, 4}, themeTeal, themeTeal.darker(0.2f), 100}},
         0.0,
         false},
        {"link", link, link.isHovered, {}, 0.9 / 0.7, true},
    };

    for (const auto& c : cases)
    {
        c.widget.setLookAndFeel(&lookAndFeel);
        const auto plain = looktest::render(c.widget);

        // The event comes from looktest's helper, and mouseEnter is called directly so no window
        // or real pointer is needed.
        c.widget.mouseEnter(looktest::mouseEventFor(c.widget));
        EXPECT_TRUE(c.isHovered) << c.name;
        // Only the link switches to the pointing hand; every other widget keeps the normal cursor
        // while hovered.
        EXPECT_TRUE(c.widget.getMouseCursor() == juce::MouseCursor(c.showsHand
                                                                       ? juce::MouseCursor::PointingHandCursor
                                                                       : juce::MouseCursor::NormalCursor))
            << c.name;
        const auto hovered = looktest::render(c.widget);
        looktest::saveArtefact(looktest::onBackdrop(looktest::enlarged(hovered, 3), themeDeepTeal),
                               juce::String(c.name) + "-hovered");

        for (const auto& probe : c.probes)
        {
            EXPECT_TRUE(drawnIn(pixelAt(plain, probe.at.x, probe.at.y), probe.plain, probe.minimumAlpha))
                << c.name << " off, at " << probe.at.toString();
            EXPECT_TRUE(drawnIn(pixelAt(hovered, probe.at.x, probe.at.y), probe.hovered, probe.minimumAlpha))
                << c.name << " hovered, at " << probe.at.toString();
        }
        // A ratio of 0 skips the whole-image check for widgets their probes already cover.
        if (c.inkRatio > 0.0)
            EXPECT_NEAR(totalAlpha(hovered) / totalAlpha(plain), c.inkRatio, 0.02) << c.name;
        // Every widget must look different under the pointer, even beyond the probed pixels.
        EXPECT_FALSE(sameImage(hovered, plain)) << c.name;

        c.widget.mouseExit(looktest::mouseEventFor(c.widget));
        EXPECT_FALSE(c.isHovered) << c.name;
        EXPECT_TRUE(c.widget.getMouseCursor() == juce::MouseCursor(juce::MouseCursor::NormalCursor))
            << c.name;
        // Leaving must restore the flag, the cursor and the rendering pixel for pixel.
        EXPECT_TRUE(sameImage(looktest::render(c.widget), plain)) << c.name;
        c.widget.setLookAndFeel(nullptr);
    }
}
} // namespace
