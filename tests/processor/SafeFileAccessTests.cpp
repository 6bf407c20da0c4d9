#include "TestSupport.h"

#include "FileSizeLimit.h"
#include "processor/SafeFileAccess.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::MemoryBlock bytesOf(const juce::String& text)
{
    return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::MemoryBlock contentOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

// Every name in the folder, so that a temporary file left behind shows.
juce::StringArray namesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        names.add(entry.getFileName());
    names.sort(false);
    return names;
}

struct SafeFileAccessTest : ::testing::Test
{
    juce::File folder = makeUniqueTemporaryFolder("quillmere-files-");
    ~SafeFileAccessTest() override { folder.deleteRecursively(); }
};
} // namespace

TEST_F(SafeFileAccessTest, ReadsRegularFilesWithinTheBound)
{
    const auto file = folder.getChildFile("plain");
    ASSERT_TRUE(file.replaceWithText("0123456789"));

    const auto whole = readRegularFile(file, 10);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(*whole, bytesOf("0123456789"));
    EXPECT_TRUE(isRegularFile(file));

    // One byte over the bound: not read, though still a regular file.
    EXPECT_FALSE(readRegularFile(file, 9).has_value());

    // Empty files are regular files too; links are followed.
    const auto empty = folder.getChildFile("empty");
    ASSERT_TRUE(empty.create());
    ASSERT_TRUE(readRegularFile(empty, 10).has_value());
    EXPECT_EQ(readRegularFile(empty, 10)->getSize(), 0u);
    const auto link = folder.getChildFile("link");
    ASSERT_EQ(symlink(file.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ(readRegularFile(link, 10), whole);
    EXPECT_TRUE(isRegularFile(empty));
    EXPECT_TRUE(isRegularFile(link));

    // A file larger than the read-ahead is read whole.
    juce::MemoryBlock big(300000);
    juce::Random(5).fillBitsRandomly(big.getData(), big.getSize());
    const auto bigFile = folder.getChildFile("big");
    ASSERT_TRUE(bigFile.replaceWithData(big.getData(), big.getSize()));
    EXPECT_EQ(readRegularFile(bigFile, big.getSize()), big);
}

TEST_F(SafeFileAccessTest, SpecialFilesAreNeitherWaitedForNorRead)
{
    const auto fifo = folder.getChildFile("fifo");
    ASSERT_EQ(mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zero = folder.getChildFile("zero");
    ASSERT_EQ(symlink("/dev/zero", zero.getFullPathName().toRawUTF8()), 0);
    const auto dangling = folder.getChildFile("dangling");
    ASSERT_EQ(symlink(folder.getChildFile("nowhere").getFullPathName().toRawUTF8(),
                      dangling.getFullPathName().toRawUTF8()),
              0);
    const auto directory = folder.getChildFile("directory");
    ASSERT_TRUE(directory.createDirectory());
    const auto unreadable = folder.getChildFile("unreadable");
    ASSERT_TRUE(unreadable.replaceWithText("secret"));
    chmod(unreadable.getFullPathName().toRawUTF8(), 0);

    // The framework counts all but the folder and the dangling link as files.
    EXPECT_TRUE(fifo.existsAsFile());
    EXPECT_TRUE(zero.existsAsFile());

    for (const auto& file : {fifo, zero, dangling, directory, folder.getChildFile("missing")})
    {
        EXPECT_FALSE(readRegularFile(file, 1 << 20).has_value()) << file.getFileName();
        EXPECT_FALSE(isRegularFile(file)) << file.getFileName();
    }
    EXPECT_TRUE(isRegularFile(unreadable)); // regular all the same
    if (geteuid() != 0)                     // root reads it anyway
    {
        EXPECT_FALSE(readRegularFile(unreadable, 1 << 20).has_value());
    }
}

TEST_F(SafeFileAccessTest, ReplacingWritesTheWholeContent)
{
    const auto file = folder.getChildFile("target");
    ASSERT_TRUE(replaceFileContent(file, "first", 5)); // created where missing
    EXPECT_EQ(contentOf(file), bytesOf("first"));

    ASSERT_TRUE(replaceFileContent(file, "second, longer", 14));
    EXPECT_EQ(contentOf(file), bytesOf("second, longer"));
    ASSERT_TRUE(replaceFileContent(file, "3", 1)); // shorter: nothing of the old content stays
    EXPECT_EQ(contentOf(file), bytesOf("3"));
    ASSERT_TRUE(replaceFileContent(file, "", 0));
    EXPECT_EQ(file.getSize(), 0);

    EXPECT_EQ(namesIn(folder), juce::StringArray("target"));
}

TEST_F(SafeFileAccessTest, FailedReplaceKeepsTheOldFileAndLeavesNothingBehind)
{
    const auto file = folder.getChildFile("target");
    juce::MemoryBlock old(5000);
    juce::Random(7).fillBitsRandomly(old.getData(), old.getSize());
    ASSERT_TRUE(file.replaceWithData(old.getData(), old.getSize()));
    juce::MemoryBlock replacement(3000, true);

    {
        // The disk fills up a third of the way into the new content.
        FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.isActive());
        EXPECT_FALSE(replaceFileContent(file, replacement.getData(), replacement.getSize()));
    }
    EXPECT_EQ(contentOf(file), old);
    EXPECT_EQ(namesIn(folder), juce::StringArray("target"));

    // A folder in the way, and a missing folder: nothing written, nothing left.
    const auto directory = folder.getChildFile("directory");
    ASSERT_TRUE(directory.createDirectory());
    EXPECT_FALSE(replaceFileContent(directory, "x", 1));
    EXPECT_TRUE(directory.isDirectory());
    EXPECT_FALSE(replaceFileContent(folder.getChildFile("missing/target"), "x", 1));
    EXPECT_EQ(namesIn(folder), juce::StringArray("directory", "target"));

    // With room again the same replacement goes through.
    EXPECT_TRUE(replaceFileContent(file, replacement.getData(), replacement.getSize()));
    EXPECT_EQ(contentOf(file), replacement);
}

TEST_F(SafeFileAccessTest, TheTemporaryFileNameIsShort)
{
    // A final name of 255 bytes, the most a name can hold: the temporary file must fit as well.
    const auto longest = folder.getChildFile(juce::String::repeatedString("n", 251) + ".xml");
    ASSERT_TRUE(replaceFileContent(longest, "whole", 5));
    EXPECT_EQ(contentOf(longest), bytesOf("whole"));
    EXPECT_EQ(namesIn(folder).size(), 1);
}

// A write killed part-way leaves its temporary file behind. The next write into that folder removes
// such a file once it is stale, and leaves a fresh one (another write under way) and everything not
// of its exact naming alone.
TEST_F(SafeFileAccessTest, StaleTemporaryFilesOfOurOwnNamingAreRemovedByTheNextWrite)
{
    enum Kind
    {
        plainFile,
        directory,
        link
    };
    struct Case
    {
        const char* name;
        Kind kind;
        bool stale;
        bool ourNaming;
        bool removed;
    };
    const Case cases[] = {
        {".Quillmere-0123abcd.tmp", plainFile, true, true, true},
        {".Quillmere-ffffffff.tmp", plainFile, true, true, true},
        {".Quillmere-00000000.tmp", plainFile, false, true, false}, // a write under way
        {".Quillmere-0123ABCD.tmp", plainFile, true, false, false}, // ours are lower case
        {".Quillmere-0123abc.tmp", plainFile, true, false, false},
        {".Quillmere-0123abcde.tmp", plainFile, true, false, false},
        {".Quillmere-0123abcg.tmp", plainFile, true, false, false},
        {".quillmere-0123abcd.tmp", plainFile, true, false, false},
        {"Quillmere-0123abcd.tmp", plainFile, true, false, false},
        {".Quillmere-0123abcd.tmp.xml", plainFile, true, false, false},
        {".Quillmere-0123abcd.TMP", plainFile, true, false, false},
        {"notes.tmp", plainFile, true, false, false},
        {".Quillmere-11111111.tmp", directory, true, true, false},
        {".Quillmere-22222222.tmp", link, true, true, false},
    };

    const auto longAgo =
        juce::Time::getCurrentTime() - juce::RelativeTime::seconds(staleTemporaryFileSeconds + 60);
    const auto linked = folder.getChildFile("linked");
    ASSERT_TRUE(linked.replaceWithText("a user's file"));
    ASSERT_TRUE(linked.setLastModificationTime(longAgo));

    for (const auto& c : cases)
    {
        const auto entry = folder.getChildFile(c.name);
        if (c.kind == plainFile)
        {
            ASSERT_TRUE(entry.replaceWithText("left over")) << c.name;
        }
        else if (c.kind == directory)
        {
            ASSERT_TRUE(entry.createDirectory()) << c.name;
        }
        else
        {
            ASSERT_EQ(symlink(linked.getFullPathName().toRawUTF8(), entry.getFullPathName().toRawUTF8()), 0);
        }
        if (c.stale && c.kind != link)
        {
            ASSERT_TRUE(entry.setLastModificationTime(longAgo)) << c.name;
        }
        EXPECT_EQ(isTemporaryFileName(c.name), c.ourNaming) << c.name;
    }

    ASSERT_TRUE(replaceFileContent(folder.getChildFile("target"), "new", 3));

    juce::StringArray expected("linked", "target");
    for (const auto& c : cases)
        if (!c.removed)
            expected.add(c.name);
    expected.sort(false);
    EXPECT_EQ(namesIn(folder), expected);
    EXPECT_EQ(contentOf(linked), bytesOf("a user's file"));
}
