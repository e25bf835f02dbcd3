/*
 * Checks that ui::Favourites keeps its starred presets and favourites-only flag in a small text
 * file, and that instances sharing the file do not undo each other's changes. The fixture supplies
 * a folder path of the test's own, and most checks compare either the file's exact bytes or what a
 * fresh instance loads from it. The tests go from the text format and toggling, through stepping
 * between programs, to two instances clicking in turn, from two threads and from two processes.
 * The process test launches this same executable and hands the child test its job through an
 * environment variable.
 */
#include "editor/Favourites.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace
{
// googletest builds a new fixture for each test, so the folder name is picked anew. Nothing is
// created here: a test that writes the file itself must create the folder first. folder is
// declared before file because file's initialiser uses it.
struct FavouritesFixture : public ::testing::Test
{
    // Inside the test run's private HOME: a shared temp name races with parallel test processes.
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getNonexistentChildFile ("sylvaret-favourites", "", false);
    juce::File file = folder.getChildFile ("favorites.txt");

    // Runs after a failed assertion too, so a failing test does not leave its folder behind.
    ~FavouritesFixture() override { folder.deleteRecursively(); }

    // Reads the raw bytes so that a comparison covers the line endings as well. A missing file
    // leaves the block empty and gives an empty string.
    static juce::String bytesOf (const juce::File& f)
    {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        return block.toString();
    }

    // Takes the name from the table itself, so the step cases can give favourites as program
    // numbers. The number must lie within the table; it is not checked here.
    static juce::String factoryKey (int program)
    {
        return ui::Favourites::keyFor (getFactoryPresets()[(size_t)program].name, false);
    }
};

TEST_F (FavouritesFixture, SaveWritesTheFlagLineThenTheKeysWithCrLfAndLoadReadsThemBack)
{
    struct Case
    {
        bool onlyFavs;
        const char* expected;
    };

    // A clear flag is written as no line at all, not as a line with a zero.
    const Case cases[] = {
        {true, "#onlyFavs=1\r\nfactory:Warm Pad\r\nuser:Vox\r\n"},
        {false, "factory:Warm Pad\r\nuser:Vox\r\n"},
    };

    for (const auto& c : cases)
    {
        folder.deleteRecursively(); // save creates the missing folder

        ui::Favourites written (file);
        written.keys = {"factory:Warm Pad", "user:Vox"};
        written.onlyFavs = c.onlyFavs;
        written.save();
        EXPECT_EQ (bytesOf (file), juce::String (c.expected));

        // A second instance proves the values come from the disk and not from the writer's memory.
        ui::Favourites read (file);
        read.load();
        EXPECT_EQ (read.keys, juce::StringArray ({"factory:Warm Pad", "user:Vox"}));
        EXPECT_EQ (read.onlyFavs, c.onlyFavs);
        EXPECT_EQ (read.fileTime, file.getLastModificationTime());
    }
}

TEST_F (FavouritesFixture, AHandEditedFileLoadsEachKeyOnceAndSavesBackItsCommentsInPlace)
{
    folder.createDirectory();
    // Covers padding, blank lines, a comment, a repeated key, a flag that is neither first nor
    // trimmed, and a key differing only by case.
    file.replaceWithText ("  factory:Pad  \n\n# my list\r\nuser:Vox\nfactory:Pad\n   \n  #onlyFavs=1 \nFactory:pad\nodd line\n");

    ui::Favourites favourites (file);
    favourites.load();

    // Keys compare case-sensitively; unknown forms stay, they just never match a preset.
    EXPECT_EQ (favourites.keys, juce::StringArray ({"factory:Pad", "user:Vox", "Factory:pad", "odd line"}));
    EXPECT_TRUE (favourites.onlyFavs);
    // The name is trimmed before the lookup, so this finds factory:Pad. The next two look for
    // user:Pad and factory:pad, and neither is in the list.
    EXPECT_TRUE (favourites.isFavourite (" Pad ", false));
    EXPECT_FALSE (favourites.isFavourite ("Pad", true));
    EXPECT_FALSE (favourites.isFavourite ("pad", false));

    // Blank lines and the repeated key go; the comment, which the store does not read, stays
    // where it was written.
    EXPECT_TRUE (favourites.save());
    // The flag moves to the top wherever it was read, while the comment keeps its place between
    // factory:Pad and user:Vox.
    EXPECT_EQ (bytesOf (file), juce::String ("#onlyFavs=1\r\nfactory:Pad\r\n# my list\r\nuser:Vox\r\nFactory:pad\r\nodd line\r\n"));

    // Pad is in the list, so its line goes; Lead is not, so it is appended at the end.
    favourites.toggle ("Pad", false);
    favourites.toggle ("Lead", false);
    EXPECT_EQ (bytesOf (file), juce::String ("#onlyFavs=1\r\n# my list\r\nuser:Vox\r\nFactory:pad\r\nodd line\r\nfactory:Lead\r\n"));
}

TEST_F (FavouritesFixture, AMissingFileIsAnEmptyListWithTheFlagClear)
{
    ui::Favourites favourites (file);
    // Set beforehand so the test shows that load clears old state, not just that a new instance
    // starts empty.
    favourites.keys = {"factory:Stale"};
    favourites.onlyFavs = true;
    favourites.load();

    EXPECT_TRUE (favourites.keys.isEmpty());
    EXPECT_FALSE (favourites.onlyFavourites());
    EXPECT_EQ (favourites.fileTime, juce::Time());
}

TEST_F (FavouritesFixture, ToggleAddsThenRemovesTheTrimmedKeyAndSavesEachTime)
{
    ui::Favourites favourites (file);
    favourites.load();

    favourites.toggle (" Vox ", true);
    favourites.toggle ("Warm Pad", false);
    EXPECT_EQ (bytesOf (file), juce::String ("user:Vox\r\nfactory:Warm Pad\r\n"));

    // Removes the key that " Vox " added, since both names trim to user:Vox.
    favourites.toggle ("Vox", true);
    EXPECT_EQ (bytesOf (file), juce::String ("factory:Warm Pad\r\n"));

    favourites.toggleOnlyFavourites();
    EXPECT_EQ (bytesOf (file), juce::String ("#onlyFavs=1\r\nfactory:Warm Pad\r\n"));
    favourites.toggleOnlyFavourites();
    EXPECT_FALSE (favourites.onlyFavourites());
}

TEST_F (FavouritesFixture, StepWrapsAndInFavouritesOnlyModeStopsAtFactoryFavourites)
{
    const auto& table = getFactoryPresets();
    const auto count = (int)table.size();
    // The wrapping cases below are written for 96 programs, so 95 is the last one; with another
    // count their expected numbers would mean nothing.
    ASSERT_EQ (count, 96);

    struct Case
    {
        int current, direction;
        std::vector<int> favouritePrograms;
        bool withUserFavourite, onlyFavs;
        int expected;
    };

    // With favourites 3 and 40, a step up from 40 passes 95, wraps to 0 and stops at 3, and a step
    // down from 2 wraps to 95 and stops at 40. The current program need not be a favourite itself.
    const Case cases[] = {
        {95, 1, {}, false, false, 0},
        {0, -1, {}, false, false, 95},
        {10, 1, {}, false, false, 11},
        {3, 1, {3, 40}, false, false, 4}, // the flag is off: favourites do not restrict
        {3, 1, {3, 40}, false, true, 40},
        {40, 1, {3, 40}, false, true, 3},
        {10, 1, {3, 40}, false, true, 40},
        {10, -1, {3, 40}, false, true, 3},
        {2, -1, {3, 40}, false, true, 40},
        {3, 1, {3}, false, true, 3}, // the only favourite: the arrows stay
        {10, 1, {}, true, true, 11}, // only user favourites: every program is a stop
        {95, 1, {}, true, true, 0},
    };

    for (const auto& c : cases)
    {
        // The cases share one fixture, so the previous case's file must go before load, or its
        // keys would join this case's.
        file.deleteFile();
        ui::Favourites favourites (file);
        favourites.load();

        for (const auto program : c.favouritePrograms)
            favourites.keys.add (factoryKey (program));

        if (c.withUserFavourite)
            favourites.keys.add ("user:Vox");

        favourites.onlyFavs = c.onlyFavs;
        // The members were set directly, so saving makes the file agree with them should a query
        // read it again.
        favourites.save();

        EXPECT_EQ (favourites.step (c.current, count, c.direction, table), c.expected)
            << "from " << c.current << " by " << c.direction;
    }

    ui::Favourites favourites (file);
    // No programs gives 0, although the table passed in is full and the last case's file is still
    // there.
    EXPECT_EQ (favourites.step (5, 0, 1, table), 0);
}

// Another instance's save is seen at the next query. File times have one-second resolution,
// so the second change waits until the clock has moved on.
TEST_F (FavouritesFixture, AnotherInstancesSaveIsSeenAtTheNextQuery)
{
    ui::Favourites mine (file), theirs (file);
    mine.load();
    theirs.load();

    theirs.toggle ("Warm Pad", false);
    // mine has not called load again; the query itself picks up the other instance's save.
    EXPECT_TRUE (mine.isFavourite ("Warm Pad", false));
    EXPECT_FALSE (mine.onlyFavourites());

    juce::Thread::sleep (1100);
    theirs.toggle ("Warm Pad", false);
    theirs.toggleOnlyFavourites();

    EXPECT_TRUE (mine.onlyFavourites());
    EXPECT_FALSE (mine.isFavourite ("Warm Pad", false));

    // A toggle works on what the file holds now, not on a stale list.
    juce::Thread::sleep (1100);
    theirs.toggle ("Bass", false);
    // mine runs no query between the other's click and its own, so Bass can be in the result only
    // if toggle reads the file first.
    mine.toggle ("Vox", true);
    EXPECT_EQ (mine.keys, juce::StringArray ({"factory:Bass", "user:Vox"}));
    EXPECT_TRUE (mine.onlyFavs);
}

// Two editors in one host: each click writes what the file holds at that moment, not the list
// the instance last read, however close together the clicks fall.
TEST_F (FavouritesFixture, TwoInstancesClickingInTurnLoseNothing)
{
    folder.createDirectory();
    file.replaceWithText ("# kept by hand\r\nfactory:INIT\r\n");

    ui::Favourites mine (file), theirs (file);
    mine.load();
    theirs.load();
    // Grows in click order, because new keys are appended: Mine 0, Theirs 0, Mine 1 and so on
    // after INIT.
    juce::StringArray expected ("factory:INIT");

    for (int i = 0; i < 20; ++i)
    {
        EXPECT_TRUE (mine.toggle ("Mine " + juce::String (i), true));
        EXPECT_TRUE (theirs.toggle ("Theirs " + juce::String (i), true));
        expected.add ("user:Mine " + juce::String (i));
        expected.add ("user:Theirs " + juce::String (i));

        // There is no sleep here, so both saves can carry the same file time at one-second
        // resolution, and the query must still notice the second.
        EXPECT_TRUE (mine.isFavourite ("Theirs " + juce::String (i), true)) << "a query sees the other's click at once";
    }

    ui::Favourites reread (file);
    reread.load();
    EXPECT_EQ (reread.keys, expected);
    EXPECT_TRUE (bytesOf (file).startsWith ("# kept by hand\r\nfactory:INIT\r\n"));
}

// Instances whose clicks truly overlap: the lock beside the file holds between them as it does
// between processes.
TEST_F (FavouritesFixture, InstancesClickingAtOnceFromTwoThreadsLoseNothing)
{
    folder.createDirectory();
    constexpr int clicks = 100;

    // Each thread has an instance of its own; the two share nothing but the file.
    const auto clickAll = [this] (const juce::String& prefix)
    {
        ui::Favourites favourites (file);
        favourites.load();

        for (int i = 0; i < clicks; ++i)
            EXPECT_TRUE (favourites.toggle (prefix + juce::String (i), true));
    };

    std::thread first (clickAll, juce::String ("First "));
    std::thread second (clickAll, juce::String ("Second "));
    first.join();
    second.join();

    ui::Favourites reread (file);
    reread.load();
    // The interleaving is not fixed, so the order is not compared. The total of 200 shows a lost
    // or surplus key, and the loop names the missing one.
    EXPECT_EQ (reread.keys.size(), 2 * clicks);

    for (int i = 0; i < clicks; ++i)
    {
        EXPECT_TRUE (reread.keys.contains ("user:First " + juce::String (i))) << i;
        EXPECT_TRUE (reread.keys.contains ("user:Second " + juce::String (i))) << i;
    }
}

// Two hosts (or a host that runs plug-ins in processes of their own): the test runs itself
// twice more, each process clicking stars a few milliseconds apart from the same moment on.
const char* const clicksVariable = "SYLVARET_FAVOURITES_CLICKS";
// Shared by the child's loop and the parent's totals, which must agree.
constexpr int clicksPerProcess = 100;

TEST_F (FavouritesFixture, TwoProcessesClickingAFewMillisecondsApartLoseNothing)
{
    folder.createDirectory();
    // The flag starts on the second line here, and the last check expects it first once a click
    // has saved the file.
    file.replaceWithText ("# kept by hand\r\n#onlyFavs=1\r\nfactory:INIT\r\n");

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    // The margin of 1.5 seconds lets both children start and load before the common moment.
    const auto startAt = juce::Time::currentTimeMillis() + 1500;
    juce::OwnedArray<juce::ChildProcess> children;

    for (const auto* prefix : {"First ", "Second "})
    {
        // The child splits this at the bars, so the path must not contain one. The variable is set
        // before start because a child inherits the environment as it is at launch.
        const auto job = file.getFullPathName() + "|" + prefix + "|" + juce::String (startAt);
        ::setenv (clicksVariable, job.toRawUTF8(), 1);
        auto* child = children.add (new juce::ChildProcess());
        EXPECT_TRUE (child->start (juce::StringArray (self, "--gtest_filter=FavouritesChild.*")));
    }

    ::unsetenv (clicksVariable);

    for (auto* child : children)
    {
        // Reading blocks until the child closes its output, so the exit code is asked for after
        // that.
        const auto output = child->readAllProcessOutput();
        EXPECT_EQ (child->getExitCode(), 0u) << output;
        // The exit code is not enough: it is also 0 when the filter matches no test or the child
        // skips.
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    }

    ui::Favourites reread (file);
    reread.load();
    // The INIT key plus 100 from each child makes 201.
    EXPECT_EQ (reread.keys.size(), 1 + 2 * clicksPerProcess);
    EXPECT_TRUE (reread.onlyFavs);

    for (int i = 0; i < clicksPerProcess; ++i)
    {
        EXPECT_TRUE (reread.keys.contains ("user:First " + juce::String (i))) << i;
        EXPECT_TRUE (reread.keys.contains ("user:Second " + juce::String (i))) << i;
    }

    EXPECT_TRUE (bytesOf (file).startsWith ("#onlyFavs=1\r\n# kept by hand\r\nfactory:INIT\r\n"));
}

// In an ordinary run the variable is unset and the test skips; it does its work only when the
// parent has launched it.
TEST (FavouritesChild, ClicksTheStarsItIsGiven)
{
    const auto* job = std::getenv (clicksVariable);

    if (job == nullptr)
        GTEST_SKIP() << "run only by FavouritesFixture.TwoProcessesClickingAFewMillisecondsApartLoseNothing";

    // Splitting does not trim the parts, so the prefix keeps its trailing space and gives names
    // such as "First 0".
    const auto parts = juce::StringArray::fromTokens (juce::String::fromUTF8 (job), "|", "");
    ASSERT_EQ (parts.size(), 3);

    ui::Favourites favourites{juce::File (parts[0])};
    favourites.load();

    // Both children wait for the same clock time. One that arrives late starts at once.
    while (juce::Time::currentTimeMillis() < parts[2].getLargeIntValue())
        juce::Thread::sleep (1);

    for (int i = 0; i < clicksPerProcess; ++i)
    {
        EXPECT_TRUE (favourites.toggle (parts[1] + juce::String (i), true));
        // Spreads the 100 clicks over at least 300 ms, so the two runs overlap even if one starts
        // slightly late.
        juce::Thread::sleep (3);
    }
}
} // namespace
