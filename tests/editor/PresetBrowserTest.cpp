/*
 * Exercises the preset menu, the save dialog and the loading of a chosen file without anyone
 * clicking. Tests build the menu with buildPresetMenu, read its items, then pass result numbers
 * straight to handlePresetMenuResult or saveDialogFinished. Outcomes are read back from processor
 * parameters, the userPresetName property, toastText and the files on disk. Program ids are the
 * table index plus one, while user preset ids count from ids::firstUserPreset into the file list
 * that buildPresetMenu fills. The view and processor keep their state through a test, so checks
 * that follow an earlier action first clear or change what that action left.
 */
#include "MainViewControlsFixture.h"

using namespace editor_testing;

namespace
{
// Adds nothing to the fixture; TEST_F takes the suite's name from the class, so the type gives
// these tests a name of their own.
struct PresetBrowser : MainViewControlsFixture
{
};
namespace ids = ui::presetMenuIds;

// The pointers refer to items inside the menu, so the menu must outlive the returned list. The
// iterator does not go down into submenus; pass an item's subMenu to list the next level.
std::vector<const juce::PopupMenu::Item*> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<const juce::PopupMenu::Item*> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (&it.getItem());

    return items;
}

// Compares the whole text, case included, on one level only, and returns the first match or
// nullptr. A program inside a category is found by searching that category's subMenu.
const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (const auto* item : itemsOf (menu))
        if (item->text == text)
            return item;

    return nullptr;
}

// Keeps each category once, in the order of its first appearance in the table. The tests rely on
// that order when they work out where a category stands in the menu.
juce::StringArray tableCategories()
{
    juce::StringArray categories;

    for (const auto& program : getFactoryPresets())
        categories.addIfNotAlreadyThere (program.category);

    return categories;
}

TEST_F (PresetBrowser, DisplayNameIsTheUserPresetsWhenOneIsLoadedElseTheProgramsName)
{
    processor.loadFactoryPreset (12);
    // Starts as true so that the EXPECT_FALSE below passes only if the call really writes false.
    bool isUser = true;
    EXPECT_EQ (view.presetDisplayName (isUser), getFactoryPresets()[12].name);
    EXPECT_FALSE (isUser);

    // Only the state property is set here and no file is saved: the displayed name comes from the
    // property, which takes precedence over program 12.
    processor.parameters.state.setProperty ("userPresetName", "Vox", nullptr);
    EXPECT_EQ (view.presetDisplayName (isUser), juce::String ("Vox"));
    EXPECT_TRUE (isUser);
}

