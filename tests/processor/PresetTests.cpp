/*
 * Tests how presets are loaded from the Presets folder of a temporary home, and which names are
 * accepted. Most tests write files through the fixture's `home`, build a processor with
 * `makeProcessor`, call `loadPreset` with a bare name, and read the result back through
 * `getProgramName` and `getParameterValue`. Refused loads are checked by comparing the whole
 * `stateOf` blob, or the default name "-----", against what was there before. One plain test
 * drives the name rules `isPresetNameInsideFolder`, `isSavablePresetName` and `getPresetFile`
 * directly.
 */
#include "TestSupport.h"

#include "processor/PluginSettings.h"
#include "processor/PresetFiles.h"

#include <sys/stat.h>
#include <unistd.h>

TEST_F(ProcessorTest, BasicReverbLoadsAtConstruction)
{
    // The file is written before `makeProcessor`, so the values can only have come from a load
    // during construction.
    home.writePreset("Basic Reverb", stateText({{dryIndex, 1.0f}, {wetIndex, 0.5f}}, "Basic Reverb"));
    auto p = makeProcessor();
    EXPECT_EQ(p->getProgramName(0), "Basic Reverb");
    EXPECT_FLOAT_EQ(p->getParameterValue(dryIndex), 1.0f);
    EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), 0.5f);
}

TEST_F(ProcessorTest, PresetNameComesFromTheFileContentNotItsName)
{
    home.writePreset("File Name", stateText({{wetIndex, 0.7f}}, "Inner Name"));
    auto p = makeProcessor();
    // The argument is the file name, but the program name below is "Inner Name" from the file's
    // PresetName element.
    p->loadPreset("File Name");
    EXPECT_EQ(p->getProgramName(0), "Inner Name");
    EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), 0.7f);
}

// A preset file runs the same restore as a host's state: without a PresetName the name is empty.
TEST_F(ProcessorTest, PresetWithoutANameGetsTheEmptyNameAsAHostRestoreDoes)
{
    home.writePreset("Nameless", "<Quillmere><PARAM id=\"Wet\" value=\"0.6\"/></Quillmere>");
    auto p = makeProcessor();
    // A non-empty name is set first, so that a load which left the name alone would fail the empty
    // check.
    p->changeProgramName(0, "Before");
    p->loadPreset("Nameless");
    EXPECT_EQ(p->getProgramName(0), "");
    EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), 0.6f);
}

TEST_F(ProcessorTest, HandWrittenPresetWithIndentationLoads)
{
    // The XML declaration, swapped attribute order, tabs, CRLF and a line break inside a tag must
    // all be accepted.
    home.writePreset("Indented", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Quillmere>\n"
                                 "    <PARAM value=\"0.25\" id=\"Decay\" />\n"
                                 "\t<PARAM id=\"Stereo\"\n value=\"1\"/>\r\n"
                                 "  <PresetName>Indented One</PresetName>\n</Quillmere>\n");
    auto p = makeProcessor();
    p->loadPreset("Indented");
    EXPECT_FLOAT_EQ(p->getParameterValue(decayIndex), 0.25f);
    EXPECT_FLOAT_EQ(p->getParameterValue(stereoIndex), 1.0f);
    EXPECT_EQ(p->getProgramName(0), "Indented One");
}

TEST_F(ProcessorTest, SavedStateTextLoadsAsAPreset)
{
    auto source = makeProcessor();
    for (int i = 0; i < numParameters; ++i)
        setParameter(*source, i, 0.05f * (float)i);
    source->changeProgramName(0, "Saved");
    const auto blob = stateOf(*source);
    home.writePreset("Saved", xmlTextOf(blob));

    auto p = makeProcessor();
    p->loadPreset("Saved");
    // Comparing the full state blob shows that saving and then loading as a preset round-trips
    // exactly.
    EXPECT_EQ(stateOf(*p), blob);
}

