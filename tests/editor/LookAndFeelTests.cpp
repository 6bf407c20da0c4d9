/*
 * Checks the editor's look-and-feel against fixed expectations: the palette constants as exact
 * ARGB values, the colour table a component sees once the look-and-feel is set on it, the default
 * and embedded fonts, and text-button backgrounds rendered into images and sampled pixel by pixel.
 * The ButtonBackground fixture owns one look-and-feel and one empty 100 x 30 button, attaching the
 * look-and-feel in its constructor and detaching it in its destructor. For the focus test,
 * FocusedPeer and WindowWithFocus let a button hold keyboard focus with no native window, since
 * WindowWithFocus gives itself a FocusedPeer when added to the desktop.
 */
#include "LookTestSupport.h"

#include "editor/CustomLookAndFeel.h"
#include "editor/EmbeddedFonts.h"
#include "editor/Theme.h"

using looktest::coloursNear;

namespace
{
// One expected palette colour: the name printed on a mismatch, the constant under test, and its
// packed ARGB written as a literal.
struct PaletteEntry
{
    const char* name;
    juce::Colour colour;
    juce::uint32 argb;
};

TEST(Theme, PaletteHoldsTheNineColours)
{
    const PaletteEntry palette[] = {
        {"themeOffWhite", themeOffWhite, 0xfffcfcfc},
        {"themeTranslucentWhite", themeTranslucentWhite, 0xe6ffffff},
        {"themeTeal", themeTeal, 0xff5d868f},
        {"themePaleGrey", themePaleGrey, 0xffd5dee0},
        {"themeDarkSlate", themeDarkSlate, 0xff263238},
        {"themeDeepTeal", themeDeepTeal, 0xff41727e},
        {"themeLightGrey", themeLightGrey, 0xfff0f0f0},
        {"themeCharcoal", themeCharcoal, 0xff282828},
        {"themeMidGrey", themeMidGrey, 0xffbebebe},
    };
    // Compared exactly as packed ARGB with no tolerance, so a one-step change in any channel,
    // alpha included, fails and names the constant.
    for (const auto& entry : palette)
        EXPECT_EQ(entry.colour.getARGB(), entry.argb) << entry.name;

    // The translucent white is JUCE's white at 0.9, as the code elsewhere may write it.
    EXPECT_EQ(themeTranslucentWhite, juce::Colours::white.withAlpha(0.9f));
}

// A component with no colours of its own answers findColour from its look-and-feel, so this reads
// the table as any component in the editor would get it.
TEST(CustomLookAndFeel, ColourTableAsComponentsSeeIt)
{
    CustomLookAndFeel lookAndFeel;
    juce::Component component;
    component.setLookAndFeel(&lookAndFeel);

    const std::pair<int, juce::Colour> expected[] = {
        {juce::Slider::backgroundColourId, themeDarkSlate},
        {juce::Slider::trackColourId, themePaleGrey},
        {juce::Slider::thumbColourId, themeTeal},
        {controlFillColourId, themeTeal},
        {controlTextColourId, juce::Colour(0xe6ffffff)}, // white at alpha 230, not opaque
        {toggleColourId, themeTeal},
        {juce::PopupMenu::backgroundColourId, themeLightGrey},
        {juce::PopupMenu::textColourId, themeCharcoal},
        {juce::PopupMenu::highlightedBackgroundColourId, themeMidGrey},
        {juce::PopupMenu::highlightedTextColourId, juce::Colours::white},
        {juce::TextButton::buttonColourId, themeDeepTeal},
        {juce::TextButton::textColourOffId, themeOffWhite},
        {juce::TextEditor::outlineColourId, themeDeepTeal},
        {juce::TextEditor::focusedOutlineColourId, themeDeepTeal},
        {juce::TextEditor::textColourId, themeCharcoal},
        {juce::TextEditor::backgroundColourId, themeOffWhite},
        {juce::Label::textColourId, juce::Colours::white}, // left at the dark scheme's value
    };
    for (const auto& [id, colour] : expected)
        EXPECT_EQ(component.findColour(id).getARGB(), colour.getARGB())
            << "colour id 0x" << juce::String::toHexString(id);

    // Cleared before the locals go out of scope, so the component no longer refers to the
    // look-and-feel when it is destroyed.
    component.setLookAndFeel(nullptr);
}

TEST(CustomLookAndFeel, DefaultSansSerifIsOpenSansRegular)
{
    CustomLookAndFeel lookAndFeel;
    // Font(20.0f) asks for JUCE's default sans-serif face; the look-and-feel must answer that
    // request with the embedded regular face.
    const auto typeface = lookAndFeel.getTypefaceForFont(juce::Font(20.0f));
    ASSERT_NE(typeface, nullptr);
    EXPECT_EQ(typeface->getName(), "Open Sans");
    EXPECT_EQ(typeface->getStyle(), "Regular");
}

TEST(EmbeddedFonts, HelpersGiveTheEmbeddedFacesAtTheAskedHeight)
{
    // Holding this pointer keeps one shared EmbeddedFonts alive through the test, so the helpers'
    // typefaces can be compared with its members by pointer.
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    const auto regular = openSansRegular(30.0f);
    EXPECT_FLOAT_EQ(regular.getHeight(), 30.0f);
    EXPECT_EQ(regular.getTypefacePtr(), fonts->regular); // shared, not re-created per call
    EXPECT_EQ(fonts->regular->getName(), "Open Sans");
    EXPECT_EQ(fonts->regular->getStyle(), "Regular");

    const auto light = openSansLight(24.0f);
    EXPECT_FLOAT_EQ(light.getHeight(), 24.0f);
    EXPECT_EQ(light.getTypefacePtr(), fonts->light);
    EXPECT_EQ(fonts->light->getStyle(), "Light");
    // The two faces must be separate typeface objects, not one pointer handed out for both
    // helpers.
    EXPECT_NE(fonts->light, fonts->regular);
}

//==============================================================================
// Text-button backgrounds under the look-and-feel.
class ButtonBackground : public ::testing::Test
{
protected:
    // The size puts the sampled centre at (50, 15), away from the rounded corners and the
    // half-covered edges.
    ButtonBackground()
    {
        button.setLookAndFeel(&lookAndFeel);
        button.setSize(100, 30);
    }

