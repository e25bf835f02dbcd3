/*
 * Checks on real files that replaceStoredFile either puts the whole new content in place or leaves
 * the old file untouched, with no second file beside it either way. The fixture gives each test a
 * folder of its own; a test writes through replaceStoredFile, then compares the bytes and the
 * folder's full list of names. The permission test calls chmod and stat, so it needs a POSIX
 * system.
 */
#include "processor/StoredFile.h"
#include "tests/helpers/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace testing_helpers;

namespace
{
struct StoredFileReplace : public ::testing::Test
{
    // Inside the test run's private HOME: a shared temp name races with parallel test processes.
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getNonexistentChildFile ("stored-replace", "", false);

    // getNonexistentChildFile only picks a free name, so the folder itself still has to be made.
    StoredFileReplace() { folder.createDirectory(); }
    ~StoredFileReplace() override { folder.deleteRecursively(); }

    // Every name in the folder, hidden ones too: a temporary left behind shows here.
    juce::StringArray namesInFolder() const
    {
        juce::StringArray names;

        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());

        // The order of a directory listing is unspecified; sorting makes the comparison with an
        // expected list stable.
        names.sort (false);
        return names;
    }

    static std::string bytesOf (const juce::File& f)
    {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        return block.toString().toStdString();
    }
};

TEST_F (StoredFileReplace, AWriteTheSystemRefusesLeavesTheFileAsItWasAndNothingBeside)
{
    struct Case
    {
        const char* name;
        bool existed;
        size_t newBytes;
    };

    // A small content waits in a stream's buffer until the flush, which is where a full disk
    // first shows; a large one is refused at its first write.
    const Case cases[] = {
        {"small over a file", true, 71},
        {"large over a file", true, 1 << 20},
        {"small where none was", false, 71},
        {"large where none was", false, 1 << 20},
    };

    const auto file = folder.getChildFile ("favorites.txt");
    const std::string old = "factory:INIT\r\nfactory:Warm Pad\r\nuser:Vox\r\n";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one path: the second leaves its file there, and the third must start
        // without one.
        file.deleteFile();

        // The old content is 42 bytes, itself over the limit of 8, so it has to be written before
        // the limit applies.
        if (c.existed)
            ASSERT_TRUE (replaceStoredFile (file, old.data(), old.size()));

        const std::string content (c.newBytes, 'x');

        {
            // The inner scope lifts the limit again before the checks below run.
            const ScopedFileSizeLimit limit (8);
            ASSERT_TRUE (limit.isActive());
            EXPECT_FALSE (replaceStoredFile (file, content.data(), content.size()));
        }

        EXPECT_EQ (file.existsAsFile(), c.existed);

        if (c.existed)
            EXPECT_EQ (bytesOf (file), old);

        EXPECT_EQ (namesInFolder(), c.existed ? juce::StringArray ("favorites.txt") : juce::StringArray());
    }
}

TEST_F (StoredFileReplace, ANameThatJustFitsTheFileSystemIsWrittenWithNothingLeftBeside)
{
    // 255 bytes is the longest name the usual file systems take.
    juce::String twoByte;

    // 123 characters of two bytes give 246, and ".svpreset" adds 9, making 255 bytes in only 132
    // characters. A length counted in characters would miss that the name is full.
    for (int i = 0; i < 123; ++i)
        twoByte += juce::String::fromUTF8 ("\xc3\xa9");

    const juce::String names[] = {juce::String::repeatedString ("n", 251) + ".txt", twoByte + ".svpreset"};

    for (const auto& name : names)
    {
        ASSERT_EQ (name.getNumBytesAsUTF8(), 255u);
        const auto file = folder.getChildFile (name);

        // The first write creates the file and the second replaces it, so both paths meet the
        // full-length name.
        EXPECT_TRUE (replaceStoredFile (file, juce::String ("first"))) << name;
        EXPECT_TRUE (replaceStoredFile (file, juce::String ("second"))) << name;
        EXPECT_EQ (bytesOf (file), "second");
        EXPECT_EQ (namesInFolder(), juce::StringArray (name));

        file.deleteFile();
    }
}

TEST_F (StoredFileReplace, TheNewContentKeepsThePermissionsOfTheOld)
{
    const auto file = folder.getChildFile ("settings.xml");
    ASSERT_TRUE (replaceStoredFile (file, juce::String ("old")));
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);

    ASSERT_TRUE (replaceStoredFile (file, juce::String ("new")));

    struct stat info;
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ (info.st_mode & 07777, 0600u);
    EXPECT_EQ (bytesOf (file), "new");
}
} // namespace
