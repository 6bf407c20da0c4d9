#include "WindowTestSupport.h"

#include "processor/PluginSettings.h"

#include <limits>

using namespace windowtest;
using Access = EditorTestAccess;

// Sizes below are worked out by hand for the display these tests run on (xvfb-run with a
// 1920 x 1080 screen): default width 1062 (a third of 1920 is less), and at host scale 1
// the limits 600 to 1150 wide (0.9 of the height, 972, times 1062 / 897) and 972 high.
namespace
{
int storedWidthInFile()
{
    const auto json = juce::JSON::parse(settingsFile());
    return json.hasProperty("PluginWidth") ? int(json["PluginWidth"]) : -999;
}

void expectTheTestDisplay(const TolvarReverbAudioProcessorEditor& e)
{
    const auto* display = Access::display(e);
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(display->totalArea, juce::Rectangle<int>(0, 0, 1920, 1080));
    ASSERT_EQ(display->userArea, juce::Rectangle<int>(0, 0, 1920, 1080));
}
} // namespace

TEST(EditorWindow, OpensAtTheStoredWidthOrTheDefault)
{
    pluginSettings.pluginWidth = -1;
    {
        OpenEditor open(false);
        expectTheTestDisplay(*open.editor);
        EXPECT_EQ(open.editor->getWidth(), 1062);
        EXPECT_EQ(open.editor->getHeight(), 897);
        const auto limits = Access::limits(*open.editor);
        EXPECT_EQ(limits.minimumWidth, 600);
        EXPECT_EQ(limits.maximumWidth, 1150);
        EXPECT_EQ(limits.maximumHeight, 972);
        EXPECT_EQ(pluginSettings.pluginWidth, -1); // construction never stores
    }

    // A stored width passes through the limits; the processor reloads it from the file.
    struct Case
    {
        int stored, width, height;
    };
    // Any int a settings file can give, negative or huge, ends within the limits.
    for (const auto& c : {Case{900, 900, 760}, Case{5, 600, 506}, Case{99999, 1150, 971}, Case{-5, 600, 506},
                          Case{2000000, 1150, 971}, Case{std::numeric_limits<int>::max(), 1150, 971},
                          Case{std::numeric_limits<int>::min(), 600, 506}})
    {
        pluginSettings.pluginWidth = c.stored;
        PluginSettings::save();
        OpenEditor open(false);
        EXPECT_EQ(open.editor->getWidth(), c.width) << c.stored;
        EXPECT_EQ(open.editor->getHeight(), c.height) << c.stored;
    }
}