TEST_F (PresetBrowser, MenuOfAFreshInstallationHoldsHintsTheCategoriesAndTheFileItems)
{
    juce::Array<juce::File> userPresets;
    const auto menu = view.buildPresetMenu (userPresets);
    const auto items = itemsOf (menu);
    EXPECT_TRUE (userPresets.isEmpty());

    const auto categories = tableCategories();
    // An ASSERT, because everything below treats category 0 as the plain INIT item and starts its
    // loop over submenus at 1.
    ASSERT_EQ (categories[0], juce::String ("INIT"));

    // Favourites, the flag, a separator, the categories, a separator, MY PRESETS, three actions.
    ASSERT_EQ ((int)items.size(), 2 + 1 + categories.size() + 1 + 1 + 3);

    const auto& favourites = *items[0];
    EXPECT_EQ (favourites.text, juce::String ("FAVOURITES (0)"));
    ASSERT_NE (favourites.subMenu.get(), nullptr);
    EXPECT_TRUE (favourites.isEnabled);
    EXPECT_NE (favourites.image.get(), nullptr);
    // An empty list still gets one entry, a disabled hint that can be read but not chosen.
    const auto hints = itemsOf (*favourites.subMenu);
    ASSERT_EQ (hints.size(), 1u);
    EXPECT_EQ (hints[0]->text, juce::String ("Click the star next to a preset name to add it"));
    EXPECT_FALSE (hints[0]->isEnabled);

    EXPECT_EQ (items[1]->itemID, ids::favouritesOnly);
    EXPECT_EQ (items[1]->text, juce::String ("Arrows browse favourites only"));
    EXPECT_FALSE (items[1]->isTicked);
    EXPECT_TRUE (items[2]->isSeparator);

    // INIT is a plain item; every other category a submenu of its programs in table order.
    const auto& init = *items[3];
    EXPECT_EQ (init.text, juce::String ("INIT"));
    // Index 0 plus one. Ids cannot start at 0, since a popup menu returns 0 when it is dismissed.
    EXPECT_EQ (init.itemID, 1);
    EXPECT_EQ (init.subMenu.get(), nullptr);
    EXPECT_TRUE (init.isTicked); // program 0 is current in a new instance

    // Starts at 1 because INIT has no submenu and the loop below never counts it.
    auto programsListed = 1;

    for (int c = 1; c < categories.size(); ++c)
    {
        // Three items come before the categories: favourites, the flag and a separator. INIT
        // therefore stands at 3 and category 1 at 4.
        const auto& entry = *items[(size_t)(3 + c)];
        EXPECT_EQ (entry.text, categories[c]);
        ASSERT_NE (entry.subMenu.get(), nullptr);
        EXPECT_FALSE (entry.isTicked);

        // Each id must exceed the one before, which proves table order within the submenu and
        // rules out a program listed twice.
        auto previousId = 0;

        for (const auto* program : itemsOf (*entry.subMenu))
        {
            EXPECT_EQ (getFactoryPresets()[(size_t)(program->itemID - 1)].name, program->text);
            EXPECT_EQ (getFactoryPresets()[(size_t)(program->itemID - 1)].category, categories[c]);
            EXPECT_GT (program->itemID, previousId);
            EXPECT_EQ (program->image.get(), nullptr);
            previousId = program->itemID;
            ++programsListed;
        }
    }

    // Together with the name and category checks above, the total shows that no program is left
    // out of the menu.
    EXPECT_EQ (programsListed, 96);

    // Skips the three leading items, the categories and one separator. With 10 categories these
    // would fill 3 to 12, the separator would be 13, MY PRESETS 14 and the three actions 15 to 17,
    // making 18 items.
    const auto myPresetsAt = (size_t)(3 + categories.size() + 1);
    EXPECT_TRUE (items[myPresetsAt - 1]->isSeparator);
    EXPECT_EQ (items[myPresetsAt]->text, juce::String ("MY PRESETS (0)"));
    ASSERT_NE (items[myPresetsAt]->subMenu.get(), nullptr);
    const auto none = itemsOf (*items[myPresetsAt]->subMenu);
    ASSERT_EQ (none.size(), 1u);
    EXPECT_EQ (none[0]->text, juce::String ("(none yet - SAVE in the top bar makes one)"));
    EXPECT_FALSE (none[0]->isEnabled);

    EXPECT_EQ (items[myPresetsAt + 1]->itemID, ids::savePreset);
    EXPECT_EQ (items[myPresetsAt + 1]->text, juce::String ("Save preset..."));
    EXPECT_EQ (items[myPresetsAt + 2]->itemID, ids::loadFromFile);
    EXPECT_EQ (items[myPresetsAt + 2]->text, juce::String ("Load preset from file..."));
    EXPECT_EQ (items[myPresetsAt + 3]->itemID, ids::openFolder);
    EXPECT_EQ (items[myPresetsAt + 3]->text, juce::String ("Open my presets folder"));
}