    ~ButtonBackground() override { button.setLookAndFeel(nullptr); }

    // Renders the button anew on each call, so an enabled or state change made just before shows
    // in the sampled pixel.
    juce::Colour centreColour() { return looktest::render(button).getPixelAt(50, 15); }

    CustomLookAndFeel lookAndFeel;
    juce::TextButton button; // no text, so the centre shows the background only
};

// One row of the state table: the label printed on failure, the enabled flag and button state to
// set, and the colour expected at the centre.
struct ButtonCase
{
    const char* name;
    bool enabled;
    juce::Button::ButtonState state;
    juce::Colour expected; // themeDeepTeal at 0.9 saturation, then dimmed or contrasted for the state
};

TEST_F(ButtonBackground, ColourFollowsEnabledHighlightAndDown)
{
    const auto plain = themeDeepTeal.withMultipliedSaturation(0.9f);
    const ButtonCase cases[] = {
        {"normal", true, juce::Button::buttonNormal, plain},
        {"disabled", false, juce::Button::buttonNormal, plain.withMultipliedAlpha(0.5f)},
        {"highlighted", true, juce::Button::buttonOver, plain.contrasting(0.05f)},
        {"down (highlighted too)", true, juce::Button::buttonDown, plain.contrasting(0.2f)},
    };

    for (const auto& c : cases)
    {
        button.setEnabled(c.enabled);
        button.setState(c.state);
        // A tolerance of 2 per channel absorbs rounding in the render while still telling the 0.05
        // contrast of the hover state from the plain fill.
        EXPECT_TRUE(coloursNear(centreColour(), c.expected, 2)) << c.name;
    }

    // Not the plain button colour: saturation is always scaled.
    button.setEnabled(true);
    button.setState(juce::Button::buttonNormal);
    EXPECT_FALSE(coloursNear(centreColour(), themeDeepTeal, 2));
}

TEST_F(ButtonBackground, HalfUnitInsetSmallCornersAndNoOutline)
{
    const auto image = looktest::render(button);
    const auto fill = themeDeepTeal.withMultipliedSaturation(0.9f);

    // The rectangle starts half a pixel in: edge pixels are half covered,
    // the next ones fully, in the fill colour (no outline of another colour).
    EXPECT_NEAR(image.getPixelAt(0, 15).getAlpha(), 128, 12);
    // Width 100 inset by half a unit spans 0.5 to 99.5, so column 99 is half covered just as
    // column 0; row 0 is the same at the top.
    EXPECT_NEAR(image.getPixelAt(99, 15).getAlpha(), 128, 12);
    EXPECT_NEAR(image.getPixelAt(50, 0).getAlpha(), 128, 12);
    EXPECT_TRUE(coloursNear(image.getPixelAt(1, 15), fill, 2));
    EXPECT_TRUE(coloursNear(image.getPixelAt(50, 28), fill, 2));

    // A corner of size 2: the pixel two in from the corner is already full.
    EXPECT_LT(image.getPixelAt(0, 0).getAlpha(), 100);
    EXPECT_TRUE(coloursNear(image.getPixelAt(2, 2), fill, 2));

    // Enlarged fourfold with nearest-neighbour scaling, so each pixel shows as a 4 x 4 block in
    // the saved PNG.
    looktest::saveArtefact(looktest::enlarged(image, 4), "text-button-background");
}

// Draws straight into an 8 x 40 image, so only the size set on the button decides the rectangle;
// any pixel with non-zero alpha counts as drawn.
TEST_F(ButtonBackground, ButtonOneUnitWideOrLessGetsAnEmptyRectangle)
{
    const auto drawsNothing = [this](int width, int height)
    {
        button.setSize(width, height);
        juce::Image image(juce::Image::ARGB, 8, 40, true);
        juce::Graphics g(image);
        lookAndFeel.drawButtonBackground(g, button, themeDeepTeal, false, false);
        return looktest::boundsWhere(image, [](juce::Colour c) { return c.getAlpha() > 0; }).isEmpty();
    };

    EXPECT_TRUE(drawsNothing(1, 30));
    EXPECT_TRUE(drawsNothing(0, 30));
    EXPECT_TRUE(drawsNothing(30, 1));
    EXPECT_TRUE(drawsNothing(0, 0));
    // Width 3 less half a unit at each side still leaves 2 units, enough for a fill, while width 1
    // leaves none.
    EXPECT_FALSE(drawsNothing(3, 30));
}

// Keyboard focus needs a peer. A native window would need a window manager
// (JUCE asks for its atoms), so the window gets a peer of ours that draws
// nowhere and always has the focus.
class FocusedPeer : public juce::ComponentPeer
{
public:
    // Keeps nothing but its bounds; every other native call does nothing or gives a fixed answer.
    FocusedPeer(juce::Component& c, int flags) : juce::ComponentPeer(c, flags) {}

    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;

