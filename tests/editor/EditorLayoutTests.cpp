/*
 * Checks how the editor builds and places its children. The first test fixes the child order, with
 * the overlay last so that it is drawn on top. It also checks that each of the 17 controls is
 * bound to a slider or button attachment, that values sync both ways with the processor, and fixed
 * properties such as drag sensitivities and value texts. The second test resizes the window to
 * four widths and compares every child against the table of layout-space bounds. Each child must
 * keep those bounds and be mapped into the window by a uniform scale of width over 1062. The
 * corner handle is instead placed in window pixels, and the dialogs add a further 1.5 scale.
 */
#include "WindowTestSupport.h"

using namespace windowtest;
using Access = EditorTestAccess;

namespace
{
// One expected placement: the child, its bounds in layout space, and a name used in failure
// messages.
struct Expected
{
    juce::Component* component;
    juce::Rectangle<int> bounds;
    const char* name;
};

// Layout bounds of every child that has them, in the 1062 x 897 layout space.
std::vector<Expected> layoutTable(TolvarReverbAudioProcessorEditor& e)
{
    // Returns the address of the knob at a parameter index; this works because knob i is bound to
    // parameter i from dry to highs.
    const auto knob = [&e](int index) { return &Access::knobs(e)[size_t(index)]; };
    // Knob columns at x 144, 279, 414, 549, 684 and 819: Dry, Decay, EarlySize, LowCut,
    // Modulate and Lows in the upper row (y 393), the parameter after each in the lower (y 545).
    return {
        {knob(dryIndex), {144, 393, 95, 85}, "Dry knob"},
        {knob(wetIndex), {144, 545, 95, 85}, "Wet knob"},
        {knob(decayIndex), {279, 393, 95, 85}, "Decay knob"},
        {knob(diffuseIndex), {279, 545, 95, 85}, "Diffuse knob"},
        {knob(earlySizeIndex), {414, 393, 95, 85}, "EarlySize knob"},
        {knob(lateSizeIndex), {414, 545, 95, 85}, "LateSize knob"},
        {knob(lowCutIndex), {549, 393, 95, 85}, "LowCut knob"},
        {knob(highCutIndex), {549, 545, 95, 85}, "HighCut knob"},
        {knob(modulateIndex), {684, 393, 95, 85}, "Modulate knob"},
        {knob(modRateIndex), {684, 545, 95, 85}, "ModRate knob"},
        {knob(lowsIndex), {819, 393, 95, 85}, "Lows knob"},
        {knob(highsIndex), {819, 545, 95, 85}, "Highs knob"},
        {&Access::stagesSpinner(e), {62, 240, 135, 45}, "stages"},
        {&Access::shimmerSpinner(e), {255, 240, 135, 45}, "shimmer"},
        {&Access::freezeButton(e), {486, 220, 90, 90}, "freeze"},
        {&Access::stereoButton(e), {672, 240, 135, 45}, "stereo"},
        {&Access::saturateSpinner(e), {865, 240, 135, 45}, "saturate"},
        {&Access::previousButton(e), {30, 824, 18, 20}, "previous"},
        {&Access::nextButton(e), {60, 824, 18, 20}, "next"},
        {&Access::presetLabel(e), {231, 812, 600, 50}, "preset label"},
        {&Access::parameterLabel(e), {20, 855, 400, 32}, "parameter label"},
        {&Access::overlay(e), {0, 0, 1062, 897}, "overlay"},
    };
}
} // namespace