TEST_F (PresetBrowser, MenuListsFavouritesAndUserPresetsWithTicksStarsAndSharedIds)
{
    const auto& table = getFactoryPresets();
    // Saved out of order and with one lower-case name. A sort that minds case would give Bass,
    // Vox, alpha, so the order expected below shows that case is ignored.
    saveUserPresetFile ("Vox");
    saveUserPresetFile ("alpha");
    saveUserPresetFile ("Bass");
    // The second argument tells a user preset from a factory program, so a program and a file are
    // starred in different ways.
    view.favourites.toggle (table[3].name, false);
    view.favourites.toggle ("Vox", true);
    view.favourites.toggle ("Gone", true); // a favourite whose file no longer exists
    // The flag ticks its own menu item but does not filter the menu: INIT, the category and all
    // three user presets are still expected below.
    view.favourites.toggleOnlyFavourites();
    processor.parameters.state.setProperty ("userPresetName", "Vox", nullptr);

    juce::Array<juce::File> userPresets;
    const auto menu = view.buildPresetMenu (userPresets);

    // Three favourites were toggled on, but the heading counts two, because the one without a file
    // is left out.
    const auto* favourites = findItem (menu, "FAVOURITES (2)");
    ASSERT_NE (favourites, nullptr);
    EXPECT_TRUE (favourites->isTicked);
    const auto listed = itemsOf (*favourites->subMenu);
    ASSERT_EQ (listed.size(), 2u);
    EXPECT_EQ (listed[0]->text, table[3].name);
    // The ordinary program id, index 3 plus one, so a favourite needs no numbering of its own.
    EXPECT_EQ (listed[0]->itemID, 4);
    EXPECT_FALSE (listed[0]->isTicked);
    EXPECT_NE (listed[0]->image.get(), nullptr);
    // The suffix marks a user preset among the favourites; it belongs to the menu text only, and
    // the preset's name remains Vox.
    EXPECT_EQ (listed[1]->text, juce::String ("Vox  (mine)"));
    EXPECT_TRUE (listed[1]->isTicked);
    EXPECT_NE (listed[1]->image.get(), nullptr);

    EXPECT_TRUE (findItem (menu, "Arrows browse favourites only")->isTicked);
    EXPECT_FALSE (findItem (menu, "INIT")->isTicked); // a user preset is current

    const auto* category = findItem (menu, table[3].category);
    ASSERT_NE (category, nullptr);
    EXPECT_NE (findItem (*category->subMenu, table[3].name)->image.get(), nullptr);
    // Program 3's category stays unticked because a user preset is loaded; the tick goes to MY
    // PRESETS instead.
    EXPECT_FALSE (category->isTicked);

    const auto* mine = findItem (menu, "MY PRESETS (3)");
    ASSERT_NE (mine, nullptr);
    EXPECT_TRUE (mine->isTicked);
    const auto files = itemsOf (*mine->subMenu);
    ASSERT_EQ (files.size(), 3u);
    EXPECT_EQ (files[0]->text, juce::String ("alpha")); // sorted ignoring case
    EXPECT_EQ (files[1]->text, juce::String ("Bass"));
    EXPECT_EQ (files[2]->text, juce::String ("Vox"));
    EXPECT_EQ (files[0]->image.get(), nullptr);
    EXPECT_NE (files[2]->image.get(), nullptr);
    EXPECT_TRUE (files[2]->isTicked);
    EXPECT_FALSE (files[1]->isTicked);

    // Both Vox entries lead to the same file.
    ASSERT_EQ (userPresets.size(), 4);
    // Four list entries stand for three files: the favourite Vox has a slot besides the one under
    // MY PRESETS. Item ids thus stay distinct, and an id less ids::firstUserPreset is a position
    // in userPresets.
    EXPECT_NE (listed[1]->itemID, files[2]->itemID);
    EXPECT_EQ (userPresets[listed[1]->itemID - ids::firstUserPreset], userPresets[files[2]->itemID - ids::firstUserPreset]);
    EXPECT_EQ (userPresets[files[0]->itemID - ids::firstUserPreset].getFileName(), juce::String ("alpha.svpreset"));
}

