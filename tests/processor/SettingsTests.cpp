/*
 * Tests how the processor keeps one plug-in width, shared by every instance, in a JSON settings
 * file under the fixture's temporary home. Construction creates the folders and a first-run file.
 * PluginSettings::load reads the width into the global pluginSettings, and PluginSettings::save
 * writes it back. Each test edits the file directly, calls load, save or makeProcessor, then
 * checks the global width and the bytes on disk. Pure tests of parsePluginWidth and
 * settingsFileText fix the reading and writing rules without any file, and unusable, oversized,
 * special or unwritable files must leave both the width and the file as they were.
 */
#include "TestSupport.h"

#include "FileSizeLimit.h"
#include "processor/PluginSettings.h"
#include "processor/SettingsJson.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <limits>
#include <fcntl.h>
#include <thread>

namespace
{
// The exact bytes a first run writes: CRLF line ends, a two-space indent and -1 as the width,
// which the first-run test also expects to find in pluginSettings.
const juce::String firstRunText = "{\r\n  \"PluginWidth\": -1\r\n}";
}

TEST_F(ProcessorTest, FirstRunCreatesTheFoldersAndTheSettingsFile)
{
    // Checked before construction so that the folders found below can only have been made by
    // makeProcessor.
    EXPECT_FALSE(home.home().getChildFile(".config").exists());
    auto p = makeProcessor();

    EXPECT_TRUE(home.home().getChildFile(".config/Orrindale").isDirectory());
    EXPECT_TRUE(home.dataFolder().isDirectory());
    EXPECT_TRUE(home.presetsFolder().isDirectory());
    // The processor must report the same data folder the fixture expects, so that settings and
    // presets land under the temporary home.
    EXPECT_EQ(getPluginDataFolder(), home.dataFolder().getFullPathName());

    juce::MemoryBlock bytes;
    // Loaded as raw data so the comparison sees every byte written, the line ends included.
    ASSERT_TRUE(home.settingsFile().loadFileAsData(bytes));
    EXPECT_EQ(bytes.toString(), firstRunText);
    EXPECT_EQ(pluginSettings.pluginWidth, -1);
}

TEST_F(ProcessorTest, SavedWidthIsReadBack)
{
    // No processor is built in this test, so the folder is made by hand and load runs directly on
    // the test's own file.
    home.dataFolder().createDirectory();
    home.settingsFile().replaceWithText("{ \"PluginWidth\": 900 }");
    PluginSettings::load();
    EXPECT_EQ(pluginSettings.pluginWidth, 900);
}

TEST_F(ProcessorTest, UnusableSettingsFilesAreLeftAlone)
{
    // Each text is either not JSON, not an object or an object without the key. For every one,
    // load must keep the width it finds and must not rewrite the file.
    const char* texts[] = {"", "not json", "[1, 2]", "{ \"Other\": 3 }", "42"};
    for (auto* text : texts)
    {
        home.dataFolder().createDirectory();
        home.settingsFile().replaceWithText(text);
        // 640 differs from the first-run -1 and from every number in the texts, so any write by
        // load shows.
        pluginSettings.pluginWidth = 640;
        PluginSettings::load();
        EXPECT_EQ(pluginSettings.pluginWidth, 640) << text;
        // The file must still hold the test's text exactly, so load leaves alone a file it cannot
        // use.
        EXPECT_EQ(home.settingsFile().loadFileAsString(), juce::String(text));
    }

    // Not UTF-8, and nested deeper than a recursive parser could take.
    const char notUtf8[] = "{ \"PluginWidth\": 900, \"x\": \"\xf0\" }";
    // replaceWithData writes the bytes as given, so the byte sequence reaches the file unchanged.
    home.settingsFile().replaceWithData(notUtf8, std::strlen(notUtf8));
    pluginSettings.pluginWidth = 640;
    PluginSettings::load();
    EXPECT_EQ(pluginSettings.pluginWidth, 640);

    // Half a million balanced brackets as the value of x make the text valid JSON, so load must
    // get past them to PluginWidth and read 900.
    const auto deep = "{ \"PluginWidth\": 900, \"x\": " + juce::String::repeatedString("[", 500000) +
                      juce::String::repeatedString("]", 500000) + " }";
    home.settingsFile().replaceWithText(deep);
    PluginSettings::load();
    EXPECT_EQ(pluginSettings.pluginWidth, 900) << "deep but well-formed";
    // Only opening brackets, so the text never balances and must be rejected.
    home.settingsFile().replaceWithText(juce::String::repeatedString("[", 500000));
    // Reset because the deep but valid file above left 900 in the width.
    pluginSettings.pluginWidth = 640;
    PluginSettings::load();
    EXPECT_EQ(pluginSettings.pluginWidth, 640);

    // Brackets inside strings do not count.
    home.settingsFile().replaceWithText("{ \"PluginWidth\": 901, \"note\": \"" +
                                        juce::String::repeatedString("[", 100) + "\" }");
    // The width is still 640 from the case above, so 901 shows the file was read and the quoted
    // brackets were not taken for nesting.
    PluginSettings::load();
    EXPECT_EQ(pluginSettings.pluginWidth, 901);
}

