#include "TestSupport.h"

#include "processor/PluginSettings.h"

namespace
{
const juce::String firstRunText = "{\r\n  \"PluginWidth\": -1\r\n}";
}

TEST_F(ProcessorTest, FirstRunCreatesTheFoldersAndTheSettingsFile)
{
    EXPECT_FALSE(home.home().getChildFile(".config").exists());
    auto p = makeProcessor();

    EXPECT_TRUE(home.home().getChildFile(".config/Orrindale").isDirectory());
    EXPECT_TRUE(home.dataFolder().isDirectory());
    EXPECT_TRUE(home.presetsFolder().isDirectory());
    EXPECT_EQ(getPluginDataFolder(), home.dataFolder().getFullPathName());

    juce::MemoryBlock bytes;
    ASSERT_TRUE(home.settingsFile().loadFileAsData(bytes));
    EXPECT_EQ(bytes.toString(), firstRunText);
    EXPECT_EQ(pluginSettings.pluginWidth, -1);
}

TEST_F(ProcessorTest, SavedWidthIsReadBack)
{
    home.dataFolder().createDirectory();
    home.settingsFile().replaceWithText("{ \"PluginWidth\": 900 }");
    PluginSettings::load();
    EXPECT_EQ(pluginSettings.pluginWidth, 900);
}

TEST_F(ProcessorTest, UnusableSettingsFilesAreLeftAlone)
{
    const char* texts[] = {"", "not json", "[1, 2]", "{ \"Other\": 3 }", "42"};
    for (auto* text : texts)
    {
        home.dataFolder().createDirectory();
        home.settingsFile().replaceWithText(text);
        pluginSettings.pluginWidth = 640;
        PluginSettings::load();
        EXPECT_EQ(pluginSettings.pluginWidth, 640) << text;
        EXPECT_EQ(home.settingsFile().loadFileAsString(), juce::String(text));
    }

    // Not UTF-8, nested deeper than the parser's recursion can take, and far too big.
    const char notUtf8[] = "{ \"PluginWidth\": 900 \xf0";
    const auto deep = juce::String::repeatedString("[", 500000);
    const auto big = "{ \"PluginWidth\": 900, \"x\": \"" + juce::String::repeatedString("x", 100000) + "\" }";
    for (const auto& text : {juce::String::fromUTF8(notUtf8, (int)std::strlen(notUtf8)), deep, big})
    {
        if (text == deep || text == big)
            home.settingsFile().replaceWithText(text);
        else
            home.settingsFile().replaceWithData(notUtf8, std::strlen(notUtf8));
        pluginSettings.pluginWidth = 640;
        PluginSettings::load();
        EXPECT_EQ(pluginSettings.pluginWidth, 640);
    }

    // Brackets inside strings do not count.
    home.settingsFile().replaceWithText("{ \"PluginWidth\": 901, \"note\": \"" +
                                        juce::String::repeatedString("[", 100) + "\" }");
    PluginSettings::load();
    EXPECT_EQ(pluginSettings.pluginWidth, 901);
}

TEST_F(ProcessorTest, SaveReplacesTheWholeFile)
{
    home.dataFolder().createDirectory();
    home.settingsFile().replaceWithText(juce::String::repeatedString("old ", 100));
    pluginSettings.pluginWidth = 1062;
    PluginSettings::save();

    juce::MemoryBlock bytes;
    ASSERT_TRUE(home.settingsFile().loadFileAsData(bytes));
    EXPECT_EQ(bytes.toString(), "{\r\n  \"PluginWidth\": 1062\r\n}");
}

TEST_F(ProcessorTest, InstancesShareTheWidth)
{
    auto first = makeProcessor();
    pluginSettings.pluginWidth = 777;
    PluginSettings::save();
    pluginSettings.pluginWidth = -1;
    auto second = makeProcessor();
    EXPECT_EQ(pluginSettings.pluginWidth, 777);
}

TEST_F(ProcessorTest, FoldersAreCreatedOnlyWhereNothingExists)
{
    home.home().getChildFile(".config").createDirectory();
    ASSERT_TRUE(home.home().getChildFile(".config/Orrindale").replaceWithText("a file"));
    ensureDataFolders();
    EXPECT_TRUE(home.home().getChildFile(".config/Orrindale").existsAsFile());

    pluginSettings.pluginWidth = 5;
    PluginSettings::load(); // cannot write the file: nothing changes and nothing breaks
    EXPECT_EQ(pluginSettings.pluginWidth, 5);
    auto p = makeProcessor();
    EXPECT_EQ(p->getProgramName(0), "-----");
}