TEST_F (PresetBrowser, MenuTicksTheCurrentFactoryProgramAndItsCategory)
{
    const auto& table = getFactoryPresets();
    processor.loadFactoryPreset (50);

    juce::Array<juce::File> userPresets;
    const auto menu = view.buildPresetMenu (userPresets);
    const auto* category = findItem (menu, table[50].category);
    ASSERT_NE (category, nullptr);
    EXPECT_TRUE (category->isTicked);
    EXPECT_TRUE (findItem (*category->subMenu, table[50].name)->isTicked);
    EXPECT_FALSE (findItem (menu, "INIT")->isTicked);
    // The heading is ticked only when the current preset is among the favourites, and here there
    // are none.
    EXPECT_FALSE (findItem (menu, "FAVOURITES (0)")->isTicked);
}

// A menu item drawn by the editor's look, as the menu draws it, at the width it asks for.
juce::Image drawMenuItem (ui::Look& look, const juce::PopupMenu::Item& item, int width)
{
    // The size is worked out from the text alone, not from tick or star. A width above zero
    // replaces the ideal one, so that two versions of an item give images of equal size that can
    // be compared pixel by pixel.
    int idealWidth = 0, height = 0;
    look.getIdealPopupMenuItemSizeWithOptions (item.text, false, 0, idealWidth, height, {});

    juce::Image image (juce::Image::RGB, width > 0 ? width : idealWidth, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (ui::palette::menu));
    look.drawPopupMenuItemWithOptions (g, image.getBounds(), false, item, {});
    return image;
}

// Wants a bright red channel well above blue. A colour of (230, 180, 80) passes; white fails
// because 255 is not above 255 + 60, and so does every grey, which keeps ordinary text from
// counting as star.
bool isGold (juce::Colour c)
{
    return c.getRed() > 150 && c.getRed() > c.getBlue() + 60;
}

