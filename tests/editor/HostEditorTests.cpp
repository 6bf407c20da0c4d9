// Opens the editor the way a DAW does: the built VST3 bundle loaded through JUCE's
// own VST3 hosting, the view created by the host and embedded in a host window.
#include "HostEditorSupport.h"

#include <gtest/gtest.h>

#include <iostream>

#if !JUCE_WINDOWS
#include <X11/Xlib.h> // last: its macros clash with other headers
#endif

using namespace host_editor;

TEST(HostEditor, OpensThroughTheHostAtTheDefaultSizeAndCloses)
{
    settingsFile().deleteFile();
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->hasEditor());

    for (int round = 0; round < 5; ++round)
    {
        auto editor = openEditor(*plugin);
        ASSERT_NE(editor, nullptr);
        pumpMessages(100);

        // Nothing stored and a 1920-wide display: a third of it is less than the layout width.
        EXPECT_EQ(editor->getWidth(), 1062) << round;
        EXPECT_EQ(editor->getHeight(), 897) << round;
        // The wrapper hands the host's scale to the editor as it attaches, and with
        // nothing stored the size restore stores the width the window has.
        EXPECT_TRUE(pumpUntil([] { return storedWidth() == 1062; })) << round;

        plugin->getParameters()[0]->setValueNotifyingHost(0.5f);
        pumpMessages(20);
        editor.reset();
        pumpMessages(20);
    }
}

TEST(HostEditor, HostScaleFactorResizesTheView)
{
    settingsFile().deleteFile();
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    auto editor = openEditor(*plugin);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(pumpUntil([] { return storedWidth() == 1062; })) << storedWidth();

    // The host's content scale reaches the plug-in's editor: new limits for the display
    // (at scale 2 on 1920 x 1080, at most 0.9 * 1080 / 2 = 486 high, so 575 wide), then the
    // stored width restored under them (575 x 485), drawn twice as large.
    editor->setScaleFactor(2.0f);
    EXPECT_TRUE(pumpUntil([&] { return editor->getWidth() == 1150; })) << editor->getWidth();
    EXPECT_EQ(editor->getHeight(), 970);
    EXPECT_EQ(storedWidth(), 1062);

    // Closed once every resize has settled: JUCE's own XEmbed host window posts
    // raw callbacks on resizes, so a test host must not close with those pending.
    pumpMessages(500);
    editor.reset();
    pumpMessages(50);
    plugin.reset();
    pumpMessages(20);
}

int main(int argc, char** argv)
{
    // The plug-in's files go into a scratch data folder, set up before anything reads it.
    const auto scratch = quillmere_host::useScratchDataFolder();
    if (scratch == juce::File())
    {
        std::cerr << "no scratch data folder: refusing to touch this machine's plug-in files\n";
        return 2;
    }

    int result = 0;
    {
        ::testing::InitGoogleTest(&argc, argv);
#if !JUCE_WINDOWS
        // JUCE uses some window-manager atoms unchecked; a bare X server has none
        // until a client creates them, and forgets them when its last client goes.
        ::Display* atomKeeper = XOpenDisplay(nullptr);
        if (atomKeeper != nullptr)
        {
            for (const char* name :
                 {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
                XInternAtom(atomKeeper, name, False);
            const int screen = DefaultScreen(atomKeeper);
            XWarpPointer(atomKeeper, None, DefaultRootWindow(atomKeeper), 0, 0, 0, 0,
                         DisplayWidth(atomKeeper, screen) - 1, DisplayHeight(atomKeeper, screen) - 1);
            XSync(atomKeeper, False);
        }
#endif
        {
            juce::ScopedJuceInitialiser_GUI juce;
            result = RUN_ALL_TESTS();
        }
#if !JUCE_WINDOWS
        if (atomKeeper != nullptr)
            XCloseDisplay(atomKeeper);
#endif
    }

    scratch.deleteRecursively();
    return result;
}
