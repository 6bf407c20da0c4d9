/*
 * Drives the real editor window through its child layout, parameter bindings, hover read-out,
 * corner-drag resizing, context menu, host scale, logo and about box, and its lifetime under
 * repeated opening, audio processing and state restores on other threads. Private members are
 * reached through EditorTestAccess, input comes from the Mouse helper or hand-built MouseEvents,
 * and the message loop is pumped because read-outs, size restores and cross-thread label updates
 * appear only after it runs. Stored widths live in the global pluginSettings and its settings
 * file, so tests that depend on them set pluginWidth, and often save it, before opening an editor.
 */
#include "WindowTestSupport.h"

#include "processor/Parameters.h"
#include "processor/PluginSettings.h"

#include <atomic>
#include <thread>

using namespace windowtest;
using Access = EditorTestAccess;

namespace
{
// One row of the layout table: a child, the bounds it must keep in 1062-wide layout coordinates at
// every window size, and a name for failure messages.
struct Expected
{
    juce::Component* component;
    juce::Rectangle<int> bounds;
    const char* name;
};

// Twelve knobs sit in six columns of two: column i / 2 starts at x 144 and steps by 135, even
// indices on the upper row at y 393 and odd ones on the lower at 545, so knob 5 is at (414, 545).
// The overlay spans the whole 1062 × 897 layout.
std::vector<Expected> layoutTable(TolvarReverbAudioProcessorEditor& e)
{
    std::vector<Expected> rows;
    static const char* knobNames[] = {"knob 0", "knob 1", "knob 2", "knob 3", "knob 4",  "knob 5",
                                      "knob 6", "knob 7", "knob 8", "knob 9", "knob 10", "knob 11"};
    for (int i = 0; i < 12; ++i)
        rows.push_back({&Access::knobs(e)[size_t(i)],
                        {144 + 135 * (i / 2), i % 2 == 0 ? 393 : 545, 95, 85},
                        knobNames[i]});
    rows.push_back({&Access::stagesSpinner(e), {62, 240, 135, 45}, "stages"});
    rows.push_back({&Access::shimmerSpinner(e), {255, 240, 135, 45}, "shimmer"});
    rows.push_back({&Access::freezeButton(e), {486, 220, 90, 90}, "freeze"});
    rows.push_back({&Access::stereoButton(e), {672, 240, 135, 45}, "stereo"});
    rows.push_back({&Access::saturateSpinner(e), {865, 240, 135, 45}, "saturate"});
    rows.push_back({&Access::previousButton(e), {30, 824, 18, 20}, "previous"});
    rows.push_back({&Access::nextButton(e), {60, 824, 18, 20}, "next"});
    rows.push_back({&Access::presetLabel(e), {231, 812, 600, 50}, "preset label"});
    rows.push_back({&Access::parameterLabel(e), {20, 855, 400, 32}, "parameter label"});
    rows.push_back({&Access::overlay(e), {0, 0, 1062, 897}, "overlay"});
    return rows;
}

// Takes a position in parameterIDs and a normalised value and goes through setValueNotifyingHost,
// so attached controls and parameter listeners hear of the change.
void setParameter(TolvarReverbAudioProcessor& p, int index, float value)
{
    p.parameters.getParameter(parameterIDs[index])->setValueNotifyingHost(value);
}

juce::String readOut(TolvarReverbAudioProcessorEditor& e)
{
    return Access::parameterLabel(e).getText();
}

// Reads PluginWidth from the settings file itself rather than from pluginSettings; -999 marks an
// absent key, kept apart from a stored -1.
int storedWidthInFile()
{
    const auto json = juce::JSON::parse(settingsFile());
    return json.hasProperty("PluginWidth") ? int(json["PluginWidth"]) : -999;
}
} // namespace