// Starred items show their tick like every other item, the star in a place of its own, and
// their text where the text of an item without a star stands.
TEST_F (PresetBrowser, StarredMenuItemsShowTheirTickAndLineUpWithTheOthers)
{
    // Program 3 is both starred and current, so its entry and the FAVOURITES heading each carry
    // star and tick. The heading also covers the case of an item with a submenu arrow.
    const auto& table = getFactoryPresets();
    view.favourites.toggle (table[3].name, false);
    processor.loadFactoryPreset (3);

    juce::Array<juce::File> userPresets;
    const auto menu = view.buildPresetMenu (userPresets);
    const auto* favourites = findItem (menu, "FAVOURITES (1)");
    ASSERT_NE (favourites, nullptr);
    const auto* current = findItem (*favourites->subMenu, table[3].name);
    ASSERT_NE (current, nullptr);
    ASSERT_TRUE (current->isTicked && favourites->isTicked);

    for (const auto* starred : {current, favourites})
    {
        const auto image = drawMenuItem (view.look, *starred, 0);

        // The same item without its star, in the same width.
        auto plain = *starred;
        // This is a copy, so the item in the menu keeps its star for the drawings that follow.
        plain.image.reset();
        const auto reference = drawMenuItem (view.look, plain, image.getWidth());

        // The image's width stands for "not found". Columns are scanned from the left until one
        // holds a gold pixel. An antialiased edge can be too faint for isGold, and the comparison
        // below stops one column short of this position.
        auto starLeft = image.getWidth();

        for (int x = 0; x < image.getWidth() && starLeft == image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (isGold (image.getPixelAt (x, y)))
                    starLeft = x;

        ASSERT_LT (starLeft, image.getWidth()) << "no star on " << starred->text;

        // The star stands clear of the text: all of the text's ink lies left of it.
        const auto background = reference.getPixelAt (reference.getWidth() - 1, 0);
        // Each later column with ink overwrites the value, so it ends as the rightmost one. Ink is
        // any pixel unlike the top right corner, which is taken as plain background.
        auto textRight = 0;

        for (int x = 0; x < reference.getWidth() - 16; ++x) // the submenu arrow aside
            for (int y = 0; y < reference.getHeight(); ++y)
                if (reference.getPixelAt (x, y) != background)
                    textRight = x;

        EXPECT_LT (textRight, starLeft) << starred->text;

        // Tick and text are drawn exactly as without the star, up to the star's column.
        for (int x = 0; x < starLeft - 1; ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                ASSERT_EQ (image.getPixelAt (x, y), reference.getPixelAt (x, y)) << starred->text << " at " << x << ", " << y;

        // And there is a tick: the same starred item unticked looks different at its left.
        auto untickedItem = *starred;
        untickedItem.isTicked = false;
        const auto unticked = drawMenuItem (view.look, untickedItem, image.getWidth());
        // The two images differ only in isTicked, so any differing pixel in the leftmost 20
        // columns belongs to the tick. The loops stop at the first one.
        auto tickDrawn = false;

        for (int x = 0; x < 20 && !tickDrawn; ++x)
            for (int y = 0; y < image.getHeight() && !tickDrawn; ++y)
                tickDrawn = image.getPixelAt (x, y) != unticked.getPixelAt (x, y);

        EXPECT_TRUE (tickDrawn) << starred->text;
    }
}

TEST_F (PresetBrowser, MenuResultsLoadProgramsAndUserPresetsAndReportAFailedLoad)
{
    // Vox is saved while mix is 0.3, and that value is how the tests below recognise that the file
    // was loaded.
    setPlain (processor, "mix", 0.3f);
    const auto vox = saveUserPresetFile ("Vox");
    // A band is set up and selected first, so that the -1 expected after loading is a result of
    // the load and not just the starting state.
    setBand (processor, 0, {kindEq, 0, 500.0f, 6.0f});
    view.setTab (0);
    view.spectrum.selectBand (0);

    // Id 21 means program 20, as ids are one above the index.
    view.handlePresetMenuResult (21, {});
    EXPECT_EQ (processor.getCurrentProgram(), 20);
    EXPECT_EQ (view.spectrum.cardBand, -1);

    // The wanted file sits at position 1 behind an empty one, so the test fails if the handler
    // ignores the offset and takes the first entry.
    view.handlePresetMenuResult (ids::firstUserPreset + 1, {juce::File(), vox});
    EXPECT_EQ (processor.parameters.state["userPresetName"].toString(), juce::String ("Vox"));
    EXPECT_NEAR (processor.getParameterValue ("mix"), 0.3f, 1e-4f);

    // A position outside the list fails like any unreadable preset: message, state kept.
    setPlain (processor, "mix", 0.6f);
    view.toastText.clear();
    // The list holds one file, so position 5 is past its end. Vox contains mix 0.3; mix staying at
    // 0.6 shows that the handler did not fall back on that file.
    view.handlePresetMenuResult (ids::firstUserPreset + 5, {vox});
    EXPECT_EQ (view.toastText, juce::String ("Preset could not be loaded"));
    EXPECT_NEAR (processor.getParameterValue ("mix"), 0.6f, 1e-4f);

    // Dismissing the menu does nothing.
    view.toastText.clear();
    view.handlePresetMenuResult (0, {vox});
    view.handlePresetMenuResult (-1, {vox});
    EXPECT_TRUE (view.toastText.isEmpty());
    EXPECT_NEAR (processor.getParameterValue ("mix"), 0.6f, 1e-4f);

    // The first call turns the flag on and writes its line; the second turns it off, which leaves
    // an empty file and not a line with 0. The file is read each time, so the change must be saved
    // at once.
    view.handlePresetMenuResult (ids::favouritesOnly, {});
    EXPECT_EQ (favouritesFileForTests().loadFileAsString(), juce::String ("#onlyFavs=1\r\n"));
    view.handlePresetMenuResult (ids::favouritesOnly, {});
    EXPECT_EQ (favouritesFileForTests().loadFileAsString(), juce::String());
}

TEST_F (PresetBrowser, LoadingAProgramFromTheMenuKeepsTheUndoHistoryAndStartsItsOwnStep)
{
    // Makes an undoable step before the program is loaded, which the load must neither wipe out
    // nor merge with.
    editParameter ("mix", 0.5f);
    view.handlePresetMenuResult (11, {});
    // Called for its side effect: copyState flushes pending parameter values into the state tree,
    // where the undo manager records them. Without it the undo below could run before the
    // program's values had arrived there.
    juce::ignoreUnused (processor.parameters.copyState());
    EXPECT_EQ (processor.getCurrentProgram(), 10);

    // A single undo must take back the whole program and stop at 0.5. Had the load joined the
    // edit's step, mix would go back past 0.5 and nothing would be left to undo.
    processor.undoManager.undo();
    EXPECT_NEAR (processor.getParameterValue ("mix"), 0.5f, 1e-4f); // back to before the program
    EXPECT_TRUE (processor.undoManager.canUndo());
}

TEST_F (PresetBrowser, SaveDialogResultSavesUnderALegalTrimmedName)
{
    // One way of closing the dialog: the button's result, the text typed and the name expected on
    // disk. Result 1 saves and 0 cancels.
    struct Case
    {
        int result;
        const char* entered;
        const char* savedName; // nullptr: nothing saved, no message
    };

    const Case cases[] = {
        {0, "Vox", nullptr},
        {1, "   ", nullptr},
        {1, "  Vox  ", "Vox"},
        {1, "Lead: a/b?", "Lead ab"},
        {1, "??", nullptr},
        {1, "~Mix", "~Mix"}, // a file name, not the home folder of a user "Mix.svpreset"
    };

    for (const auto& c : cases)
    {
        // Every case starts without files, stored name or message; otherwise a case that saves
        // nothing would find what an earlier one left.
        removeUserFiles();
        processor.parameters.state.removeProperty ("userPresetName", nullptr);
        view.toastText.clear();

        view.saveDialogFinished (c.result, c.entered);

        if (c.savedName == nullptr)
        {
            // A refused name is silent and does not even create the presets folder.
            EXPECT_TRUE (view.toastText.isEmpty()) << c.entered;
            EXPECT_FALSE (processor.parameters.state.hasProperty ("userPresetName"));
            EXPECT_FALSE (SylvaretProcessor::presetsFolder().exists());
            continue;
        }

        const juce::String name (c.savedName);
        const auto folder = SylvaretProcessor::presetsFolder();
        // The expected path is joined as text because getChildFile takes a name starting with a
        // tilde for an absolute path on macOS and Linux, which would spoil the "~Mix" case.
        // Comparing the whole listing also proves that just one preset was written.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.svpreset"),
                   juce::Array<juce::File> ({juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name + ".svpreset")}))
            << c.entered;
        // The leading "./" keeps the tilde from being expanded here too. It checks that the preset
        // did not land in the working directory.
        EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("./" + name + ".svpreset").exists()) << c.entered;
        EXPECT_EQ (processor.parameters.state["userPresetName"].toString(), name);
        EXPECT_EQ (view.toastText, "Saved to MY PRESETS: " + name);

        refreshReadouts();
        EXPECT_EQ (view.presetNameButton.getButtonText(), name);
    }
}