    void* getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String&) override {}
    void setBounds(const juce::Rectangle<int>& b, bool) override { bounds = b; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    // Local and global coordinates differ only by the window's position, with no frame or scale
    // between them.
    juce::Point<float> localToGlobal(juce::Point<float> p) override
    {
        return p + bounds.getPosition().toFloat();
    }
    juce::Point<float> globalToLocal(juce::Point<float> p) override
    {
        return p - bounds.getPosition().toFloat();
    }
    void setMinimised(bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image&) override {}
    // Hit-tests in the peer's own coordinates, whose origin is its top left.
    bool contains(juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains(p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return false; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer*) override {}
    // Always true, so JUCE can treat the window as focused and let a child hold keyboard focus
    // without a window manager.
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void repaint(const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {"Software Renderer"}; }
    void textInputRequired(juce::Point<int>, juce::TextInputTarget&) override {}

private:
    // Set through setBounds and used for the coordinate conversions and hit-testing.
    juce::Rectangle<int> bounds;
};

class WindowWithFocus : public juce::Component
{
    // addToDesktop calls this; returning a FocusedPeer stands in for the native peer JUCE would
    // otherwise make.
    juce::ComponentPeer* createNewPeer(int styleWanted, void*) override
    {
        return new FocusedPeer(*this, styleWanted);
    }
};

TEST_F(ButtonBackground, FocusedButtonIsMoreSaturated)
{
    WindowWithFocus window;
    window.setSize(200, 100);
    window.addAndMakeVisible(button);
    button.setWantsKeyboardFocus(true);
    window.setVisible(true);
    window.addToDesktop(0);

    // Focus is taken only by a component that is showing and wants focus, which is why the
    // visibility, desktop and setWantsKeyboardFocus calls come first.
    button.grabKeyboardFocus();
    ASSERT_TRUE(button.hasKeyboardFocus(true));
    // Focus scales saturation by 1.3 in place of the 0.9 of the unfocused fill.
    EXPECT_TRUE(coloursNear(centreColour(), themeDeepTeal.withMultipliedSaturation(1.3f), 2));

    // Focus and the other states combine: down still contrasts the focused colour.
    button.setState(juce::Button::buttonDown);
    EXPECT_TRUE(
        coloursNear(centreColour(), themeDeepTeal.withMultipliedSaturation(1.3f).contrasting(0.2f), 2));

    // removeFromDesktop deletes the FocusedPeer while the window still exists, before the window
    // and the fixture's button are destroyed.
    window.removeFromDesktop();
}
} // namespace