// The width a settings text gives: the value as the framework's var converts it to int (a number
// truncated toward zero, a string read as atoi reads it, true 1, false, null, arrays and objects 0), -1
// where that conversion overflows, nothing when the text is not an object holding the key at its top
// level. Each row's width is what the framework gives for it wherever that is defined.
TEST(SettingsJson, WidthFromText)
{
    // The expected result when parsePluginWidth returns no value, so that the caller keeps its
    // width.
    constexpr std::optional<int> keep = std::nullopt;
    constexpr int smallest = std::numeric_limits<int>::min();
    constexpr int largest = std::numeric_limits<int>::max();
    struct Case
    {
        const char* text;
        std::optional<int> width;
    };
    // Each row pairs a settings text with the width parsePluginWidth must return for it. For
    // example, 2147483647.9 truncates to the largest int, while 2147483648 overflows and gives -1.
    const Case cases[] = {
        {"{\r\n  \"PluginWidth\": 1062\r\n}", 1062},
        {"{ \"PluginWidth\" : -1 }", -1},
        {"{\"PluginWidth\":0}", 0},
        {"\xef\xbb\xbf{\"PluginWidth\": 900}", 900}, // byte-order mark
        {"{\"Other\": [1, {\"PluginWidth\": 5}], \"PluginWidth\": 901}", 901},
        {"{\"PluginWidth\": 5, \"PluginWidth\": 6}", 6}, // the last one counts
        // Numbers: any that fits an int once truncated.
        {"{\"PluginWidth\": 900.9}", 900},
        {"{\"PluginWidth\": -0.5}", 0},
        {"{\"PluginWidth\": -1.5}", -1},
        {"{\"PluginWidth\": 9e2}", 900},
        {"{\"PluginWidth\": -5}", -5},
        {"{\"PluginWidth\": -2}", -2},
        {"{\"PluginWidth\": 1000001}", 1000001},
        {"{\"PluginWidth\": 2000000}", 2000000},
        {"{\"PluginWidth\": 2147483647}", largest},
        {"{\"PluginWidth\": -2147483648}", smallest},
        {"{\"PluginWidth\": 2147483647.9}", largest},
        {"{\"PluginWidth\": -2147483648.9}", smallest},
        {"{\"PluginWidth\": 1e-99999999999}", 0},
        // Numbers whose conversion overflows, however large.
        {"{\"PluginWidth\": 2147483648}", -1},
        {"{\"PluginWidth\": -2147483649}", -1},
        {"{\"PluginWidth\": 2147483648.0}", -1},
        {"{\"PluginWidth\": -2147483649.0}", -1},
        {"{\"PluginWidth\": 4294967296}", -1},
        {"{\"PluginWidth\": 1e300}", -1},
        {"{\"PluginWidth\": 1e400}", -1},
        {"{\"PluginWidth\": 1e99999999999}", -1},
        {"{\"PluginWidth\": -1e99999999999}", -1},
        {"{\"PluginWidth\": 99999999999999999999}", -1},
        {"{\"PluginWidth\": -99999999999999999999}", -1},
        {"{\"PluginWidth\": 18446744073709551615}", -1},
        {"{\"PluginWidth\": 0.000000001e99999999999}", -1},
        // Strings, read as the C library's atoi reads them.
        {"{\"PluginWidth\": \"900\"}", 900},
        {"{\"PluginWidth\": \"  12px\"}", 12},
        {"{\"PluginWidth\": \"\\t\\n77\"}", 77},
        {"{\"PluginWidth\": \"+900\"}", 900},
        {"{\"PluginWidth\": \"-5\"}", -5},
        {"{\"PluginWidth\": \"9e2\"}", 9},
        {"{\"PluginWidth\": \"0900\"}", 900},
        {"{\"PluginWidth\": \"abc\"}", 0},
        {"{\"PluginWidth\": \"\"}", 0},
        {"{\"PluginWidth\": \"-\"}", 0},
        {"{\"PluginWidth\": \"\\u00a0 77\"}", 0},
        {"{\"PluginWidth\": \"-2147483648\"}", smallest},
        {"{\"PluginWidth\": \"2147483648\"}", -1},
        {"{\"PluginWidth\": \"4294967296\"}", -1},
        {"{\"PluginWidth\": \"99999999999999999999999999\"}", -1},
        // Other values.
        {"{\"PluginWidth\": true}", 1},
        {"{\"PluginWidth\": false}", 0},
        {"{\"PluginWidth\": null}", 0},
        {"{\"PluginWidth\": [900]}", 0},
        {"{\"PluginWidth\": {\"PluginWidth\": 900}}", 0},
        // Huge numbers elsewhere, or inside strings, change nothing.
        {"{\"x\": 1e99999999999, \"PluginWidth\": 700}", 700},
        {"{\"x\": \"1e99999\\\" 1e99999\", \"PluginWidth\": 701}", 701},
        // Not one JSON object with the key: the caller keeps its width.
        {"", keep},
        {"   ", keep},
        {"not json", keep},
        {"42", keep},
        {"\"PluginWidth\"", keep},
        {"[1, 2]", keep},
        {"[{\"PluginWidth\": 900}]", keep},
        {"{}", keep},
        {"{\"pluginwidth\": 900}", keep},
        {"{\"Other\": {\"PluginWidth\": 900}}", keep},
        {"{\"PluginWidth\": 900", keep},
        {"{\"PluginWidth\": 900}}", keep},
        {"{\"PluginWidth\": 900} x", keep},
        {"{\"PluginWidth\": 900,}", keep},
        {"{\"PluginWidth\": 0900}", keep},
        {"{\"PluginWidth\": 01e99999}", keep},
        {"{\"PluginWidth\": 1e99999.5}", keep},
        {"{\"PluginWidth\": +900}", keep},
        {"{\"PluginWidth\": 1e999x}", keep},
        {"{\"PluginWidth\": NaN}", keep},
        {"{\"PluginWidth\": Infinity}", keep},
        {"{\"PluginWidth\": 900, \"x\": \"\xc0\xaf\"}", keep},
        {"{\"PluginWidth\": 900 /* note */}", keep},
    };

    // strlen sets each length, which is right here because no row contains a zero byte.
    for (const auto& c : cases)
        EXPECT_EQ(parsePluginWidth(c.text, std::strlen(c.text)), c.width) << c.text;

    // The text ends at a zero byte, as when the file is read as a string; the length bounds it.
    const char withZero[] = "{\"PluginWidth\": 900}\0 junk";
    // sizeof withZero - 1 drops only the array's own terminator, so the length runs past the
    // embedded zero into the junk. 900 shows that reading stops at the zero.
    EXPECT_EQ(parsePluginWidth(withZero, sizeof withZero - 1), 900);
    // The object text is 20 bytes, so 19 stops one byte short of the closing brace and the object
    // is unfinished.
    EXPECT_EQ(parsePluginWidth(withZero, 19), keep);
    // A null pointer with zero length counts as empty text, so the width is kept.
    EXPECT_EQ(parsePluginWidth(nullptr, 0), keep);
}