TEST_F (PresetBrowser, AFailedSaveSaysSoAndKeepsTheName)
{
    // A plain file where the presets folder should be: nothing can be written into it.
    SylvaretProcessor::presetsFolder().getParentDirectory().createDirectory();
    // The parent folder has to exist already, or this blocking file could not be written.
    SylvaretProcessor::presetsFolder().replaceWithText ("in the way");
    processor.parameters.state.setProperty ("userPresetName", "Old", nullptr);

    // The stored name may change only after the file has been written; otherwise the editor would
    // show a preset that is not on disk.
    view.saveDialogFinished (1, "New");
    EXPECT_EQ (view.toastText, juce::String ("Could not save the preset"));
    EXPECT_EQ (processor.parameters.state["userPresetName"].toString(), juce::String ("Old"));
}

// 117 to 123 two-byte letters, or 80 three-byte ones, make file names of 243 to 255 bytes: the
// file system takes them, so the save must too, whatever it writes first.
TEST_F (PresetBrowser, ANameWhoseFileNameFitsTheFileSystemSaves)
{
    // Builds the text through fromUTF8 because the plain juce::String constructor expects ASCII
    // and would not decode these bytes.
    const auto repeated = [] (const char* utf8, int times)
    {
        juce::String text;

        for (int i = 0; i < times; ++i)
            text += juce::String::fromUTF8 (utf8);

        return text;
    };

    // The extension adds 9 bytes: 117 x 2 + 9 = 243, 123 x 2 + 9 = 255 and 80 x 3 + 9 = 249.
    // Common file systems stop at 255 bytes, so a temporary file named after the preset plus a
    // suffix would not fit.
    const juce::String names[] = {repeated ("\xc3\xa9", 117), repeated ("\xc3\xa9", 123), repeated ("\xe9\x9f\xb3", 80)};

    for (const auto& name : names)
    {
        removeUserFiles();
        view.toastText.clear();

        view.saveDialogFinished (1, name);

        EXPECT_EQ (view.toastText, "Saved to MY PRESETS: " + name);
        EXPECT_EQ (ui::userPresetFiles (true), juce::Array<juce::File> ({SylvaretProcessor::presetsFolder().getChildFile (name + ".svpreset")}));
        EXPECT_EQ (SylvaretProcessor::presetsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "nothing left beside it";
    }
}

// A save interrupted before its move leaves its hidden temporary behind; older versions named
// theirs after the preset, extension and all.
TEST_F (PresetBrowser, TemporaryFilesNeverShowAmongMyPresets)
{
    const auto vox = saveUserPresetFile ("Vox");
    const auto folder = SylvaretProcessor::presetsFolder();

    // Both are copies of a valid preset, so only their names can keep them out. The first even
    // ends in .svpreset and would match a search by extension; its leading dot is what sets it
    // apart.
    for (const auto* leftOver : {".Vox_temp1a2b3c4d.svpreset", ".sylvaret-0badf00d.tmp"})
        ASSERT_TRUE (vox.copyFileTo (folder.getChildFile (leftOver)));

    EXPECT_EQ (ui::userPresetFiles (true), juce::Array<juce::File> ({vox}));
    EXPECT_EQ (ui::userPresetFiles (false), juce::Array<juce::File> ({vox}));

    juce::Array<juce::File> userPresets;
    const auto menu = view.buildPresetMenu (userPresets);
    EXPECT_NE (findItem (menu, "MY PRESETS (1)"), nullptr);
    EXPECT_EQ (userPresets, juce::Array<juce::File> ({vox}));
}

TEST_F (PresetBrowser, SaveDialogOffersTheUserPresetsNameAndSavingOverwritesIt)
{
    // The default offered while no user preset is loaded.
    EXPECT_EQ (view.saveDialogInitialName(), juce::String ("My SYLVARET"));

    setPlain (processor, "mix", 0.3f);
    const auto vox = saveUserPresetFile ("Vox");
    ASSERT_TRUE (processor.loadUserPreset (vox));
    EXPECT_EQ (view.saveDialogInitialName(), juce::String ("Vox"));

    // Three values tell the outcomes apart: 0.3 is the old file, 0.8 the overwritten one, and 0.1
    // what remains if the reload does nothing.
    setPlain (processor, "mix", 0.8f);
    view.saveDialogFinished (1, view.saveDialogInitialName());
    setPlain (processor, "mix", 0.1f);
    ASSERT_TRUE (processor.loadUserPreset (vox));
    EXPECT_NEAR (processor.getParameterValue ("mix"), 0.8f, 1e-4f);

    // Loading a factory program drops the user preset's name, so the next save does not offer to
    // overwrite Vox.
    processor.loadFactoryPreset (4);
    EXPECT_EQ (view.saveDialogInitialName(), juce::String ("My SYLVARET"));
}

// The name field of the save dialog has an edge that stands out from the dialog around it,
// on all four sides.
TEST_F (PresetBrowser, SaveDialogsNameFieldHasAVisibleEdge)
{
    const auto dialog = view.createSaveDialog();
    auto* field = dialog->getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), juce::String ("My SYLVARET"));

    // Rendered off screen at normal scale, so the field's bounds within the dialog serve directly
    // as pixel positions.
    const auto image = dialog->createComponentSnapshot (dialog->getLocalBounds(), true);
    const auto r = field->getBounds();
    // Three pixels left of the field lies the dialog's own background, the colour the edge has to
    // stand out from.
    const auto around = image.getPixelAt (r.getX() - 3, r.getCentreY());

    // Sums the differences of the three channels, from 0 to 765. An edge 30 levels brighter in
    // each channel gives 90, the least accepted below.
    const auto contrast = [&around] (juce::Colour c)
    {
        return std::abs (c.getRed() - around.getRed()) + std::abs (c.getGreen() - around.getGreen()) + std::abs (c.getBlue() - around.getBlue());
    };

    // The middle of each side. Right and bottom lie just outside a rectangle, hence the minus 1 to
    // reach its last pixel.
    const juce::Point<int> edges[] = {{r.getX(), r.getCentreY()}, {r.getRight() - 1, r.getCentreY()}, {r.getCentreX(), r.getY()}, {r.getCentreX(), r.getBottom() - 1}};

    for (const auto& p : edges)
        EXPECT_GE (contrast (image.getPixelAt (p.x, p.y)), 90) << p.toString();

    EXPECT_TRUE (writeSnapshot (*dialog, "save-dialog").existsAsFile());
}