// Missing, empty, binary, unreadable and odd preset files leave everything as it was.
TEST_F(ProcessorTest, UnusablePresetFilesChangeNothing)
{
    home.writePreset("Empty", "");
    {
        juce::MemoryBlock binary(4096);
        juce::Random(3).fillBitsRandomly(binary.getData(), binary.getSize());
        home.presetsFolder().getChildFile("Binary.xml").replaceWithData(binary.getData(), binary.getSize());
    }
    home.writePreset("Locked", stateText({{wetIndex, 0.9f}}, "Locked"));
    home.presetsFolder().getChildFile("Locked.xml").setReadOnly(true);
    // Mode 0 also removes read permission, which `setReadOnly` alone does not.
    chmod(home.presetsFolder().getChildFile("Locked.xml").getFullPathName().toRawUTF8(), 0);
    home.presetsFolder().getChildFile("Folder.xml").createDirectory();
    {
        // `2 << 20` is 2,097,152 spaces of whitespace inside an otherwise valid root element.
        juce::String big = "<Quillmere>" + juce::String::repeatedString(" ", 2 << 20) + "</Quillmere>";
        home.writePreset("Enormous", big);
    }

    auto p = makeProcessor();
    // Noise is played before the loads to build a reverb tail; a load that reset the engines would
    // leave the tail silent at the end of the test.
    p->prepareToPlay(48000.0, 512);
    setParameter(*p, wetIndex, 1.0f);
    setParameter(*p, decayIndex, 0.8f);
    p->changeProgramName(0, "Kept");
    auto burst = makeNoise(2, 4096);
    processInBlocks(*p, burst, 512);
    const auto before = stateOf(*p);

    const bool root = geteuid() == 0; // root reads the locked file anyway
    for (auto name : {"Missing", "Empty", "Binary", "Folder", "Enormous", "Locked"})
    {
        if (juce::String(name) == "Locked" && root)
            continue;
        p->loadPreset(name);
        // The case name is streamed so that a failure names the file that changed the state.
        EXPECT_EQ(stateOf(*p), before) << name;
    }

    // Only silence goes in here, so any output must be the tail left over from the earlier burst.
    juce::AudioBuffer<float> tail(2, 512);
    tail.clear();
    processInBlocks(*p, tail, 512);
    EXPECT_FALSE(isSilent(tail)) << "no clearing either";
}

// Loading and deleting take every name that stays inside the Presets folder; saving refuses more.
TEST(PresetNames, LoadingRefusesOnlyWhatLeavesTheFolderSavingIsStricter)
{
    TemporaryHome home;
    struct Case
    {
        const char* name;
        bool insideFolder;
        bool savable;
    };
    // `insideFolder` is the expected result for loading and deleting, and `savable` the stricter
    // expected result for saving.
    const Case cases[] = {
        // Leading out of the folder, or no name at all.
        {"", false, false},
        {".", false, false},
        {"..", false, false},
        {"../Settings", false, false},
        {"a/b", false, false},
        {"/etc/passwd", false, false},
        {"x/..", false, false},
        {"./../Settings", false, false},
        // Legal file names inside the folder that a save would not write back as typed.
        {"tab\there", true, false},
        {"new\nline", true, false},
        {"bell\x07", true, false},
        {"del\x7f", true, false},
        {" ", true, false},
        {"\xc2\xa0", true, false},
        {" lead", true, false},
        {"trail ", true, false},
        {"trail.", true, false},
        {".hidden", true, false},
        {"a\\b", true, false},
        {"..\\x", true, false},
        // Characters a file name takes but the file's PresetName cannot carry.
        {"a\xef\xbf\xbe" "b", true, false},       // U+FFFE
        {"a\xef\xbf\xbf" "b", true, false},       // U+FFFF
        {"a\xed\xa0\x80" "b", true, false},       // a lone high surrogate
        {"a\xed\xb0\x80" "b", true, false},       // a lone low surrogate
        {"zero\xe2\x80\x8bwidth", true, true}, // U+200B
        {"\xef\xbb\xbf" "bom", true, true},       // U+FEFF
        {"\xf0\x9f\x8e\xb9 Keys", true, true},   // four bytes
        // Ordinary names.
        {"Basic Reverb", true, true},
        {"Hall & Plate", true, true},
        {"a..b", true, true},
        {"~tilde", true, true},
        {"-dash", true, true},
        {"100%", true, true},
        {"Ünïcödé 混响", true, true},
    };

    for (const auto& c : cases)
    {
        const auto name = juce::String::fromUTF8(c.name);
        EXPECT_EQ(isPresetNameInsideFolder(name), c.insideFolder) << c.name;
        EXPECT_EQ(isSavablePresetName(name), c.savable) << c.name;

        // Names that leave the folder map to the default `juce::File()`. All others map to a child
        // of the Presets folder named with ".xml" appended.
        const auto file = getPresetFile(name);
        if (c.insideFolder)
        {
            EXPECT_EQ(file.getParentDirectory(), home.presetsFolder()) << c.name;
            EXPECT_EQ(file.getFileName(), name + ".xml") << c.name;
        }
        else
            EXPECT_EQ(file, juce::File()) << c.name;
    }
    EXPECT_EQ(getPresetsFolder(), home.presetsFolder());

    // "<name>.xml" must fit the 255 bytes of a file name: 251 bytes save, 252 do not.
    EXPECT_TRUE(isSavablePresetName(juce::String::repeatedString("n", 251)));
    // 252 bytes plus ".xml" makes 256, one more than a file name holds.
    EXPECT_FALSE(isSavablePresetName(juce::String::repeatedString("n", 252)));
    // The inside-folder check applies no length limit, so 300 bytes still count as inside.
    EXPECT_TRUE(isPresetNameInsideFolder(juce::String::repeatedString("n", 300)));
}