// What save writes reads back as the same width.
TEST(SettingsJson, WrittenTextReadsBack)
{
    // The exact layout save writes, the same as the first-run text but with another number.
    EXPECT_EQ(settingsFileText(1062), "{\r\n  \"PluginWidth\": 1062\r\n}");
    // Both int extremes are included. The written form must parse back exactly, without falling
    // under the overflow rule, which would give -1 instead.
    for (int width : {-1, 0, 5, 800, 1062, 4000, 1000000, -5, std::numeric_limits<int>::max(),
                      std::numeric_limits<int>::min()})
    {
        const auto text = settingsFileText(width);
        // parsePluginWidth takes a length in bytes, so the UTF-8 byte count is passed and not the
        // character count.
        EXPECT_EQ(parsePluginWidth(text.toRawUTF8(), text.getNumBytesAsUTF8()), width) << text;
    }
}

TEST_F(ProcessorTest, LargeSettingsFilesAreReadUpToTheMemoryBound)
{
    home.dataFolder().createDirectory();
    // 70000 spaces make the file large, but it stays within maximumSettingsFileBytes and is read.
    const auto spaced = "{\"PluginWidth\": 777" + juce::String::repeatedString(" ", 70000) + "}";
    home.settingsFile().replaceWithText(spaced);
    PluginSettings::load();
    EXPECT_EQ(pluginSettings.pluginWidth, 777);

    // At the bound it is read; one byte over, left alone.
    auto atBound = "{\"PluginWidth\": 778" + juce::String::repeatedString(" ", 4 << 20);
    // Every character here is one byte, so cutting to one less than the bound and adding the brace
    // gives exactly maximumSettingsFileBytes, as the next line asserts.
    atBound = atBound.substring(0, (int)maximumSettingsFileBytes - 1) + "}";
    ASSERT_EQ(atBound.getNumBytesAsUTF8(), maximumSettingsFileBytes);
    home.settingsFile().replaceWithText(atBound);
    PluginSettings::load();
    EXPECT_EQ(pluginSettings.pluginWidth, 778);

    // The same text with 779 and one more space is one byte over the bound, so load must ignore it
    // and 778 must remain.
    const auto overBound = atBound.replace("778", "779") + " ";
    home.settingsFile().replaceWithText(overBound);
    PluginSettings::load();
    EXPECT_EQ(pluginSettings.pluginWidth, 778);
    // The unchanged size shows that load neither truncated nor rewrote the oversized file.
    EXPECT_EQ(home.settingsFile().getSize(), (juce::int64)maximumSettingsFileBytes + 1) << "left alone";
}

