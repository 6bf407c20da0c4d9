#include "WindowTestSupport.h"

#include "editor/PresetMenu.h"
#include "editor/Theme.h"
#include "processor/Parameters.h"
#include "processor/PluginSettings.h"
#include "processor/PresetFiles.h"
#include "processor/PresetName.h"
#include "processor/StateEnvelope.h"
#include "tests/processor/FileSizeLimit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iterator>
#include <memory>

using namespace windowtest;
using Access = EditorTestAccess;

namespace
{
void clearPresets()
{
    presetsFolder().deleteRecursively();
    presetsFolder().createDirectory();
}

void addPresets(std::initializer_list<const char*> names)
{
    float dry = 0.1f;
    for (const char* name : names)
    {
        writePresetFile(juce::String(name) + ".xml", presetXml(name, dry));
        dry += 0.1f;
    }
}

// Presses the preset label as a user would and returns the menu's item texts.
juce::StringArray openPresetMenu(TolvarReverbAudioProcessorEditor& e)
{
    Mouse mouse(e);
    mouse.clickCentre(Access::presetLabel(e));
    return openMenuItemTexts();
}

void choose(TolvarReverbAudioProcessorEditor& e, const juce::String& item)
{
    openPresetMenu(e);
    ASSERT_TRUE(chooseMenuItem(item)) << item;
    pumpMessages(30);
}

juce::String labelText(TolvarReverbAudioProcessorEditor& e)
{
    return Access::presetLabel(e).getText();
}

// A valid preset file of exactly the given size: blanks before the root's end tag.
juce::String presetXmlOfSize(const juce::String& presetName, float dry, size_t bytes)
{
    const auto text = presetXml(presetName, dry);
    const auto padding = (int)(bytes - text.getNumBytesAsUTF8());
    return text.replace("</Quillmere>", juce::String::repeatedString(" ", padding) + "</Quillmere>");
}

// Types a name into the Save Preset dialog and presses "Save".
void saveAs(TolvarReverbAudioProcessorEditor& e, const juce::String& name)
{
    choose(e, "Save Preset");
    Access::inputDialog(e).getTextBox().setText(name, false);
    Mouse(e).clickCentre(*Access::inputDialog(e).getButton(0));
}

juce::MemoryBlock contentOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

// Presses the button of the message dialog that the overlay shows.
void pressMessageButton(TolvarReverbAudioProcessorEditor& e)
{
    ASSERT_EQ(Access::overlay(e).getContent(), &Access::messageDialog(e));
    Mouse(e).clickCentre(Access::messageDialog(e).getButton());
}
} // namespace

TEST(PresetList, ListsEveryFileSortedWithoutExtension)
{
    clearPresets();
    EXPECT_TRUE(getPresetNames().isEmpty());

    writePresetFile("beta.xml", "x");
    writePresetFile("Alpha.xml", "x");
    writePresetFile("Gamma.txt", "x");
    writePresetFile("Alpha.json", "x"); // same name twice
    writePresetFile(".hidden.xml", "x");
    writePresetFile("noextension", "x");
    presetsFolder().getChildFile("Folder.xml").createDirectory();
    presetsFolder().getChildFile("Folder.xml").getChildFile("Inner.xml").replaceWithText("x");

    const auto names = getPresetNames();
    ASSERT_EQ(names.size(), 6);
    EXPECT_EQ(names[0], ".hidden");
    EXPECT_EQ(names[1], "Alpha");
    EXPECT_EQ(names[2], "Alpha");
    EXPECT_EQ(names[3], "beta");
    EXPECT_EQ(names[4], "Gamma");
    EXPECT_EQ(names[5], "noextension");

    presetsFolder().deleteRecursively();
    EXPECT_TRUE(getPresetNames().isEmpty());
}

TEST(PresetMenu, ShowsSaveDeleteAndEveryPreset)
{
    clearPresets();
    OpenEditor open;
    EXPECT_EQ(openPresetMenu(*open.editor), juce::StringArray("Save Preset", "Delete Preset"));
    dismissMenus();

    addPresets({"Hall", "Cave"});
    writePresetFile("Notes.txt", "not a preset");
    EXPECT_EQ(openPresetMenu(*open.editor),
              juce::StringArray("Save Preset", "Delete Preset", "Cave", "Hall", "Notes"));
    dismissMenus();

    // The item ids behind the texts.
    const auto menu = buildPresetMenu({"Cave", "Hall"});
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        ids.push_back(it.getItem().isSeparator ? -1 : it.getItem().itemID);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, -1, 10000, 10001}));

    // A right-click on the label opens nothing.
    Mouse mouse(*open.editor);
    mouse.moveToCentre(Access::presetLabel(*open.editor));
    mouse.press(juce::ModifierKeys::rightButtonModifier);
    mouse.release();
    EXPECT_EQ(findMenuWindow(), nullptr);
}