TEST(EditorWindow, CornerDragResizesAndStoresTheWidth)
{
    pluginSettings.pluginWidth = -1;
    OpenEditor open;
    auto& e = *open.editor;
    expectTheTestDisplay(e);
    ASSERT_EQ(e.getWidth(), 1062);
    Mouse mouse(e);

    // Each drag starts where the last one ended and follows the larger of the two distances.
    struct Drag
    {
        float dx, dy;
        int width, height, corner;
    };
    const Drag drags[] = {{-50.0f, -200.0f, 1012, 854, 34},
                          {40.0f, 10.0f, 1052, 888, 34},
                          {5.0f, 60.0f, 1112, 939, 35},
                          {-900.0f, -900.0f, 600, 506, 34}}; // 212 wanted, held at the minimum
    for (const auto& drag : drags)
    {
        auto& corner = Access::cornerHandle(e);
        mouse.moveToCentre(corner);
        const auto start = mouse.position;
        mouse.press();
        mouse.dragTo(start + juce::Point<float>(drag.dx * 0.5f, drag.dy * 0.5f));
        mouse.dragTo(start + juce::Point<float>(drag.dx, drag.dy));
        EXPECT_EQ(e.getWidth(), drag.width) << drag.dx << "," << drag.dy;
        EXPECT_EQ(e.getHeight(), drag.height) << drag.dx << "," << drag.dy;
        // The handle follows the corner while dragging.
        const int c = drag.corner;
        EXPECT_EQ(corner.getBounds(), juce::Rectangle<int>(drag.width - c, drag.height - c, c, c));
        mouse.release();
        EXPECT_EQ(pluginSettings.pluginWidth, drag.width);
        EXPECT_EQ(storedWidthInFile(), drag.width);
    }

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

    mouse.moveTo({600.0f, 120.0f});
    mouse.press(juce::ModifierKeys::rightButtonModifier);
    mouse.release();
    ASSERT_TRUE(chooseMenuItem("Reset UI Size"));
    // The default width with the height from the double ratio: 896.99999... truncates to 896.
    ASSERT_TRUE(pumpUntil([&] { return e.getWidth() == 1062; }));
    EXPECT_EQ(e.getHeight(), 896);
    EXPECT_EQ(pluginSettings.pluginWidth, 1062);
    EXPECT_EQ(storedWidthInFile(), 1062);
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
    EXPECT_EQ(Access::freezeButton(e).getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
}

TEST(EditorWindow, HostScaleFactorSetsLimitsAndRestoresTheSize)
{
    // The limits shrink by the scale: minimum 600 / scale, maximum 0.9 of the display over the
    // scale, held to the aspect ratio by the height (1080 * 0.9 / scale); the default width
    // 1062 is then more than the maximum and is held to it.
    struct Case
    {
        float scale;
        int minimumWidth, maximumWidth, maximumHeight, width, height;
    };
    for (const auto& c : {Case{1.5f, 400, 767, 648, 767, 647}, Case{2.0f, 300, 575, 486, 575, 485}})
    {
        pluginSettings.pluginWidth = -1;
        PluginSettings::save();
        OpenEditor open(false);
        auto& e = *open.editor;
        expectTheTestDisplay(e);
        ASSERT_EQ(e.getWidth(), 1062);

        e.setScaleFactor(c.scale);
        EXPECT_EQ(e.getTransform(), juce::AffineTransform::scale(c.scale));
        const auto limits = Access::limits(e);
        EXPECT_EQ(limits.minimumWidth, c.minimumWidth) << c.scale;
        EXPECT_EQ(limits.maximumWidth, c.maximumWidth) << c.scale;
        EXPECT_EQ(limits.maximumHeight, c.maximumHeight) << c.scale;

        // The restore stores the width the editor had before it, then applies the default.
        ASSERT_TRUE(pumpUntil([&] { return pluginSettings.pluginWidth != -1; }));
        EXPECT_EQ(pluginSettings.pluginWidth, 1062);
        EXPECT_EQ(storedWidthInFile(), 1062);
        EXPECT_EQ(e.getWidth(), c.width) << c.scale;
        EXPECT_EQ(e.getHeight(), c.height) << c.scale;
    }

    // A stored width is restored under the new limits.
    pluginSettings.pluginWidth = 1000;
    PluginSettings::save();
    OpenEditor open(false);
    open.editor->setScaleFactor(2.0f);
    EXPECT_TRUE(pumpUntil([&] { return open.editor->getWidth() == 575; }));
    EXPECT_EQ(open.editor->getHeight(), 485);
    EXPECT_EQ(pluginSettings.pluginWidth, 1000);
}

TEST(EditorWindow, VisibilityChangeRestoresTheDefaultWithoutStoring)
{
    pluginSettings.pluginWidth = -1;
    PluginSettings::save();
    OpenEditor open(false);
    auto& e = *open.editor;
    e.setSize(900, 760);
    e.setVisible(true); // visibilityChanged posts a restore with scale 0
    EXPECT_TRUE(pumpUntil([&] { return e.getWidth() == 1062; }));
    EXPECT_EQ(e.getHeight(), 897);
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
    EXPECT_EQ(pluginSettings.pluginWidth, 900);
    EXPECT_EQ(storedWidthInFile(), 900);
}
