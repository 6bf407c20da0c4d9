#include "TestSupport.h"

#include "processor/PluginSettings.h"
#include "processor/PresetFiles.h"

#include <unistd.h>

TEST_F(ProcessorTest, BasicReverbLoadsAtConstruction)
{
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
    p->loadPreset("File Name");
    EXPECT_EQ(p->getProgramName(0), "Inner Name");
    EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), 0.7f);
}

// A preset file runs the same restore as a host's state: without a PresetName the name is empty.
TEST_F(ProcessorTest, PresetWithoutANameGetsTheEmptyNameAsAHostRestoreDoes)
{
    home.writePreset("Nameless", "<Quillmere><PARAM id=\"Wet\" value=\"0.6\"/></Quillmere>");
    auto p = makeProcessor();
    p->changeProgramName(0, "Before");
    p->loadPreset("Nameless");
    EXPECT_EQ(p->getProgramName(0), "");
    EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), 0.6f);
}

TEST_F(ProcessorTest, HandWrittenPresetWithIndentationLoads)
{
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
    for (int i = 0; i < 17; ++i)
        setParameter(*source, i, 0.05f * (float)i);
    source->changeProgramName(0, "Saved");
    const auto blob = stateOf(*source);
    home.writePreset("Saved", xmlTextOf(blob));

    auto p = makeProcessor();
    p->loadPreset("Saved");
    EXPECT_EQ(stateOf(*p), blob);
}

// Missing, empty, binary, unreadable and odd preset files leave everything as it was.
TEST_F(ProcessorTest, UnusablePresetFilesChangeNothing)
{
    REQUIRE_ENGINE();
    home.writePreset("Empty", "");
    {
        juce::MemoryBlock binary(4096);
        juce::Random(3).fillBitsRandomly(binary.getData(), binary.getSize());
        home.presetsFolder().getChildFile("Binary.xml").replaceWithData(binary.getData(), binary.getSize());
    }
    home.writePreset("Locked", stateText({{wetIndex, 0.9f}}, "Locked"));
    home.presetsFolder().getChildFile("Locked.xml").setReadOnly(true);
    chmod(home.presetsFolder().getChildFile("Locked.xml").getFullPathName().toRawUTF8(), 0);
    home.presetsFolder().getChildFile("Folder.xml").createDirectory();
    {
        juce::String big = "<Quillmere>" + juce::String::repeatedString(" ", 2 << 20) + "</Quillmere>";
        home.writePreset("Enormous", big);
    }

    auto p = makeProcessor();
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
        EXPECT_EQ(stateOf(*p), before) << name;
    }

    juce::AudioBuffer<float> tail(2, 512);
    tail.clear();
    processInBlocks(*p, tail, 512);
    EXPECT_FALSE(isSilent(tail)) << "no clearing either";
}

TEST(PresetNames, UnsafeNamesAreRefused)
{
    TemporaryHome home;
    const char* unsafe[] = {"",       " ",      "\t",          "..",        ".",         "../Settings",
                            "a/b",    "a\\b",   "/etc/passwd", "..\\x",     "x/..",      " lead",
                            "trail ", "trail.", ".hidden",     "tab\there", "new\nline", "bell\x07"};
    for (auto* name : unsafe)
    {
        EXPECT_FALSE(isSafePresetName(juce::String::fromUTF8(name))) << name;
        EXPECT_EQ(getPresetFile(juce::String::fromUTF8(name)), juce::File()) << name;
    }
    EXPECT_FALSE(isSafePresetName(juce::String::repeatedString("n", 300)));

    const char* safe[] = {"Basic Reverb", "Hall & Plate", "a..b", "~tilde", "-dash", "100%", "Ünïcödé 混响"};
    for (auto* name : safe)
    {
        const auto text = juce::String::fromUTF8(name);
        EXPECT_TRUE(isSafePresetName(text)) << name;
        const auto file = getPresetFile(text);
        EXPECT_EQ(file.getParentDirectory(), home.presetsFolder()) << name;
        EXPECT_EQ(file.getFileName(), text + ".xml") << name;
    }
    EXPECT_EQ(getPresetsFolder(), home.presetsFolder());
}

TEST_F(ProcessorTest, PresetNamesNeverReachOutsideThePresetsFolder)
{
    auto p = makeProcessor();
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
        EXPECT_EQ(p->getProgramName(0), "-----") << name;
        EXPECT_EQ(p->getParameterValue(wetIndex), 0.0f) << name;
    }
}

TEST_F(ProcessorTest, PlainFileInPlaceOfThePresetsFolder)
{
    home.dataFolder().createDirectory();
    ASSERT_TRUE(home.presetsFolder().replaceWithText("not a folder"));

    auto p = makeProcessor();
    EXPECT_TRUE(home.presetsFolder().existsAsFile());
    EXPECT_TRUE(home.settingsFile().existsAsFile());
    p->loadPreset("Basic Reverb");
    EXPECT_EQ(p->getProgramName(0), "-----");
}