TEST(PresetMenu, ChoosingAPresetLoadsIt)
{
    clearPresets();
    addPresets({"Cave", "Hall"}); // Dry 0.1 and 0.2
    writePresetFile("Room.txt", "other");
    OpenEditor open;
    auto& e = *open.editor;

    choose(e, "Hall");
    EXPECT_EQ(open.processor->getProgramName(0), "Hall");
    EXPECT_EQ(labelText(e), "HALL");
    EXPECT_NEAR(open.processor->getParameterValue(dryIndex), 0.2f, 1e-4f);

    // A file of another extension loads nothing.
    choose(e, "Room");
    EXPECT_EQ(open.processor->getProgramName(0), "Hall");
    EXPECT_EQ(labelText(e), "HALL");

    // Dismissing the menu changes nothing.
    openPresetMenu(e);
    dismissMenus();
    EXPECT_EQ(open.processor->getProgramName(0), "Hall");
}

TEST(PresetMenu, ArrowsStepThroughThePresetsAndWrapAround)
{
    clearPresets();
    OpenEditor open;
    auto& e = *open.editor;
    Mouse mouse(e);
    auto& next = Access::nextButton(e);
    auto& previous = Access::previousButton(e);

    // Empty folder: nothing happens.
    const auto before = open.processor->getProgramName(0);
    mouse.clickCentre(next);
    mouse.clickCentre(previous);
    EXPECT_EQ(open.processor->getProgramName(0), before);

    addPresets({"alpha", "Beta", "gamma"});
    // Not in the list: both go to the first.
    open.processor->changeProgramName(0, "-----");
    mouse.clickCentre(next);
    EXPECT_EQ(open.processor->getProgramName(0), "alpha");
    open.processor->changeProgramName(0, "ALPHA"); // case counts
    mouse.clickCentre(previous);
    EXPECT_EQ(open.processor->getProgramName(0), "alpha");

    const char* forward[] = {"Beta", "gamma", "alpha", "Beta"};
    for (const char* name : forward)
    {
        mouse.clickCentre(next);
        EXPECT_EQ(open.processor->getProgramName(0), name);
        EXPECT_EQ(labelText(e), juce::String(name).toUpperCase());
    }
    const char* backward[] = {"alpha", "gamma", "Beta"};
    for (const char* name : backward)
    {
        mouse.clickCentre(previous);
        EXPECT_EQ(open.processor->getProgramName(0), name);
    }

    // With one preset, both arrows load it again.
    clearPresets();
    addPresets({"Solo"});
    mouse.clickCentre(next);
    EXPECT_EQ(open.processor->getProgramName(0), "Solo");
    setParameter(*open.processor, dryIndex, 0.9f);
    mouse.clickCentre(previous);
    EXPECT_EQ(open.processor->getProgramName(0), "Solo");
    EXPECT_NEAR(open.processor->getParameterValue(dryIndex), 0.1f, 1e-4f);
}

TEST(PresetMenu, DeleteRemovesTheCurrentFileAndLoadsTheFirstRemaining)
{
    clearPresets();
    addPresets({"Cave", "Hall", "Room"});
    OpenEditor open;
    auto& e = *open.editor;

    open.processor->loadPreset("Hall");
    choose(e, "Delete Preset");
    EXPECT_FALSE(presetsFolder().getChildFile("Hall.xml").exists());
    EXPECT_EQ(open.processor->getProgramName(0), "Cave");
    EXPECT_EQ(labelText(e), "CAVE");

    choose(e, "Delete Preset");
    EXPECT_EQ(open.processor->getProgramName(0), "Room");
    choose(e, "Delete Preset");
    EXPECT_TRUE(getPresetNames().isEmpty());
    // Nothing left: the name stays.
    EXPECT_EQ(open.processor->getProgramName(0), "Room");
    EXPECT_EQ(labelText(e), "ROOM");

    // No file for the current name: nothing is deleted.
    addPresets({"Keep"});
    open.processor->changeProgramName(0, "-----");
    choose(e, "Delete Preset");
    EXPECT_TRUE(presetsFolder().getChildFile("Keep.xml").existsAsFile());
}

