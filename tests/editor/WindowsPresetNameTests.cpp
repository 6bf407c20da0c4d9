// The save dialog on Windows: names that Windows' file system refuses or reads as something else
// (devices, drive and stream separators, wildcards) are refused by Save, and nothing in the data
// folder is created, changed or deleted. Runs under Wine in a prefix made for the test run.
#include "WindowTestSupport.h"
#include "processor/PluginSettings.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <windows.h>

namespace
{
using Access = EditorTestAccess;

juce::File dataFolder()
{
    return juce::File(juce::SystemStats::getEnvironmentVariable("APPDATA", {}))
        .getChildFile("Orrindale\\Quillmere");
}

// Every file under the data folder with its size and modification time, and every folder.
std::map<juce::String, juce::String> listing()
{
    std::map<juce::String, juce::String> entries;
    for (const auto& entry :
         juce::RangedDirectoryIterator(dataFolder(), true, "*", juce::File::findFilesAndDirectories))
        entries[entry.getFile().getRelativePathFrom(dataFolder())] =
            entry.isDirectory() ? juce::String("folder")
                                : juce::String(entry.getFileSize()) + " bytes, modified " +
                                      juce::String(entry.getModificationTime().toMilliseconds());
    return entries;
}

void pressSave(TolvarReverbAudioProcessorEditor& editor, const juce::String& name)
{
    auto& dialog = Access::inputDialog(editor);
    dialog.getTextBox().setText(name, false);
    // What a click on the button runs, called at once: the dialog's own wiring to the editor.
    dialog.getButton(0)->onClick();
    messagepump::pumpMessages(30);
}
} // namespace

TEST(WindowsPresetNames, SaveRefusesWhatWindowsRefusesAndTouchesNoFile)
{
    auto processor = std::make_unique<TolvarReverbAudioProcessor>();
    std::unique_ptr<TolvarReverbAudioProcessorEditor> editor(
        static_cast<TolvarReverbAudioProcessorEditor*>(processor->createEditor()));
    processor->changeProgramName(0, "Current");

    // Existing files with the names the refused ones would become or stand for.
    const auto presets = dataFolder().getChildFile("Presets");
    ASSERT_TRUE(presets.getChildFile("a.xml").replaceWithText("<Quillmere/>"));
    ASSERT_TRUE(presets.getChildFile("x.xml").replaceWithText("<Quillmere/>"));
    ASSERT_TRUE(presets.getChildFile("Kept.xml").replaceWithText("<Quillmere/>"));
    const auto before = listing();

    editor->showSavePresetDialog();
    for (const char* name : {"CON", "con", "CON.txt", "NUL", "PRN", "AUX", "COM1", "LPT9", "a:b", "C:x", "x?",
                             "x*", "a<b", "a>b", "a|b", "a\"b", "Kept.", "Kept "})
    {
        pressSave(*editor, name);
        EXPECT_TRUE(Access::overlay(*editor).isVisible()) << name; // the dialog stays for another name
        EXPECT_EQ(processor->getProgramName(0), "Current") << name;
        EXPECT_EQ(listing(), before) << name;
    }

    // A name Windows takes still saves.
    pressSave(*editor, "Console Hall");
    EXPECT_FALSE(Access::overlay(*editor).isVisible());
    EXPECT_TRUE(presets.getChildFile("Console Hall.xml").existsAsFile());
    EXPECT_EQ(processor->getProgramName(0), "Console Hall");
    auto after = listing();
    after.erase("Presets\\Console Hall.xml");
    EXPECT_EQ(after, before);

    editor.reset();
    processor.reset();
}

int main(int argc, char** argv)
{
    // The data folder is the Windows account's own: only a Wine prefix made for the run is ours.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr ||
        juce::SystemStats::getEnvironmentVariable("QUILLMERE_SCRATCH_WINEPREFIX", {}).isEmpty())
    {
        std::cerr << "not in a scratch Wine prefix: refusing to touch this machine's plug-in files\n";
        return 2;
    }
    dataFolder().deleteRecursively();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    dataFolder().deleteRecursively();
    return result;
}
