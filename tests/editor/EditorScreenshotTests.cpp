/*
 * Renders the editor window to image files at two sizes, 1062 × 897 and 1.5 times that, in each
 * visual state: idle, a hovered knob, the preset menu open, the save dialog, the save-failed
 * dialog and the about box. One editor per size is walked through the states in sequence, so the
 * overlay is hidden after each dialog picture before the next dialog is shown.
 */
#include "WindowTestSupport.h"

#include "processor/PluginSettings.h"

using namespace windowtest;
using Access = EditorTestAccess;

namespace
{
// Checks that the snapshot matches the editor's current size, then saves it as
// window-<width>x<height>-<state>; menuAt is passed through to snapshotWindow, and only the
// preset-menu picture gives it a point other than the default.
void saveWindow(TolvarReverbAudioProcessorEditor& e, const juce::String& state,
                juce::Point<int> menuAt = {-1, -1})
{
    const auto image = snapshotWindow(e, menuAt);
    EXPECT_EQ(image.getWidth(), e.getWidth());
    EXPECT_EQ(image.getHeight(), e.getHeight());
    saveArtefact(image,
                 "window-" + juce::String(e.getWidth()) + "x" + juce::String(e.getHeight()) + "-" + state);
}
} // namespace

// Pictures for a person to check that the controls line up with the captions of
// the background; they land in the build folder's tests/editor/artefacts.
TEST(EditorScreenshots, WholeWindowInEveryState)
{
    // Three presets on disk give the preset menu entries to draw; Cathedral is the one loaded for
    // every picture.
    writePresetFile("Cathedral.xml", presetXml("Cathedral", 0.6f));
    writePresetFile("Plate.xml", presetXml("Plate", 0.4f));
    writePresetFile("Small Room.xml", presetXml("Small Room", 0.5f));

    struct Size
    {
        int width, height;
    };
    for (const auto size : {Size{1062, 897}, Size{1593, 1345}})
    {
        OpenEditor open;
        auto& e = *open.editor;
        open.processor->loadPreset("Cathedral");
        setParameter(*open.processor, decayIndex, 0.5f);
        setParameter(*open.processor, stereoIndex, 1.0f);
        e.setSize(size.width, size.height);
        Mouse mouse(e);
        mouse.moveTo({2.0f, float(size.height) - 120.0f});
        pumpMessages(60);
        saveWindow(e, "idle");

        mouse.moveToCentre(Access::knobs(e)[2]);
        // Decay is knob 2 and was set to a normalised 0.5 above, which reads 1.89 SEC; the failure
        // message prints the text and hovered index actually seen.
        EXPECT_TRUE(pumpUntil([&] { return Access::parameterLabel(e).getText() == "DECAY: 1.89 SEC"; }))
            << Access::parameterLabel(e).getText() << " " << Access::hoveredParameter(e);
        saveWindow(e, "hovered");

        mouse.clickCentre(Access::presetLabel(e));
        ASSERT_TRUE(pumpUntil([] { return findMenuWindow() != nullptr; }));
        pumpMessages(60);
        saveWindow(e, "preset-menu", mouse.position.roundToInt());
        dismissMenus();

        e.showSavePresetDialog();
        Access::inputDialog(e).getTextBox().setText("Cathedral Long", false);
        pumpMessages(30);
        saveWindow(e, "save-dialog");
        Access::overlay(e).setVisible(false);

        e.showSaveFailedDialog("Cathedral Long");
        pumpMessages(30);
        saveWindow(e, "save-failed-dialog");
        Access::overlay(e).setVisible(false);

        e.showAboutDialog();
        pumpMessages(30);
        saveWindow(e, "about-dialog");
    }
}