// A pipe, a device or a folder at the settings file's path: construction returns at once, the width
// stays and nothing is written there.
TEST_F(ProcessorTest, SpecialFilesInPlaceOfTheSettingsFile)
{
    home.dataFolder().createDirectory();
    const auto path = home.settingsFile().getFullPathName();

    // Opening a named pipe for reading blocks until a writer opens it, so construction runs on its
    // own thread where a hang cannot stop the test.
    ASSERT_EQ(mkfifo(path.toRawUTF8(), 0600), 0);
    std::atomic<bool> done{false};
    std::thread construction(
        [&]
        {
            pluginSettings.pluginWidth = 640;
            makeProcessor();
            done = true;
        });
    // Waits up to 500 times 10 ms, about five seconds, for construction to finish.
    for (int i = 0; i < 500 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) // let the stuck reader go before failing
        close(open(path.toRawUTF8(), O_WRONLY | O_NONBLOCK));
    construction.join();
    EXPECT_TRUE(done) << "construction waited for a writer on the pipe";
    EXPECT_EQ(pluginSettings.pluginWidth, 640);
    ASSERT_EQ(unlink(path.toRawUTF8()), 0);

    // A link to /dev/zero gives endless bytes. Construction must still return and keep 640.
    ASSERT_EQ(symlink("/dev/zero", path.toRawUTF8()), 0);
    auto p = makeProcessor();
    EXPECT_EQ(pluginSettings.pluginWidth, 640);
    ASSERT_EQ(unlink(path.toRawUTF8()), 0);

    // A folder at the settings path. Load keeps the width, and the checks below expect the folder
    // to still be there afterwards.
    ASSERT_TRUE(home.settingsFile().createDirectory());
    p = makeProcessor();
    EXPECT_EQ(pluginSettings.pluginWidth, 640);
    EXPECT_TRUE(home.settingsFile().isDirectory());
}

