#include "editor/Favourites.h"

#include <gtest/gtest.h>

namespace
{
struct FavouritesFixture : public ::testing::Test
{
    // Inside the test run's private HOME: a shared temp name races with parallel test processes.
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getNonexistentChildFile ("sylvaret-favourites", "", false);
    juce::File file = folder.getChildFile ("favorites.txt");

    ~FavouritesFixture() override { folder.deleteRecursively(); }

    static juce::String bytesOf (const juce::File& f)
    {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        return block.toString();
    }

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

        ui::Favourites read (file);
        read.load();
        EXPECT_EQ (read.keys, juce::StringArray ({"factory:Warm Pad", "user:Vox"}));
        EXPECT_EQ (read.onlyFavs, c.onlyFavs);
        EXPECT_EQ (read.fileTime, file.getLastModificationTime());
    }
}

TEST_F (FavouritesFixture, AHandEditedFileLoadsEachKeyOnceAndSavesBackClean)
{
    folder.createDirectory();
    file.replaceWithText ("  factory:Pad  \n\n# my list\r\nuser:Vox\nfactory:Pad\n   \n  #onlyFavs=1 \nFactory:pad\nodd line\n");

    ui::Favourites favourites (file);
    favourites.load();

    // Keys compare case-sensitively; unknown forms stay, they just never match a preset.
    EXPECT_EQ (favourites.keys, juce::StringArray ({"factory:Pad", "user:Vox", "Factory:pad", "odd line"}));
    EXPECT_TRUE (favourites.onlyFavs);
    EXPECT_TRUE (favourites.isFavourite (" Pad ", false));
    EXPECT_FALSE (favourites.isFavourite ("Pad", true));
    EXPECT_FALSE (favourites.isFavourite ("pad", false));

    favourites.save();
    EXPECT_EQ (bytesOf (file), juce::String ("#onlyFavs=1\r\nfactory:Pad\r\nuser:Vox\r\nFactory:pad\r\nodd line\r\n"));
}

TEST_F (FavouritesFixture, AMissingFileIsAnEmptyListWithTheFlagClear)
{
    ui::Favourites favourites (file);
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
    ASSERT_EQ (count, 96);

    struct Case
    {
        int current, direction;
        std::vector<int> favouritePrograms;
        bool withUserFavourite, onlyFavs;
        int expected;
    };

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
        file.deleteFile();
        ui::Favourites favourites (file);
        favourites.load();

        for (const auto program : c.favouritePrograms)
            favourites.keys.add (factoryKey (program));

        if (c.withUserFavourite)
            favourites.keys.add ("user:Vox");

        favourites.onlyFavs = c.onlyFavs;
        favourites.save();

        EXPECT_EQ (favourites.step (c.current, count, c.direction, table), c.expected)
            << "from " << c.current << " by " << c.direction;
    }

    ui::Favourites favourites (file);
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
    mine.toggle ("Vox", true);
    EXPECT_EQ (mine.keys, juce::StringArray ({"factory:Bass", "user:Vox"}));
    EXPECT_TRUE (mine.onlyFavs);
}
} // namespace