TEST(PresetMenu, DeleteNeverReachesOutsideThePresetsFolder)
{
    clearPresets();
    const juce::File dataFolder(getPluginDataFolder());
    const auto outside = dataFolder.getChildFile("Outside.xml");
    ASSERT_TRUE(outside.replaceWithText("keep me"));
    const auto settingsBefore = settingsFile().loadFileAsString();
    OpenEditor open;

    for (const char* name : {"../Outside", "..", "../Settings", "/tmp/Outside", "sub/../../Outside"})
    {
        open.processor->changeProgramName(0, name);
        choose(*open.editor, "Delete Preset");
        EXPECT_TRUE(outside.existsAsFile()) << name;
        EXPECT_TRUE(settingsFile().existsAsFile()) << name;
    }
    EXPECT_TRUE(dataFolder.isDirectory());
}

TEST(PresetMenu, SavePresetThroughTheDialog)
{
    clearPresets();
    OpenEditor open;
    auto& e = *open.editor;
    auto& overlay = Access::overlay(e);
    auto& dialog = Access::inputDialog(e);
    Mouse mouse(e);
    setParameter(*open.processor, decayIndex, 0.3f);

    choose(e, "Save Preset");
    ASSERT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.getContent(), &dialog);
    EXPECT_EQ(dialog.getTitleText(), "Save Preset");
    ASSERT_EQ(dialog.getNumButtons(), 2);
    EXPECT_EQ(dialog.getButton(0)->getButtonText(), "Save");
    EXPECT_EQ(dialog.getButton(1)->getButtonText(), "Cancel");
    EXPECT_TRUE(dialog.getTextBox().isEmpty());

    dialog.getTextBox().setText("my Plate & Co", false);
    mouse.clickCentre(*dialog.getButton(0));
    EXPECT_FALSE(overlay.isVisible());
    const auto file = presetsFolder().getChildFile("my Plate & Co.xml");
    ASSERT_TRUE(file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml"));
    EXPECT_FALSE(text.endsWithChar('\0'));
    EXPECT_EQ(open.processor->getProgramName(0), "my Plate & Co");
    EXPECT_EQ(labelText(e), "MY PLATE & CO");

    // Loading it back gives the same values and name.
    setParameter(*open.processor, decayIndex, 0.9f);
    open.processor->changeProgramName(0, "-----");
    open.processor->loadPreset("my Plate & Co");
    EXPECT_NEAR(open.processor->getParameterValue(decayIndex), 0.3f, 1e-4f);
    EXPECT_EQ(open.processor->getProgramName(0), "my Plate & Co");

    // Saving again under the same name replaces the file; the text box starts empty.
    choose(e, "Save Preset");
    EXPECT_TRUE(dialog.getTextBox().isEmpty());
    dialog.getTextBox().setText("my Plate & Co", false);
    mouse.clickCentre(*dialog.getButton(0));
    EXPECT_EQ(getPresetNames(), juce::StringArray("my Plate & Co"));

    // Cancel writes nothing and keeps the name.
    choose(e, "Save Preset");
    dialog.getTextBox().setText("Other", false);
    mouse.clickCentre(*dialog.getButton(1));
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(presetsFolder().getChildFile("Other.xml").exists());
    EXPECT_EQ(open.processor->getProgramName(0), "my Plate & Co");

    // A press on the dimmed area hides the dialog and saves nothing.
    choose(e, "Save Preset");
    dialog.getTextBox().setText("Dimmed", false);
    mouse.moveTo({20.0f, 20.0f});
    mouse.press();
    mouse.release();
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(presetsFolder().getChildFile("Dimmed.xml").exists());
    EXPECT_EQ(open.processor->getProgramName(0), "my Plate & Co");
}