TEST_F(ProcessorTest, FailedSaveKeepsTheOldSettingsFile)
{
    home.dataFolder().createDirectory();
    const juce::String old = "{\r\n  \"PluginWidth\": 1234\r\n}";
    ASSERT_TRUE(home.settingsFile().replaceWithText(old));
    pluginSettings.pluginWidth = 1062;

    {
        FileSizeLimit limit(10); // the disk fills up part-way into the new text
        // The limit must really be in force, or the save below would succeed and nothing about a
        // failed save would be tested.
        ASSERT_TRUE(limit.isActive());
        PluginSettings::save();
    }
    juce::MemoryBlock bytes;
    ASSERT_TRUE(home.settingsFile().loadFileAsData(bytes));
    EXPECT_EQ(bytes.toString(), old);
    // Lists only files, and not recursively. Any partial or temporary file left by the failed save
    // would show up in this count.
    auto left = home.dataFolder().findChildFiles(juce::File::findFiles, false, "*");
    EXPECT_EQ(left.size(), 1) << "nothing but the settings file";

    // With the limit's scope ended, the same save succeeds, so the failure above came only from
    // the limit.
    PluginSettings::save();
    EXPECT_EQ(home.settingsFile().loadFileAsString(), "{\r\n  \"PluginWidth\": 1062\r\n}");
}

TEST_F(ProcessorTest, SaveReplacesTheWholeFile)
{
    home.dataFolder().createDirectory();
    // 400 bytes of old text are longer than the new content, so any leftover tail would show if
    // save overwrote the file without truncating it.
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
    // pluginSettings is one global. Constructing the second processor reloads the 777 saved
    // through the first, replacing the -1 set by hand.
    pluginSettings.pluginWidth = -1;
    auto second = makeProcessor();
    EXPECT_EQ(pluginSettings.pluginWidth, 777);
}

TEST_F(ProcessorTest, FoldersAreCreatedOnlyWhereNothingExists)
{
    home.home().getChildFile(".config").createDirectory();
    // A plain file where the folder should be. ensureDataFolders must keep it, so nothing can be
    // created beneath it.
    ASSERT_TRUE(home.home().getChildFile(".config/Orrindale").replaceWithText("a file"));
    ensureDataFolders();
    EXPECT_TRUE(home.home().getChildFile(".config/Orrindale").existsAsFile());

    pluginSettings.pluginWidth = 5;
    PluginSettings::load(); // cannot write the file: nothing changes and nothing breaks
    EXPECT_EQ(pluginSettings.pluginWidth, 5);
    auto p = makeProcessor();
    // Construction still completes with the default program name, even though no settings can be
    // stored.
    EXPECT_EQ(p->getProgramName(0), "-----");
}