TEST(EditorWindow, BuildsItsChildrenInOrderAndBindsEveryParameter)
{
    OpenEditor open(false);
    auto& e = *open.editor;

    // Child order is also paint order in JUCE, so the overlay added last draws over every control;
    // the list fixes the order of all 23 children.
    std::vector<juce::Component*> expected;
    for (auto& knob : Access::knobs(e))
        expected.push_back(&knob);
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &Access::parameterLabel(e), &Access::presetLabel(e), &Access::previousButton(e),
             &Access::nextButton(e), &Access::stereoButton(e), &Access::freezeButton(e),
             &Access::cornerHandle(e), &Access::stagesSpinner(e), &Access::shimmerSpinner(e),
             &Access::saturateSpinner(e), &Access::overlay(e)})
        expected.push_back(c);

    ASSERT_EQ(e.getNumChildComponents(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(e.getChildComponent(int(i)), expected[i]) << "child " << i;

    // The overlay starts hidden yet already holds the about box, while the input dialog has no
    // parent until a save dialog hosts it.
    EXPECT_FALSE(Access::overlay(e).isVisible());
    EXPECT_EQ(Access::overlay(e).getContent(), &Access::aboutDialog(e));
    EXPECT_EQ(Access::aboutDialog(e).getParentComponent(), &Access::overlay(e));
    EXPECT_EQ(Access::inputDialog(e).getParentComponent(), nullptr);

    // Seventeen bound controls; sliders and buttons in their own slots only.
    const auto& index = Access::controlIndex(e);
    // controlIndex maps each bound component to its parameter index; 14 (stereo) and 16 (freeze)
    // carry button attachments and the other fifteen carry slider attachments.
    EXPECT_EQ(index.size(), 17u);
    for (int i = 0; i < 17; ++i)
    {
        const bool isButton = i == 14 || i == 16;
        EXPECT_EQ(Access::hasSliderAttachment(e, i), !isButton) << i;
        EXPECT_EQ(Access::hasButtonAttachment(e, i), isButton) << i;
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(index.at(&Access::knobs(e)[size_t(i)]), i);
    EXPECT_EQ(index.at(&Access::stagesSpinner(e)), 12);
    EXPECT_EQ(index.at(&Access::shimmerSpinner(e)), 13);
    EXPECT_EQ(index.at(&Access::stereoButton(e)), 14);
    EXPECT_EQ(index.at(&Access::saturateSpinner(e)), 15);
    EXPECT_EQ(index.at(&Access::freezeButton(e)), 16);

    // Controls follow their parameters.
    setParameter(*open.processor, 2, 0.25f);
    setParameter(*open.processor, 14, 1.0f);
    EXPECT_NEAR(Access::knobs(e)[2].getValue(), 0.25, 1e-4);
    EXPECT_TRUE(Access::stereoButton(e).getToggleState());
    Access::saturateSpinner(e).setValue(1.0);
    pumpMessages(20);
    EXPECT_NEAR(open.processor->getParameterValue(15), 1.0f, 1e-6f);

    // Saturate goes through its whole range in 100 pixels of dragging, against 250 for the other
    // spinners and the knobs.
    EXPECT_EQ(Access::saturateSpinner(e).getMouseDragSensitivity(), 100);
    EXPECT_EQ(Access::stagesSpinner(e).getMouseDragSensitivity(), 250);
    EXPECT_EQ(Access::knobs(e)[0].getMouseDragSensitivity(), 250);
    EXPECT_TRUE(Access::previousButton(e).pointsLeft);
    EXPECT_FALSE(Access::nextButton(e).pointsLeft);
    EXPECT_EQ(Access::stereoButton(e).offText, "OFF");
    EXPECT_EQ(Access::stereoButton(e).onText, "ON");
    // The spinners' text functions turn normalised values into labels: 1.0 gives 12 stages and
    // HARD saturation, 0.0 gives shimmer OFF.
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
    // Heights follow constrainEditorSize and sides follow cornerHandleSize; every child keeps its
    // 1062-layout bounds and is drawn through scale(width / 1062), about 0.753 at 800.
    const Size sizes[] = {{800, 675, 34}, {1062, 897, 34}, {1593, 1345, 51}, {2124, 1794, 68}};
    for (const auto& size : sizes)
    {
        e.setSize(size.width, size.height);
        const auto scale = juce::AffineTransform::scale(float(size.width) / 1062.0f);
        for (const auto& row : layoutTable(e))
        {
            EXPECT_EQ(row.component->getBounds(), row.bounds) << row.name << " at " << size.width;
            EXPECT_EQ(row.component->getTransform(), scale) << row.name << " at " << size.width;
        }

        // The corner handle alone is placed in window pixels with no transform, so it stays flush
        // with the bottom-right corner at its computed side.
        auto& corner = Access::cornerHandle(e);
        EXPECT_EQ(corner.getBounds(),
                  juce::Rectangle<int>(size.width - size.corner, size.height - size.corner, size.corner,
                                       size.corner))
            << size.width;
        EXPECT_TRUE(corner.getTransform().isIdentity());

        // Dialogs add their own 1.5 on top and sit centred in the overlay.
        auto& about = Access::aboutDialog(e);
        EXPECT_EQ(about.getTransform(), juce::AffineTransform::scale(1.5f));
        // 550 layout units times 1.5 draw 825 wide, and 270 tall from 180, centred on 531 and
        // 448.5, half of 1062 × 897 in the overlay's layout coordinates.
        EXPECT_EQ(about.getBounds().getWidth(), 550);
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
    // A drawn 675 × 300 means bounds of 450 × 200 before the 1.5 scale.
    const auto drawn = input.getBounds().toFloat().transformedBy(input.getTransform());
    EXPECT_NEAR(drawn.getWidth(), 675.0f, 0.01f);
    EXPECT_NEAR(drawn.getHeight(), 300.0f, 0.01f);
    EXPECT_NEAR(drawn.getCentreX(), 531.0f, 2.0f);
    EXPECT_NEAR(drawn.getCentreY(), 448.5f, 2.0f);
}

TEST(EditorWindow, OpensAtTheStoredWidthOrTheDefault)
{
    // -1 leaves no stored width, so the editor opens at the display's default width passed through
    // its limits.
    pluginSettings.pluginWidth = -1;
    {
        OpenEditor open(false);
        const auto limits = Access::limits(*open.editor);
        const auto expected = EditorSizing::constrainEditorSize(
            EditorSizing::defaultEditorWidth(Access::display(*open.editor)), limits);
        EXPECT_EQ(open.editor->getWidth(), expected.width);
        EXPECT_EQ(open.editor->getHeight(), expected.height);
        EXPECT_EQ(pluginSettings.pluginWidth, -1); // construction never stores
    }

    // A stored width passes through the limits; the processor reloads it from the file.
    for (int stored : {900, 5, 99999})
    {
        // 5 and 99999 check that out-of-range stored widths are clamped by the same limits as any
        // other width rather than used as they are.
        pluginSettings.pluginWidth = stored;
        PluginSettings::save();
        OpenEditor open(false);
        const auto expected = EditorSizing::constrainEditorSize(stored, Access::limits(*open.editor));
        EXPECT_EQ(open.editor->getWidth(), expected.width) << stored;
        EXPECT_EQ(open.editor->getHeight(), expected.height) << stored;
    }
}

TEST(EditorWindow, HoverReadOutFollowsThePointer)
{
    OpenEditor open;
    auto& e = *open.editor;
    // The pointer positions and read-out texts below assume the 1062-wide layout, where window and
    // layout coordinates coincide.
    ASSERT_EQ(e.getWidth(), 1062);
    Mouse mouse(e);

    struct Case
    {
        juce::Component* control;
        int parameter;
        float value;
        const char* text;
    };
    // Each row sets the value before hovering, so the read-out must show the current value on
    // entry; 17, one past the last bound index, stands for no hovered control.
    const Case cases[] = {
        {&Access::knobs(e)[2], 2, 0.5f, "DECAY: 1.89 SEC"},
        {&Access::knobs(e)[0], 0, 0.0f, "DRY: MUTED"},
        {&Access::knobs(e)[4], 4, 0.5f, "EARLY SIZE: 50%"},
        {&Access::knobs(e)[9], 9, 0.5f, "MOD RATE: 100%"},
        {&Access::knobs(e)[7], 7, 1.0f, "HIGH CUT: 16000 HZ"},
        {&Access::stagesSpinner(e), 12, 0.5f, "STAGES: 6"},
        {&Access::shimmerSpinner(e), 13, 0.5f, "SHIMMER: DOWN"},
        {&Access::saturateSpinner(e), 15, 1.0f, "SATURATE: HARD"},
        {&Access::stereoButton(e), 14, 0.0f, "STEREO: DISABLED"},
        {&Access::freezeButton(e), 16, 1.0f, "FREEZE: ENABLED"},
    };

    for (const auto& c : cases)
    {
        setParameter(*open.processor, c.parameter, c.value);
        mouse.moveToCentre(*c.control);
        EXPECT_EQ(Access::hoveredParameter(e), c.parameter);
        EXPECT_TRUE(pumpUntil([&] { return readOut(e) == c.text; }, 1000))
            << "expected " << c.text << ", got " << readOut(e);
        // Straight to the background: the read-out empties.
        mouse.moveTo({540.0f, 800.0f});
        EXPECT_EQ(Access::hoveredParameter(e), 17);
        EXPECT_TRUE(pumpUntil([&] { return readOut(e).isEmpty(); }, 1000));
    }

    // The read-out follows a value that changes under the pointer.
    mouse.moveToCentre(Access::knobs(e)[2]);
    // Decay at 1.0 reads 60.0 SEC, against 1.89 SEC at 0.5.
    setParameter(*open.processor, 2, 1.0f);
    EXPECT_TRUE(pumpUntil([&] { return readOut(e) == "DECAY: 60.0 SEC"; }, 1000)) << readOut(e);

    // Moving straight from one knob onto the next shows the next one.
    mouse.moveToCentre(Access::knobs(e)[3]);
    EXPECT_EQ(Access::hoveredParameter(e), 3);
    EXPECT_TRUE(pumpUntil([&] { return readOut(e).startsWith("DIFFUSE: "); }, 1000)) << readOut(e);

    // Things that are not bound controls never set a hovered parameter.
    for (juce::Component* c : {static_cast<juce::Component*>(&Access::presetLabel(e)),
                               static_cast<juce::Component*>(&Access::previousButton(e)),
                               static_cast<juce::Component*>(&Access::nextButton(e)),
                               static_cast<juce::Component*>(&Access::cornerHandle(e))})
    {
        mouse.moveToCentre(*c);
        EXPECT_EQ(Access::hoveredParameter(e), 17);
    }
}

TEST(EditorWindow, ExitArrivingAfterTheNextEntryKeepsTheReadOut)
{
    OpenEditor open;
    auto& e = *open.editor;
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Builds an event whose event and originating component are both c, so the editor's own enter
    // and exit handlers can be called in any chosen order.
    auto eventFor = [&](juce::Component& c)
    {
        return juce::MouseEvent(source, {10.0f, 10.0f}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                                juce::Time::getCurrentTime(), {10.0f, 10.0f}, juce::Time::getCurrentTime(), 0,
                                false);
    };

    auto& knob2 = Access::knobs(e)[2];
    auto& knob3 = Access::knobs(e)[3];
    e.mouseEnter(eventFor(knob2));
    EXPECT_EQ(Access::hoveredParameter(e), 2);
    e.mouseEnter(eventFor(knob3)); // the next control's entry first,
    e.mouseExit(eventFor(knob2));  // then the previous one's exit
    // The late exit of knob 2 is ignored because knob 3 is now hovered; an exit clears the hovered
    // parameter only when it comes from the control that is hovered.
    EXPECT_EQ(Access::hoveredParameter(e), 3);
    EXPECT_TRUE(pumpUntil([&] { return readOut(e).startsWith("DIFFUSE: "); }, 1000)) << readOut(e);

    e.mouseEnter(eventFor(Access::stereoButton(e)));
    e.mouseExit(eventFor(knob3));
    // The same holds for the stereo button: knob 3's exit no longer matches, and only the button's
    // own exit returns to 17.
    EXPECT_EQ(Access::hoveredParameter(e), 14);
    e.mouseExit(eventFor(Access::stereoButton(e)));
    EXPECT_EQ(Access::hoveredParameter(e), 17);

    // Events of components that are not bound leave it alone.
    e.mouseEnter(eventFor(knob2));
    e.mouseEnter(eventFor(Access::presetLabel(e)));
    e.mouseExit(eventFor(Access::cornerHandle(e)));
    e.mouseEnter(eventFor(e));
    EXPECT_EQ(Access::hoveredParameter(e), 2);
}

TEST(EditorWindow, CornerDragResizesAndStoresTheWidth)
{
    pluginSettings.pluginWidth = -1;
    OpenEditor open;
    auto& e = *open.editor;
    ASSERT_EQ(e.getWidth(), 1062);
    Mouse mouse(e);
    const auto limits = Access::limits(e);

    struct Drag
    {
        float dx, dy;
    };
    // Each drag changes the width by the larger of dx and dy: -50, -200 gives 1012, then 40, 10
    // gives 1052, then 5, 60 gives 1112, and -900, -900 is clamped up to the minimum width.
    const Drag drags[] = {{-50.0f, -200.0f}, {40.0f, 10.0f}, {5.0f, 60.0f}, {-900.0f, -900.0f}};
    for (const auto& drag : drags)
    {
        const int startWidth = e.getWidth();
        auto& corner = Access::cornerHandle(e);
        mouse.moveToCentre(corner);
        const auto start = mouse.position;
        mouse.press();
        // The expected width adds the full offset to the start width once, so the size must come
        // from the offset since the press and not compound over the halfway move.
        mouse.dragTo(start + juce::Point<float>(drag.dx * 0.5f, drag.dy * 0.5f));
        mouse.dragTo(start + juce::Point<float>(drag.dx, drag.dy));
        const auto expected =
            EditorSizing::constrainEditorSize(startWidth + int(std::max(drag.dx, drag.dy)), limits);
        EXPECT_EQ(e.getWidth(), expected.width) << drag.dx << "," << drag.dy;
        EXPECT_EQ(e.getHeight(), expected.height) << drag.dx << "," << drag.dy;
        // The handle follows the corner while dragging.
        const int c = EditorSizing::cornerHandleSize(e.getWidth());
        EXPECT_EQ(corner.getBounds(), juce::Rectangle<int>(e.getWidth() - c, e.getHeight() - c, c, c));
        mouse.release();
        // Release writes the width to both pluginSettings and the settings file.
        EXPECT_EQ(pluginSettings.pluginWidth, expected.width);
        EXPECT_EQ(storedWidthInFile(), expected.width);
    }

    // 1062 - 50 = 1012 x 854 as the first drag gave it.
    EXPECT_EQ(EditorSizing::constrainEditorSize(1012, limits), (EditorSizing::EditorSize{1012, 854}));

    // A press and release without movement stores the current width too.
    pluginSettings.pluginWidth = -1;
    mouse.moveToCentre(Access::cornerHandle(e));
    mouse.press();
    mouse.release();
    EXPECT_EQ(pluginSettings.pluginWidth, e.getWidth());

    // A right-click on the handle starts no drag and opens no menu.
    const int width = e.getWidth();
    mouse.moveToCentre(Access::cornerHandle(e));
    mouse.press(juce::ModifierKeys::rightButtonModifier);
    mouse.dragTo(mouse.position + juce::Point<float>(-60.0f, -60.0f));
    mouse.release();
    EXPECT_EQ(e.getWidth(), width);
    EXPECT_EQ(findMenuWindow(), nullptr);
}

TEST(EditorWindow, ResetUiSizeFromTheContextMenu)
{
    // A stored 900 opens the window at 900, so the logo area shrinks to 900 / 1062 of its layout
    // size, about 271 × 86, and (100, 50) still falls inside it.
    pluginSettings.pluginWidth = 900;
    OpenEditor open;
    auto& e = *open.editor;
    Mouse mouse(e);
    ASSERT_EQ(e.getWidth(), 900);

    // Inside the logo area a right-click opens the menu, not the about box.
    mouse.moveTo({100.0f, 50.0f});
    mouse.press(juce::ModifierKeys::rightButtonModifier);
    mouse.release();
    ASSERT_NE(findMenuWindow(), nullptr);
    EXPECT_FALSE(Access::overlay(e).isVisible());
    EXPECT_EQ(openMenuItemTexts(), juce::StringArray("Reset UI Size"));

    // Dismissed: nothing changes.
    dismissMenus();
    EXPECT_EQ(e.getWidth(), 900);
    EXPECT_EQ(pluginSettings.pluginWidth, 900);

    // A right-click at (600, 120) opens the same menu, this time to choose the item.
    mouse.moveTo({600.0f, 120.0f});
    mouse.press(juce::ModifierKeys::rightButtonModifier);
    mouse.release();
    ASSERT_TRUE(chooseMenuItem("Reset UI Size"));
    // The reset width is the display default with its height from resetUiSize rather than
    // constrainEditorSize; it arrives through the message loop and is then stored in both places.
    const int defaultWidth = EditorSizing::defaultEditorWidth(Access::display(e));
    ASSERT_TRUE(pumpUntil([&] { return e.getWidth() == defaultWidth; }));
    EXPECT_EQ(e.getHeight(), EditorSizing::resetUiSize(defaultWidth).height);
    EXPECT_EQ(pluginSettings.pluginWidth, defaultWidth);
    EXPECT_EQ(storedWidthInFile(), defaultWidth);
}

TEST(EditorWindow, CtrlClickOpensTheContextMenu)
{
    OpenEditor open;
    auto& e = *open.editor;
    // Ctrl held with the left button counts as a right-click on the background too.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::ModifierKeys ctrlLeft(juce::ModifierKeys::leftButtonModifier |
                                      juce::ModifierKeys::ctrlModifier);
    const juce::MouseEvent ctrlClick(source, {600.0f, 120.0f}, ctrlLeft, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &e, &e,
                                     juce::Time::getCurrentTime(), {600.0f, 120.0f},
                                     juce::Time::getCurrentTime(), 1, false);
    // mouseDown gets the event directly, so the ctrl and left-button modifiers reach the editor as
    // built.
    e.mouseDown(ctrlClick);
    EXPECT_NE(findMenuWindow(), nullptr);
    EXPECT_EQ(openMenuItemTexts(), juce::StringArray("Reset UI Size"));
    dismissMenus();
}

TEST(EditorWindow, LogoAreaShowsAHandAndOpensTheAboutBox)
{
    OpenEditor open;
    auto& e = *open.editor;
    Mouse mouse(e);

    // The same edges isInLogoArea has at 1062: x 319 and y 100 are inside, while x 320 or y 101 is
    // outside.
    mouse.moveTo({319.0f, 100.0f});
    EXPECT_EQ(e.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor));
    mouse.moveTo({320.0f, 100.0f});
    EXPECT_EQ(e.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
    mouse.moveTo({10.0f, 101.0f});
    EXPECT_EQ(e.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));

    // A press outside the logo does nothing.
    mouse.press();
    mouse.release();
    EXPECT_FALSE(Access::overlay(e).isVisible());

    mouse.moveTo({150.0f, 60.0f});
    mouse.press();
    mouse.release();
    EXPECT_TRUE(Access::overlay(e).isVisible());
    EXPECT_EQ(Access::overlay(e).getContent(), &Access::aboutDialog(e));
    // The overlay hosts only the about box, with no input dialog left in it.
    EXPECT_EQ(Access::overlay(e).getNumChildComponents(), 1);

    // Cursors of the controls.
    EXPECT_EQ(Access::presetLabel(e).getMouseCursor(),
              juce::MouseCursor(juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ(Access::stereoButton(e).getMouseCursor(),
              juce::MouseCursor(juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ(Access::nextButton(e).getMouseCursor(),
              juce::MouseCursor(juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ(Access::stagesSpinner(e).getMouseCursor(),
              juce::MouseCursor(juce::MouseCursor::BottomEdgeResizeCursor));
    EXPECT_EQ(Access::cornerHandle(e).getMouseCursor(),
              juce::MouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor));
    // Freeze keeps the normal cursor while the other buttons and the preset label show a pointing
    // hand.
    EXPECT_EQ(Access::freezeButton(e).getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
}

TEST(EditorWindow, HostScaleFactorSetsLimitsAndRestoresTheSize)
{
    for (float scale : {1.5f, 2.0f})
    {
        pluginSettings.pluginWidth = -1;
        PluginSettings::save();
        OpenEditor open(false);
        auto& e = *open.editor;
        const int widthBefore = e.getWidth();

        // setScaleFactor applies the host scale as the editor's own transform and recomputes the
        // limits from the display for that scale.
        e.setScaleFactor(scale);
        EXPECT_EQ(e.getTransform(), juce::AffineTransform::scale(scale));
        EditorSizing::SizeLimits expectedLimits;
        EditorSizing::updateSizeLimits(expectedLimits, Access::display(e), scale);
        const auto limits = Access::limits(e);
        EXPECT_EQ(limits.minimumWidth, expectedLimits.minimumWidth) << scale;
        EXPECT_EQ(limits.maximumWidth, expectedLimits.maximumWidth) << scale;
        EXPECT_EQ(limits.maximumHeight, expectedLimits.maximumHeight) << scale;

        // The restore stores the width the editor had before it, then applies the default.
        ASSERT_TRUE(pumpUntil([&] { return pluginSettings.pluginWidth != -1; }));
        EXPECT_EQ(pluginSettings.pluginWidth, widthBefore);
        EXPECT_EQ(storedWidthInFile(), widthBefore);
        const auto expected =
            EditorSizing::constrainEditorSize(EditorSizing::defaultEditorWidth(Access::display(e)), limits);
        EXPECT_EQ(e.getWidth(), expected.width) << scale;
        EXPECT_EQ(e.getHeight(), expected.height) << scale;
    }

    // A stored width is restored under the new limits.
    pluginSettings.pluginWidth = 1000;
    PluginSettings::save();
    OpenEditor open(false);
    open.editor->setScaleFactor(2.0f);
    const auto expected = EditorSizing::constrainEditorSize(1000, Access::limits(*open.editor));
    // Under scale 2 the stored 1000 is constrained by the new limits, and the setting stays 1000.
    EXPECT_TRUE(pumpUntil([&] { return open.editor->getWidth() == expected.width; }));
    EXPECT_EQ(pluginSettings.pluginWidth, 1000);
}

TEST(EditorWindow, VisibilityChangeRestoresTheDefaultWithoutStoring)
{
    pluginSettings.pluginWidth = -1;
    PluginSettings::save();
    OpenEditor open(false);
    auto& e = *open.editor;
    // Setting 900 × 760 first means reaching the default width shows that the restore actually
    // ran.
    e.setSize(900, 760);
    const auto limits = Access::limits(e);
    e.setVisible(true); // visibilityChanged posts a restore with scale 0
    const auto expected =
        EditorSizing::constrainEditorSize(EditorSizing::defaultEditorWidth(Access::display(e)), limits);
    EXPECT_TRUE(pumpUntil([&] { return e.getWidth() == expected.width; }));
    EXPECT_EQ(e.getHeight(), expected.height);
    // This restore, unlike the scale-factor one, stores nothing: the setting and the file stay at
    // -1 and the transform at identity.
    EXPECT_EQ(pluginSettings.pluginWidth, -1);
    EXPECT_EQ(storedWidthInFile(), -1);
    EXPECT_TRUE(e.getTransform().isIdentity());
}

TEST(EditorWindow, ClosingWithASizeRestorePendingDoesNothingLater)
{
    pluginSettings.pluginWidth = -1;
    PluginSettings::save();
    {
        OpenEditor open(false);
        open.editor->setScaleFactor(2.0f); // posts a restore that would store a width
        open.editor->setVisible(true);     // and one more through visibilityChanged
        open.close();
    }
    pumpMessages(100);
    // Pumping after the editor has closed lets the pending restores come due, and no width ends up
    // stored.
    EXPECT_EQ(pluginSettings.pluginWidth, -1);
    EXPECT_EQ(storedWidthInFile(), -1);
}

TEST(EditorWindow, ClosingWithAMenuOpenLetsItsResultDoNothing)
{
    pluginSettings.pluginWidth = 900;
    PluginSettings::save();
    OpenEditor open;
    Mouse mouse(*open.editor);
    mouse.moveTo({600.0f, 120.0f});
    mouse.press(juce::ModifierKeys::rightButtonModifier);
    mouse.release();
    ASSERT_NE(findMenuWindow(), nullptr);

    open.editor.reset(); // the host closes the window while the menu is up
    ASSERT_TRUE(chooseMenuItem("Reset UI Size"));
    pumpMessages(100);
    // Choosing Reset UI Size after the editor is gone changes neither the setting nor the file.
    EXPECT_EQ(pluginSettings.pluginWidth, 900);
    EXPECT_EQ(storedWidthInFile(), 900);
}

TEST(EditorWindow, OpensAndClosesFiftyTimes)
{
    // One processor serves all fifty editors, and getActiveEditor returning null after each reset
    // checks that the processor lets go of every one.
    auto processor = std::make_unique<TolvarReverbAudioProcessor>();
    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        // Every fifth iteration goes on the desktop and is shown, the next is scaled by 1.5, the
        // next is closed with a dialog up and a knob hovered, and the other two are plain.
        if (i % 5 == 0)
        {
            editor->addToDesktop(0);
            editor->setVisible(true);
        }
        else if (i % 5 == 1)
        {
            editor->setScaleFactor(1.5f);
        }
        else if (i % 5 == 2)
        {
            // Closed with a dialog up and a control hovered.
            auto& e = *static_cast<TolvarReverbAudioProcessorEditor*>(editor.get());
            e.showSavePresetDialog();
            e.mouseEnter(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {1.0f, 1.0f}, {},
                                          1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &Access::knobs(e)[1],
                                          &Access::knobs(e)[1], juce::Time::getCurrentTime(), {1.0f, 1.0f},
                                          juce::Time::getCurrentTime(), 0, false));
        }
        // Messages are pumped only when i is a multiple of 10, which always falls on the desktop
        // case, so the scaled editors are destroyed with their posted restore still queued; the
        // final pump runs whatever outlived its editor.
        pumpMessages(i % 10 == 0 ? 40 : 0);
        editor.reset();
        EXPECT_EQ(processor->getActiveEditor(), nullptr);
    }
    pumpMessages(50);
}

TEST(EditorWindow, OpensAndClosesWhileAudioRuns)
{
    auto processor = std::make_unique<TolvarReverbAudioProcessor>();
    // Rate and block size are set before prepareToPlay so the audio thread's 256-sample stereo
    // blocks match what was prepared.
    processor->setRateAndBufferSizeDetails(48000.0, 256);
    processor->prepareToPlay(48000.0, 256);

    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            // The buffer and MIDI belong to the audio thread alone; fixed-seed noise between -0.25
            // and 0.25 gives non-silent input on every run.
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            juce::Random random(1);
            while (running.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int s = 0; s < 256; ++s)
                        buffer.setSample(ch, s, random.nextFloat() * 0.5f - 0.25f);
                processor->processBlock(buffer, midi);
                blocks.fetch_add(1);
            }
        });

    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditorIfNeeded());
        auto& e = *static_cast<TolvarReverbAudioProcessorEditor*>(editor.get());
        // Each editor moves a different knob to a value from 0 to 6/7 while processBlock runs, so
        // message-thread parameter writes overlap audio-thread reads.
        Access::knobs(e)[size_t(i % 12)].setValue((i % 7) / 7.0);
        pumpMessages(i % 10 == 0 ? 40 : 1);
        editor.reset();
    }

    running = false;
    audio.join();
    // At least one block must have run, or nothing overlapped the editors.
    EXPECT_GT(blocks.load(), 0);
    processor->releaseResources();
}