TEST(PresetMenu, SaveRefusesNamesThatLeaveThePresetsFolder)
{
    clearPresets();
    OpenEditor open;
    auto& e = *open.editor;
    auto& dialog = Access::inputDialog(e);
    Mouse mouse(e);
    const juce::File dataFolder(getPluginDataFolder());
    const auto settingsBefore = settingsFile().loadFileAsString();
    open.processor->changeProgramName(0, "Current");

    choose(e, "Save Preset");
    for (const char* name :
         {"", "   ", "../Escape", "..", ".", "a/b", "/tmp/Escape", "../Settings", "x\\y", "bad\x01name"})
    {
        dialog.getTextBox().setText(juce::String::fromUTF8(name), false);
        mouse.clickCentre(*dialog.getButton(0));
        EXPECT_TRUE(Access::overlay(e).isVisible()) << name; // the dialog stays for another name
        EXPECT_EQ(open.processor->getProgramName(0), "Current") << name;
    }
    EXPECT_TRUE(getPresetNames().isEmpty());
    EXPECT_FALSE(dataFolder.getChildFile("Escape.xml").exists());
    EXPECT_FALSE(juce::File("/tmp/Escape.xml").exists());
    EXPECT_EQ(settingsFile().loadFileAsString(), settingsBefore);

    // A good name afterwards still saves.
    dialog.getTextBox().setText("Fine Name", false);
    mouse.clickCentre(*dialog.getButton(0));
    EXPECT_FALSE(Access::overlay(e).isVisible());
    EXPECT_TRUE(presetsFolder().getChildFile("Fine Name.xml").existsAsFile());
}

TEST(PresetMenu, ClosingTheEditorWithTheMenuOpenLetsItsResultDoNothing)
{
    clearPresets();
    addPresets({"Cave", "Hall"});
    for (const char* item : {"Hall", "Delete Preset", "Save Preset"})
    {
        OpenEditor open;
        open.processor->loadPreset("Cave");
        openPresetMenu(*open.editor);
        ASSERT_NE(findMenuWindow(), nullptr);
        open.editor.reset();
        ASSERT_TRUE(chooseMenuItem(item));
        pumpMessages(50);
        EXPECT_EQ(open.processor->getProgramName(0), "Cave") << item;
        EXPECT_TRUE(presetsFolder().getChildFile("Cave.xml").existsAsFile()) << item;
    }
}

