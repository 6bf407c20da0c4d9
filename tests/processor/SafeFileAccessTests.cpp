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
    EXPECT_TRUE(isReadableRegularFile(file, 10));

    // One byte over the bound.
    EXPECT_FALSE(readRegularFile(file, 9).has_value());
    EXPECT_FALSE(isReadableRegularFile(file, 9));

    // Empty files are regular files too; links are followed.
    const auto empty = folder.getChildFile("empty");
    ASSERT_TRUE(empty.create());
    ASSERT_TRUE(readRegularFile(empty, 10).has_value());
    EXPECT_EQ(readRegularFile(empty, 10)->getSize(), 0u);
    const auto link = folder.getChildFile("link");
    ASSERT_EQ(symlink(file.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ(readRegularFile(link, 10), whole);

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
        EXPECT_FALSE(isReadableRegularFile(file, 1 << 20)) << file.getFileName();
    }
    if (geteuid() != 0) // root reads it anyway
    {
        EXPECT_FALSE(readRegularFile(unreadable, 1 << 20).has_value());
        EXPECT_FALSE(isReadableRegularFile(unreadable, 1 << 20));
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