// Any name the file system takes loads; size is the only other limit, and it is exact.
TEST_F(ProcessorTest, PresetsLoadUnderAnyFileSystemName)
{
    auto p = makeProcessor();
    const char* names[] = {
        ".Dotted", "Trailing ", "Ends with dot.", "back\\slash", "tab\there", "..x", "x..",
    };
    // `wet` goes up by 0.1 on each load (0.1, 0.2, … 0.7 for "x..") so each load can be told from
    // the one before.
    float wet = 0.1f;
    for (auto* name : names)
    {
        home.writePreset(name, stateText({{wetIndex, wet}}, name));
        p->loadPreset(name);
        EXPECT_EQ(p->getProgramName(0), name) << name;
        EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), wet) << name;
        wet += 0.1f;
    }

    auto ofSize = [](const juce::String& name, size_t bytes)
    {
        const auto text = stateText({{wetIndex, 0.95f}}, name);
        // Pads the text to exactly `bytes`: text of 120 bytes padded to 1000 gets 880 spaces,
        // inserted before PresetName.
        const auto padding = (int)(bytes - text.getNumBytesAsUTF8());
        return text.replace("<PresetName>", juce::String::repeatedString(" ", padding) + "<PresetName>");
    };
    home.writePreset("At bound", ofSize("At bound", maximumPresetFileBytes));
    home.writePreset("Over bound", ofSize("Over bound", maximumPresetFileBytes + 1));
    ASSERT_EQ(home.presetsFolder().getChildFile("Over bound.xml").getSize(), (juce::int64)maximumPresetFileBytes + 1);

    p->loadPreset("Over bound");
    // The oversized file is refused, so the name is still "x..", the last one loaded in the loop.
    EXPECT_EQ(p->getProgramName(0), "x..");
    p->loadPreset("At bound");
    EXPECT_EQ(p->getProgramName(0), "At bound");
    EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), 0.95f);

    // Neither waits on a pipe nor reads a device.
    ASSERT_EQ(mkfifo(home.presetsFolder().getChildFile("Pipe.xml").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", home.presetsFolder().getChildFile("Zero.xml").getFullPathName().toRawUTF8()), 0);
    p->loadPreset("Pipe");
    p->loadPreset("Zero");
    // The name is unchanged after both loads, so neither the pipe nor the device was taken as a
    // preset.
    EXPECT_EQ(p->getProgramName(0), "At bound");
}

TEST_F(ProcessorTest, PresetNamesNeverReachOutsideThePresetsFolder)
{
    auto p = makeProcessor();
    // Each of these files holds a valid state with Wet at 0.9, so loading any of them would be
    // visible.
    const auto evil = stateText({{wetIndex, 0.9f}}, "Evil");
    // Valid state files next to and above the Presets folder, and one at an absolute path.
    home.dataFolder().getChildFile("Settings2.xml").replaceWithText(evil);
    home.dataFolder().getParentDirectory().getChildFile("Up.xml").replaceWithText(evil);
    home.home().getChildFile("abs.xml").replaceWithText(evil);

    for (juce::String name :
         {juce::String("../Settings2"), juce::String("../../Up"),
          home.home().getChildFile("abs").getFullPathName(), juce::String("./../Settings2")})
    {
        p->loadPreset(name);
        // "-----" and Wet 0 are the processor's defaults, so every one of these loads was refused.
        EXPECT_EQ(p->getProgramName(0), "-----") << name;
        EXPECT_EQ(p->getParameterValue(wetIndex), 0.0f) << name;
    }
}

TEST_F(ProcessorTest, PlainFileInPlaceOfThePresetsFolder)
{
    home.dataFolder().createDirectory();
    // A plain file takes the Presets folder's path, so neither listing nor loading can find a
    // folder there.
    ASSERT_TRUE(home.presetsFolder().replaceWithText("not a folder"));

    auto p = makeProcessor();
    EXPECT_TRUE(home.presetsFolder().existsAsFile());
    // The settings file is still created, even with the Presets path taken by a plain file.
    EXPECT_TRUE(home.settingsFile().existsAsFile());
    p->loadPreset("Basic Reverb");
    EXPECT_EQ(p->getProgramName(0), "-----");
}