TEST(EditorWindow, OpensAndClosesWhileStateIsRestoredOnAnotherThread)
{
    writePresetFile("Alpha.xml", presetXml("Alpha", 0.25f));
    writePresetFile("Beta.xml", presetXml("Beta", 0.75f));
    auto processor = std::make_unique<TolvarReverbAudioProcessor>();

    // The two states are captured with Alpha and then Beta loaded, so the restorer swaps between
    // two presets.
    juce::MemoryBlock alpha, beta;
    processor->loadPreset("Alpha");
    processor->getStateInformation(alpha);
    processor->loadPreset("Beta");
    processor->getStateInformation(beta);

    std::atomic<bool> running{true};
    std::atomic<int> restores{0};
    std::thread restorer(
        [&]
        {
            while (running.load())
            {
                // Alternates the two states by the parity of the count, restoring about every
                // millisecond while editors open and close.
                const auto& state = (restores.load() % 2 == 0) ? alpha : beta;
                processor->setStateInformation(state.getData(), int(state.getSize()));
                restores.fetch_add(1);
                juce::Thread::sleep(1);
            }
        });

    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditorIfNeeded());
        pumpMessages(i % 10 == 0 ? 30 : 2);
        editor.reset();
    }

    running = false;
    restorer.join();
    pumpMessages(50);
    EXPECT_GT(restores.load(), 0);

    // The label shows the name that is current once the thread has stopped.
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditorIfNeeded());
    auto& e = *static_cast<TolvarReverbAudioProcessorEditor*>(editor.get());
    pumpMessages(30);
    EXPECT_EQ(Access::presetLabel(e).getText(), processor->getProgramName(0).toUpperCase());
}

TEST(EditorWindow, PresetLabelRefreshFromAnotherThreadArrivesOnTheMessageThread)
{
    OpenEditor open(false);
    auto& e = *open.editor;
    // changeProgramName is called off the message thread, so the upper-cased label changes only
    // once the message loop runs.
    std::thread other([&] { open.processor->changeProgramName(0, "Night Hall"); });
    other.join();
    EXPECT_TRUE(pumpUntil([&] { return Access::presetLabel(e).getText() == "NIGHT HALL"; }));

    // On the message thread the label changes at once.
    open.processor->changeProgramName(0, "Small Room");
    EXPECT_EQ(Access::presetLabel(e).getText(), "SMALL ROOM");
}