TEST(EditorWindow, BuildsItsChildrenInOrderAndBindsEveryParameter)
{
    OpenEditor open(false);
    auto& e = *open.editor;

    std::vector<juce::Component*> expected;
    for (auto& knob : Access::knobs(e))
        expected.push_back(&knob);
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &Access::parameterLabel(e), &Access::presetLabel(e), &Access::previousButton(e),
             &Access::nextButton(e), &Access::stereoButton(e), &Access::freezeButton(e),
             &Access::cornerHandle(e), &Access::stagesSpinner(e), &Access::shimmerSpinner(e),
             &Access::saturateSpinner(e), &Access::overlay(e)})
        expected.push_back(c);

    // Asserted rather than expected, so the loop below never asks for a child index that does not
    // exist.
    ASSERT_EQ(e.getNumChildComponents(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(e.getChildComponent(int(i)), expected[i]) << "child " << i;

    // The overlay starts hidden and already holds the about dialog; the input dialog has no parent
    // until a save dialog is shown.
    EXPECT_FALSE(Access::overlay(e).isVisible());
    EXPECT_EQ(Access::overlay(e).getContent(), &Access::aboutDialog(e));
    EXPECT_EQ(Access::aboutDialog(e).getParentComponent(), &Access::overlay(e));
    EXPECT_EQ(Access::inputDialog(e).getParentComponent(), nullptr);

    // Seventeen bound controls; sliders and buttons in their own slots only.
    const auto& index = Access::controlIndex(e);
    // 12 knobs plus 3 spinners and 2 buttons give the 17 entries.
    EXPECT_EQ(index.size(), 17u);
    for (int i = 0; i < numParameters; ++i)
    {
        // Stereo and freeze are the only button-driven parameters; every other index must have a
        // slider attachment and no button attachment.
        const bool isButton = i == stereoIndex || i == freezeIndex;
        EXPECT_EQ(Access::hasSliderAttachment(e, i), !isButton) << i;
        EXPECT_EQ(Access::hasButtonAttachment(e, i), isButton) << i;
    }
    for (int i = dryIndex; i <= highsIndex; ++i)
        EXPECT_EQ(index.at(&Access::knobs(e)[size_t(i)]), i);
    EXPECT_EQ(index.at(&Access::stagesSpinner(e)), stagesIndex);
    EXPECT_EQ(index.at(&Access::shimmerSpinner(e)), shimmerIndex);
    EXPECT_EQ(index.at(&Access::stereoButton(e)), stereoIndex);
    EXPECT_EQ(index.at(&Access::saturateSpinner(e)), saturateIndex);
    EXPECT_EQ(index.at(&Access::freezeButton(e)), freezeIndex);

    // Controls follow their parameters.
    setParameter(*open.processor, decayIndex, 0.25f);
    setParameter(*open.processor, stereoIndex, 1.0f);
    // Checked with no message pumping, because a parameter change reaches its control at once in
    // this direction.
    EXPECT_NEAR(Access::knobs(e)[decayIndex].getValue(), 0.25, 1e-4);
    EXPECT_TRUE(Access::stereoButton(e).getToggleState());
    Access::saturateSpinner(e).setValue(1.0);
    // The other direction, control to parameter, is only checked after messages have been pumped.
    pumpMessages(20);
    EXPECT_NEAR(open.processor->getParameterValue(saturateIndex), 1.0f, 1e-6f);

    // Drag sensitivity is the drag distance in pixels that covers the full range: 100 for
    // saturate, 250 for stages and the knobs.
    EXPECT_EQ(Access::saturateSpinner(e).getMouseDragSensitivity(), 100);
    EXPECT_EQ(Access::stagesSpinner(e).getMouseDragSensitivity(), 250);
    EXPECT_EQ(Access::knobs(e)[dryIndex].getMouseDragSensitivity(), 250);
    EXPECT_TRUE(Access::previousButton(e).pointsLeft);
    EXPECT_FALSE(Access::nextButton(e).pointsLeft);
    EXPECT_EQ(Access::stereoButton(e).offText, "OFF");
    EXPECT_EQ(Access::stereoButton(e).onText, "ON");
    // textFunction maps a normalised value to the text shown; for example, 1.0 on stages gives
    // "12".
    EXPECT_EQ(Access::stagesSpinner(e).textFunction(1.0), "12");
    EXPECT_EQ(Access::shimmerSpinner(e).textFunction(0.0), "OFF");
    EXPECT_EQ(Access::saturateSpinner(e).textFunction(1.0), "HARD");
    EXPECT_EQ(Access::presetLabel(e).getText(), open.processor->getProgramName(0).toUpperCase());
    EXPECT_TRUE(e.isOpaque());
}

TEST(EditorWindow, EveryChildKeepsItsLayoutBoundsAndScalesWithTheWidth)
{
    OpenEditor open(false);
    auto& e = *open.editor;

    struct Size
    {
        int width, height, corner;
    };
    // Heights follow the 897 / 1062 ratio, truncated: 800 * 897 / 1062 = 675.7 gives 675. The
    // corner size stays at 34 up to the default width and grows with the width above it: 34 * 1593
    // / 1062 = 51.
    const Size sizes[] = {{800, 675, 34}, {1062, 897, 34}, {1593, 1345, 51}, {2124, 1794, 68}};
    for (const auto& size : sizes)
    {
        e.setSize(size.width, size.height);
        // At 800 wide the scale is 800 / 1062, about 0.753; at 1062 it is exactly 1.
        const auto scale = juce::AffineTransform::scale(float(size.width) / 1062.0f);
        for (const auto& row : layoutTable(e))
        {
            // Bounds are compared in layout space, so they are the same at every width; only the
            // transform changes.
            EXPECT_EQ(row.component->getBounds(), row.bounds) << row.name << " at " << size.width;
            EXPECT_EQ(row.component->getTransform(), scale) << row.name << " at " << size.width;
        }

        auto& corner = Access::cornerHandle(e);
        EXPECT_EQ(corner.getBounds(),
                  juce::Rectangle<int>(size.width - size.corner, size.height - size.corner, size.corner,
                                       size.corner))
            << size.width;
        // The corner handle alone sits outside the scaled layout, in window pixels with no
        // transform.
        EXPECT_TRUE(corner.getTransform().isIdentity());

        // Dialogs add their own 1.5 on top and sit centred in the overlay.
        auto& about = Access::aboutDialog(e);
        EXPECT_EQ(about.getTransform(), juce::AffineTransform::scale(1.5f));
        EXPECT_EQ(about.getBounds().getWidth(), 550);
        // The about dialog is 550 wide before its transform, so 550 * 1.5 = 825 drawn. The
        // expected centre 531, 448.5 is half of 1062 by 897, so the dialog is centred in layout
        // space whatever the window width.
        const auto drawn = about.getBounds().toFloat().transformedBy(about.getTransform());
        EXPECT_NEAR(drawn.getWidth(), 825.0f, 0.01f);
        EXPECT_NEAR(drawn.getHeight(), 270.0f, 0.01f);
        EXPECT_NEAR(drawn.getCentreX(), 531.0f, 2.0f);
        EXPECT_NEAR(drawn.getCentreY(), 448.5f, 2.0f);
    }

    // The input dialog is scaled the same way and 675 x 300 once hosted.
    e.showSavePresetDialog();
    auto& input = Access::inputDialog(e);
    EXPECT_EQ(input.getTransform(), juce::AffineTransform::scale(1.5f));
    const auto drawn = input.getBounds().toFloat().transformedBy(input.getTransform());
    // The drawn size is the local size times 1.5, so the dialog is 450 by 200 before its
    // transform.
    EXPECT_NEAR(drawn.getWidth(), 675.0f, 0.01f);
    EXPECT_NEAR(drawn.getHeight(), 300.0f, 0.01f);
    EXPECT_NEAR(drawn.getCentreX(), 531.0f, 2.0f);
    EXPECT_NEAR(drawn.getCentreY(), 448.5f, 2.0f);
}