TEST_F (PresetBrowser, AFileChosenByHandLoadsSilentlyOrNotAtAll)
{
    setPlain (processor, "mix", 0.3f);
    const auto vox = saveUserPresetFile ("Vox");
    // Moves mix away from the saved 0.3, so a failed load shows as 0.6 and a successful one as
    // 0.3.
    setPlain (processor, "mix", 0.6f);

    // An empty File is what a JUCE file chooser returns when it is cancelled; it must change
    // nothing.
    view.loadPresetChosen (juce::File());
    view.loadPresetChosen (SylvaretProcessor::presetsFolder().getChildFile ("missing.svpreset"));
    EXPECT_NEAR (processor.getParameterValue ("mix"), 0.6f, 1e-4f);

    const auto junk = SylvaretProcessor::presetsFolder().getChildFile ("junk.svpreset");
    // This file exists but cannot be read as a preset, a different failure from the missing one
    // above.
    junk.replaceWithText ("not a preset");
    view.loadPresetChosen (junk);
    EXPECT_NEAR (processor.getParameterValue ("mix"), 0.6f, 1e-4f);
    // Unlike a menu entry that cannot be loaded, a file chosen by hand fails without a message.
    EXPECT_TRUE (view.toastText.isEmpty());

    // From here on the load succeeds; a band is selected again so that its reset to -1 can be
    // observed on this route as well.
    setBand (processor, 0, {kindEq, 0, 500.0f, 6.0f});
    view.setTab (0);
    view.spectrum.selectBand (0);
    view.loadPresetChosen (vox);
    EXPECT_NEAR (processor.getParameterValue ("mix"), 0.3f, 1e-4f);
    EXPECT_EQ (processor.parameters.state["userPresetName"].toString(), juce::String ("Vox"));
    EXPECT_EQ (view.spectrum.cardBand, -1);
    EXPECT_TRUE (view.toastText.isEmpty());
}
} // namespace