// A listed preset loads, by the menu and by the arrows, under any name the file system takes; a file
// over the size bound is listed but loads nothing, pipes and devices are not listed, and nothing
// outside the folder is read.
TEST(PresetMenu, ListedPresetsLoadByMenuAndByArrowsUnderAnyName)
{
    clearPresets();
    const char* listed[] = {".Dotted", "At bound", "back\\slash", "Ends with dot.", "Trailing "};
    const float dry[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    for (int i = 0; i < 5; ++i)
        writePresetFile(juce::String(listed[i]) + ".xml",
                        i == 1 ? presetXmlOfSize(listed[i], dry[i], maximumPresetFileBytes)
                               : presetXml(listed[i], dry[i]));

    writePresetFile("Over bound.xml", presetXmlOfSize("Over bound", 0.9f, maximumPresetFileBytes + 1));
    ASSERT_EQ(mkfifo(presetsFolder().getChildFile("Pipe.xml").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", presetsFolder().getChildFile("Zero.xml").getFullPathName().toRawUTF8()), 0);
    const auto outside = juce::File(getPluginDataFolder()).getChildFile("Outside.xml");
    ASSERT_TRUE(outside.replaceWithText(presetXml("Outside", 0.9f)));

    OpenEditor open;
    auto& e = *open.editor;
    auto& p = *open.processor;
    juce::StringArray expectedMenu("Save Preset", "Delete Preset");
    for (auto* name : listed)
        expectedMenu.add(name);
    expectedMenu.insert(6, "Over bound");
    EXPECT_EQ(openPresetMenu(e), expectedMenu);
    dismissMenus();

    p.changeProgramName(0, "-----");
    choose(e, "Over bound");
    EXPECT_EQ(p.getProgramName(0), "-----");

    for (int i = 0; i < 5; ++i)
    {
        p.changeProgramName(0, "-----");
        choose(e, listed[i]);
        EXPECT_EQ(p.getProgramName(0), listed[i]);
        EXPECT_NEAR(p.getParameterValue(dryIndex), dry[i], 1e-4f) << listed[i];
    }

    // From a name that leads out of the folder the arrows start at the first entry and never
    // reach the file it names.
    Mouse mouse(e);
    p.changeProgramName(0, "../Outside");
    for (int i = 0; i < 6; ++i)
    {
        mouse.clickCentre(Access::nextButton(e));
        EXPECT_EQ(p.getProgramName(0), listed[i % 5]);
        EXPECT_NEAR(p.getParameterValue(dryIndex), dry[i % 5], 1e-4f) << listed[i % 5];
    }
    p.changeProgramName(0, "../Outside");
    for (int i : {0, 4, 3, 2, 1, 0})
    {
        mouse.clickCentre(Access::previousButton(e));
        EXPECT_EQ(p.getProgramName(0), listed[i]);
    }
}

// A name the dialog takes is saved whole; one too long for the file system is refused there.
TEST(PresetMenu, SavedNamesAreWrittenWholeOrRefused)
{
    clearPresets();
    OpenEditor open;
    auto& e = *open.editor;
    auto& p = *open.processor;

    // "<name>.xml" takes 255 bytes, the most a file name holds, with one- and three-byte characters.
    const auto ascii = juce::String::repeatedString("n", 251);
    const auto wide = juce::String::repeatedString(juce::String::fromUTF8("混"), 83) + "ab";
    for (const auto& name : {ascii, wide})
    {
        ASSERT_EQ(name.getNumBytesAsUTF8(), 251u);
        setParameter(p, decayIndex, 0.6f);
        saveAs(e, name);
        EXPECT_FALSE(Access::overlay(e).isVisible());
        const auto file = presetsFolder().getChildFile(name + ".xml");
        ASSERT_TRUE(file.existsAsFile());
        EXPECT_TRUE(file.loadFileAsString().endsWith("</Quillmere>"));

        setParameter(p, decayIndex, 0.1f);
        p.changeProgramName(0, "-----");
        p.loadPreset(name);
        EXPECT_EQ(p.getProgramName(0), name);
        EXPECT_NEAR(p.getParameterValue(decayIndex), 0.6f, 1e-4f);
    }

    // One byte more: the dialog stays open, nothing is written and the name is kept.
    saveAs(e, ascii + "n");
    EXPECT_TRUE(Access::overlay(e).isVisible());
    EXPECT_EQ(p.getProgramName(0), wide);
    EXPECT_EQ(getPresetNames().size(), 2);
    Mouse(e).clickCentre(*Access::inputDialog(e).getButton(1));
}

// When the disk fills up during a save, the preset it was replacing stays as it was.
TEST(PresetMenu, FailedSaveKeepsTheExistingPreset)
{
    clearPresets();
    writePresetFile("Keep.xml", presetXml("Keep", 0.3f));
    const auto keep = presetsFolder().getChildFile("Keep.xml");
    const auto before = contentOf(keep);
    OpenEditor open;
    auto& e = *open.editor;

    {
        FileSizeLimit limit(100); // a state is some 1300 bytes
        ASSERT_TRUE(limit.isActive());
        saveAs(e, "Keep");
        pressMessageButton(e);
        saveAs(e, "Fresh");
        pressMessageButton(e);
    }
    EXPECT_EQ(contentOf(keep), before);
    EXPECT_FALSE(presetsFolder().getChildFile("Fresh.xml").exists()) << "no empty preset";
    const auto files = presetsFolder().findChildFiles(juce::File::findFilesAndDirectories, false, "*");
    ASSERT_EQ(files.size(), 1) << "no temporary file left";

    // The name stays as it was; with room again the save goes through.
    EXPECT_EQ(open.processor->getProgramName(0), "-----");
    saveAs(e, "Keep");
    EXPECT_NE(contentOf(keep), before);
    open.processor->changeProgramName(0, "-----");
    open.processor->loadPreset("Keep");
    EXPECT_EQ(open.processor->getProgramName(0), "Keep");
}

// The dialog refuses a name that a preset file's PresetName could not carry: it stays open for another
// name and nothing is written.
TEST(PresetMenu, SaveRefusesNamesAPresetCannotCarry)
{
    clearPresets();
    OpenEditor open;
    auto& e = *open.editor;
    auto& dialog = Access::inputDialog(e);
    open.processor->changeProgramName(0, "Current");

    choose(e, "Save Preset");
    for (const juce::juce_wchar c : {0xfffe, 0xffff, 0xd800, 0xdfff})
    {
        const juce::juce_wchar name[] = {'a', c, 'b', 0};
        dialog.getTextBox().setText(juce::String(juce::CharPointer_UTF32(name)), false);
        Mouse(e).clickCentre(*dialog.getButton(0));
        EXPECT_TRUE(Access::overlay(e).isVisible()) << c;
        EXPECT_EQ(open.processor->getProgramName(0), "Current") << c;
    }
    EXPECT_TRUE(getPresetNames().isEmpty());

    // Invisible and four-byte characters are carried, and so saved.
    const auto carried = juce::String::fromUTF8("a\xe2\x80\x8b\xf0\x9f\x8e\xb9");
    dialog.getTextBox().setText(carried, false);
    Mouse(e).clickCentre(*dialog.getButton(0));
    EXPECT_FALSE(Access::overlay(e).isVisible());
    EXPECT_EQ(getPresetNames(), juce::StringArray(carried));
}

// A restored name far longer than any preset's keeps only its bound: an editor opened afterwards, as when
// a host loads a project and then shows the window, paints exactly as with that shorter name, and the
// next state stays small.
TEST(PresetMenu, AHugeRestoredNameShowsOnlyWhatIsKept)
{
    const auto unit = juce::String::fromUTF8("\xc3\xa9");
    const auto huge = juce::String::repeatedString(unit, 1 << 19); // 1 MiB
    const auto kept = juce::String::repeatedString(unit, (int)(maximumPresetNameBytes / 2));

    const auto openAfterRestoring = [](const juce::String& name)
    {
        auto open = std::make_unique<OpenEditor>(false);
        open->editor.reset();
        const auto blob = StateEnvelope::wrap(presetXml(name, 0.4f));
        open->processor->setStateInformation(blob.getData(), (int)blob.getSize());
        open->editor.reset(
            static_cast<TolvarReverbAudioProcessorEditor*>(open->processor->createEditorIfNeeded()));
        return open;
    };
    const auto pngOf = [](const juce::Image& image)
    {
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream(image, png);
        return png.getMemoryBlock();
    };

    const auto withKept = openAfterRestoring(kept);
    const auto withHuge = openAfterRestoring(huge);
    EXPECT_EQ(withHuge->processor->getProgramName(0), kept);
    EXPECT_EQ(labelText(*withHuge->editor), kept.toUpperCase());
    EXPECT_TRUE(pngOf(snapshotWindow(*withHuge->editor)) == pngOf(snapshotWindow(*withKept->editor)));

    juce::MemoryBlock state;
    withHuge->processor->getStateInformation(state);
    EXPECT_LT(state.getSize(), (size_t)16384);
}

// Every regular file of the folder is listed, whatever its name, and the arrows step past entries
// that do not load; choosing one changes nothing. A save's temporary files are never listed, and a
// stale one is gone after the next save.
TEST(PresetMenu, ArrowsStepPastEntriesThatDoNotLoad)
{
    clearPresets();
    enum Content
    {
        preset,
        text,
        empty,
        overBound,
        lockedPreset,
        pipe,
        deviceLink,
        folder
    };
    struct Entry
    {
        const char* fileName;
        Content content;
        const char* listedAs; // nullptr: not listed
        bool loads;
    };
    const bool root = geteuid() == 0; // root reads a locked file anyway
    const Entry entries[] = {
        {"Aardvark.txt", text, "Aardvark", false},
        {"Alpha.xml", preset, "Alpha", true},
        {"Beta.xml", preset, "Beta", true},
        {"Gamma.xml", preset, "Gamma", true},
        {"notes.txt", text, "notes", false},
        {"Zeta.xml", empty, "Zeta", false},
        {"Over bound.xml", overBound, "Over bound", false},
        {"Locked.xml", lockedPreset, "Locked", root},
        {"Tab\there.xml", preset, "Tab\there", true},
        {"Line\nbreak.xml", preset, "Line\nbreak", true},
        {"Bell\x07.txt", text, "Bell\x07", false},
        {".Quillmere-0123abcd.tmp", preset, nullptr, false},
        {"..xml", preset, nullptr, false},
        {"Pipe.xml", pipe, nullptr, false},
        {"Zero.xml", deviceLink, nullptr, false},
        {"Folder.xml", folder, nullptr, false},
    };

    // Each preset's name is its entry's text, and each has its own Dry value.
    auto dryOf = [](size_t index) { return 0.05f * float(index + 1); };
    for (size_t i = 0; i < std::size(entries); ++i)
    {
        const auto& entry = entries[i];
        const auto file = presetsFolder().getChildFile(juce::CharPointer_UTF8(entry.fileName));
        const auto path = file.getFullPathName().toStdString();
        const auto name = entry.listedAs != nullptr ? juce::String(entry.listedAs) : juce::String("Unlisted");
        switch (entry.content)
        {
        case preset:
        case lockedPreset:
            ASSERT_TRUE(file.replaceWithText(presetXml(name, dryOf(i))));
            break;
        case text:
            ASSERT_TRUE(file.replaceWithText("not a preset"));
            break;
        case empty:
            ASSERT_TRUE(file.create());
            break;
        case overBound:
            ASSERT_TRUE(file.replaceWithText(presetXmlOfSize(name, 0.9f, maximumPresetFileBytes + 1)));
            break;
        case pipe:
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            break;
        case deviceLink:
            ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
            break;
        case folder:
            ASSERT_TRUE(file.createDirectory());
            break;
        }
        if (entry.content == lockedPreset)
            chmod(path.c_str(), 0);
    }
    const auto staleTemporary = presetsFolder().getChildFile(".Quillmere-89abcdef.tmp");
    ASSERT_TRUE(staleTemporary.replaceWithText(presetXml("Stale", 0.9f)));
    ASSERT_TRUE(
        staleTemporary.setLastModificationTime(juce::Time::getCurrentTime() - juce::RelativeTime::hours(1)));

    juce::StringArray listed, loadable;
    for (const auto& entry : entries)
        if (entry.listedAs != nullptr)
            (entry.loads ? loadable : listed).add(entry.listedAs);
    listed.addArray(loadable);
    listed.sort(true);
    loadable.sort(true);

    OpenEditor open;
    auto& e = *open.editor;
    auto& p = *open.processor;
    Mouse mouse(e);
    auto expectUnchanged = [&](const juce::String& what)
    {
        EXPECT_EQ(p.getProgramName(0), "Start") << what;
        EXPECT_EQ(labelText(e), "START") << what;
        EXPECT_NEAR(p.getParameterValue(dryIndex), 0.99f, 1e-4f) << what;
    };
    auto start = [&]
    {
        p.changeProgramName(0, "Start");
        setParameter(p, dryIndex, 0.99f);
    };

    juce::StringArray expectedMenu("Save Preset", "Delete Preset");
    expectedMenu.addArray(listed);
    EXPECT_EQ(openPresetMenu(e), expectedMenu);
    dismissMenus();

    for (size_t i = 0; i < std::size(entries); ++i)
    {
        const auto& entry = entries[i];
        if (entry.listedAs == nullptr)
            continue;
        start();
        choose(e, entry.listedAs);
        if (entry.loads)
        {
            EXPECT_EQ(p.getProgramName(0), entry.listedAs);
            EXPECT_NEAR(p.getParameterValue(dryIndex), dryOf(i), 1e-4f) << entry.fileName;
        }
        else
        {
            expectUnchanged(entry.fileName);
        }
    }

    // From each preset that loads, next and previous reach its neighbours among those that load.
    const int count = loadable.size();
    for (int i = 0; i < count; ++i)
    {
        p.loadPreset(loadable[i]);
        mouse.clickCentre(Access::nextButton(e));
        EXPECT_EQ(p.getProgramName(0), loadable[(i + 1) % count]) << "next from " << loadable[i];
        p.loadPreset(loadable[i]);
        mouse.clickCentre(Access::previousButton(e));
        EXPECT_EQ(p.getProgramName(0), loadable[(i + count - 1) % count]) << "previous from " << loadable[i];
    }

    // From a name not listed the search starts at entry 0, which does not load here.
    start();
    mouse.clickCentre(Access::nextButton(e));
    EXPECT_EQ(p.getProgramName(0), "Alpha");
    start();
    mouse.clickCentre(Access::previousButton(e));
    EXPECT_EQ(p.getProgramName(0), "Tab\there");

    // A save clears out the stale temporary file and leaves the fresh one, a save under way elsewhere.
    saveAs(e, "Saved");
    EXPECT_FALSE(staleTemporary.exists());
    EXPECT_TRUE(presetsFolder().getChildFile(".Quillmere-0123abcd.tmp").existsAsFile());

    // Delete goes on to the first remaining entry that loads.
    choose(e, "Delete Preset");
    EXPECT_FALSE(presetsFolder().getChildFile("Saved.xml").exists());
    EXPECT_EQ(p.getProgramName(0), "Alpha");

    // Nothing that loads: the arrows change nothing.
    clearPresets();
    writePresetFile("notes.txt", "not a preset");
    writePresetFile("Zeta.xml", "");
    writePresetFile("Broken.xml", "<Quillmere><PARAM");
    start();
    mouse.clickCentre(Access::nextButton(e));
    expectUnchanged("next");
    mouse.clickCentre(Access::previousButton(e));
    expectUnchanged("previous");
}

// A save that cannot be written says so in the editor's own dialog over the dimmed window; the
// program keeps its name, the label shows it, and nothing is left on disk. "OK" closes the dialog.
TEST(PresetMenu, FailedSaveIsReportedAndTheLabelKeepsTheName)
{
    const juce::File dataFolder(getPluginDataFolder());
    auto chmodTo = [](const juce::File& file, mode_t mode)
    { return chmod(file.getFullPathName().toRawUTF8(), mode) == 0; };
    struct Fault
    {
        const char* what;
        std::function<std::shared_ptr<void>()> apply; // what it returns lives through the save
        bool stopsRoot;
    };
    const Fault faults[] = {
        {"disk full", [] { return std::make_shared<FileSizeLimit>(100); }, true},
        {"Presets a plain file",
         []
         {
             presetsFolder().deleteRecursively();
             presetsFolder().replaceWithText("not a folder");
             return nullptr;
         },
         true},
        {"data folder a plain file",
         [&]
         {
             dataFolder.deleteRecursively();
             dataFolder.replaceWithText("not a folder");
             return nullptr;
         },
         true},
        {"a folder under the preset's file name",
         []
         {
             presetsFolder().getChildFile("Fresh.xml").createDirectory();
             return nullptr;
         },
         true},
        {"read-only Presets folder",
         [&]
         {
             chmodTo(presetsFolder(), 0555);
             return nullptr;
         },
         false},
        {"unreadable data folder",
         [&]
         {
             chmodTo(dataFolder, 0);
             return nullptr;
         },
         false},
    };
    const bool root = geteuid() == 0;

    for (const auto& fault : faults)
    {
        if (root && !fault.stopsRoot)
            continue; // root writes there all the same

        chmodTo(dataFolder, 0755);
        dataFolder.deleteRecursively();
        clearPresets();
        writePresetFile("Keep.xml", presetXml("Keep", 0.3f));
        OpenEditor open;
        auto& e = *open.editor;
        auto& overlay = Access::overlay(e);
        auto& dialog = Access::messageDialog(e);
        open.processor->loadPreset("Keep");

        {
            const auto active = fault.apply();
            saveAs(e, "Fresh");
        }
        chmodTo(dataFolder, 0755);
        chmodTo(presetsFolder(), 0755);

        ASSERT_TRUE(overlay.isVisible()) << fault.what;
        ASSERT_EQ(overlay.getContent(), &dialog) << fault.what;
        EXPECT_EQ(dialog.getTitleText(), "Preset Not Saved");
        EXPECT_TRUE(dialog.getMessageText().contains("\"Fresh\""));
        EXPECT_EQ(open.processor->getProgramName(0), "Keep") << fault.what;
        EXPECT_EQ(labelText(e), "KEEP") << fault.what;
        EXPECT_FALSE(presetsFolder().getChildFile("Fresh.xml").existsAsFile()) << fault.what;
        if (presetsFolder().isDirectory())
        {
            for (const auto& file : presetsFolder().findChildFiles(juce::File::findFiles, false, "*"))
                EXPECT_EQ(file.getFileName(), "Keep.xml") << fault.what;
        }

        // Drawn over the dimmed window: the panel's fill beside the button, dark text in the message.
        const auto image = e.createComponentSnapshot(e.getLocalBounds(), true, 1.0f);
        const auto fill = e.getLocalPoint(&dialog, juce::Point<int>(40, 172));
        EXPECT_EQ(image.getPixelAt(fill.x, fill.y), themeLightGrey) << fault.what;
        const auto area = dialog.getMessageArea();
        const auto topLeft = e.getLocalPoint(&dialog, area.getTopLeft());
        const auto bottomRight = e.getLocalPoint(&dialog, area.getBottomRight());
        int darkPixels = 0;
        for (int y = topLeft.y; y < bottomRight.y; ++y)
            for (int x = topLeft.x; x < bottomRight.x; ++x)
                darkPixels += image.getPixelAt(x, y).getBrightness() < 0.4f ? 1 : 0;
        EXPECT_GT(darkPixels, 500) << fault.what;
        saveArtefact(image, "save-failed");

        pressMessageButton(e);
        EXPECT_FALSE(overlay.isVisible()) << fault.what;
        EXPECT_EQ(labelText(e), "KEEP") << fault.what;
    }

    // With the fault gone the same save goes through.
    clearPresets();
    OpenEditor open;
    saveAs(*open.editor, "Fresh");
    EXPECT_FALSE(Access::overlay(*open.editor).isVisible());
    EXPECT_EQ(labelText(*open.editor), "FRESH");
    EXPECT_TRUE(presetsFolder().getChildFile("Fresh.xml").existsAsFile());
}
