#include "editor/PresetBrowser.h"

#include "editor/EditorHelpers.h"
#include "editor/SylvaretUI.h"
#include "presets/FactoryPresets.h"
#include "processor/SylvaretProcessor.h"

namespace ui
{
namespace
{
    constexpr double messageSeconds = 2.5;
    const juce::Identifier userPresetNameProperty ("userPresetName");
    const juce::String initCategory ("INIT");

    juce::PopupMenu::Item menuItem (const juce::String& text, int id, bool ticked, bool withStar)
    {
        juce::PopupMenu::Item item (text);
        item.setID (id).setTicked (ticked);

        if (withStar)
            item.setImage (starIcon (juce::Colour (palette::gold), true));

        return item;
    }

    juce::PopupMenu::Item hintItem (const juce::String& text)
    {
        juce::PopupMenu::Item item (text);
        item.setID (-1).setEnabled (false);
        return item;
    }

    bool anyTicked (const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isTicked)
                return true;

        return false;
    }
} // namespace

juce::Array<juce::File> userPresetFiles (bool sortedByPath)
{
    // Hidden files are left out: a save writes a hidden temporary first, and one that an
    // interrupted save (or an older version, which named them after the preset) left behind is
    // no preset of the user's.
    auto files = SylvaretProcessor::presetsFolder().findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*.svpreset");

    if (sortedByPath)
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                   { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });

    return files;
}

//==============================================================================
// The arrows step from the current program even while a user preset is loaded: they browse
// the factory table, and a user preset has no place in it.
void SylvaretUI::browsePreset (int direction)
{
    const auto& table = getFactoryPresets();

    const auto edit = beginUndoTransaction (processor);
    processor.loadFactoryPreset (favourites.step (processor.getCurrentProgram(), (int)table.size(), direction, table));
    spectrum.selectBand (-1);
}

void SylvaretUI::toggleFavourite()
{
    bool isUserPreset = false;
    const auto name = presetDisplayName (isUserPreset);

    if (!favourites.toggle (name, isUserPreset))
        showToast ("Could not save the favourites", messageSeconds);
}

//==============================================================================
juce::PopupMenu SylvaretUI::buildPresetMenu (juce::Array<juce::File>& userPresets)
{
    using namespace presetMenuIds;

    const auto& table = getFactoryPresets();
    bool userCurrent = false;
    const auto currentName = presetDisplayName (userCurrent);
    const auto currentProgram = processor.getCurrentProgram();

    const auto programTicked = [&] (int index)
    { return !userCurrent && index == currentProgram; };
    const auto fileTicked = [&] (const juce::File& file)
    { return userCurrent && currentName == file.getFileNameWithoutExtension(); };

    // One user list for both submenus: a favourite user preset gets two ids for one file.
    const auto addUserPreset = [&userPresets] (const juce::File& file)
    {
        userPresets.add (file);
        return firstUserPreset + userPresets.size() - 1;
    };

    juce::PopupMenu menu;

    {
        juce::PopupMenu favouritesMenu;
        auto listed = 0;

        for (int i = 0; i < (int)table.size(); ++i)
        {
            if (favourites.isFavourite (table[(size_t)i].name, false))
            {
                favouritesMenu.addItem (menuItem (table[(size_t)i].name, i + 1, programTicked (i), true));
                ++listed;
            }
        }

        for (const auto& file : userPresetFiles (false))
        {
            const auto name = file.getFileNameWithoutExtension();

            if (favourites.isFavourite (name, true))
            {
                favouritesMenu.addItem (menuItem (name + "  (mine)", addUserPreset (file), fileTicked (file), true));
                ++listed;
            }
        }

        if (listed == 0)
            favouritesMenu.addItem (hintItem ("Click the star next to a preset name to add it"));

        const auto ticked = anyTicked (favouritesMenu);
        menu.addSubMenu ("FAVOURITES (" + juce::String (listed) + ")", favouritesMenu, true,
                         starIcon (juce::Colour (palette::gold), true), ticked);
    }

    menu.addItem (favouritesOnly, "Arrows browse favourites only", true, favourites.onlyFavourites());
    menu.addSeparator();

    juce::StringArray categories;

    for (const auto& program : table)
        categories.addIfNotAlreadyThere (program.category);

    for (const auto& category : categories)
    {
        if (category == initCategory)
        {
            menu.addItem (1, initCategory, true, programTicked (0));
            continue;
        }

        juce::PopupMenu categoryMenu;

        for (int i = 0; i < (int)table.size(); ++i)
        {
            const auto& program = table[(size_t)i];

            if (program.category == category)
                categoryMenu.addItem (menuItem (program.name, i + 1, programTicked (i), favourites.isFavourite (program.name, false)));
        }

        menu.addSubMenu (category, categoryMenu, true, std::unique_ptr<juce::Drawable>(), anyTicked (categoryMenu));
    }

    menu.addSeparator();

    {
        juce::PopupMenu mine;
        const auto files = userPresetFiles (true);

        for (const auto& file : files)
        {
            const auto name = file.getFileNameWithoutExtension();
            mine.addItem (menuItem (name, addUserPreset (file), fileTicked (file), favourites.isFavourite (name, true)));
        }

        if (files.isEmpty())
            mine.addItem (hintItem ("(none yet - SAVE in the top bar makes one)"));

        menu.addSubMenu ("MY PRESETS (" + juce::String (files.size()) + ")", mine, true, std::unique_ptr<juce::Drawable>(), anyTicked (mine));
    }

    menu.addItem (savePreset, "Save preset...");
    menu.addItem (loadFromFile, "Load preset from file...");
    menu.addItem (openFolder, "Open my presets folder");
    return menu;
}

void SylvaretUI::showPresetMenu()
{
    juce::Array<juce::File> userPresets;
    auto menu = buildPresetMenu (userPresets);
    menu.setLookAndFeel (&look);

    juce::Component::SafePointer<SylvaretUI> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetNameButton),
                        [safeThis, userPresets] (int id)
                        {
                            if (safeThis == nullptr)
                                return;

                            takeBackKeyboardFocus (*safeThis);
                            safeThis->handlePresetMenuResult (id, userPresets);
                        });
}

void SylvaretUI::handlePresetMenuResult (int id, const juce::Array<juce::File>& userPresets)
{
    using namespace presetMenuIds;

    if (id <= 0)
        return;

    if (id == favouritesOnly)
    {
        if (!favourites.toggleOnlyFavourites())
            showToast ("Could not save the favourites", messageSeconds);

        return;
    }

    if (id == savePreset)
    {
        showSaveDialog();
        return;
    }

    if (id == openFolder)
    {
        const auto folder = SylvaretProcessor::presetsFolder();
        folder.createDirectory();
        folder.revealToUser();
        return;
    }

    if (id == loadFromFile)
    {
        // One chooser per view: a new one replaces (and closes) any still open.
        presetChooser = std::make_unique<juce::FileChooser> ("Load preset", SylvaretProcessor::presetsFolder(), "*.svpreset", true, false, nullptr);

        juce::Component::SafePointer<SylvaretUI> safeThis (this);
        presetChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                    [safeThis] (const juce::FileChooser& chooser)
                                    {
                                        if (safeThis == nullptr)
                                            return;

                                        takeBackKeyboardFocus (*safeThis);
                                        safeThis->loadPresetChosen (chooser.getResult());
                                    });
        return;
    }

    const auto edit = beginUndoTransaction (processor);

    if (id < firstUserPreset)
    {
        processor.loadFactoryPreset (id - 1);
    }
    else if (!processor.loadUserPreset (userPresets[id - firstUserPreset]))
    {
        // A position outside the list reads as an empty file, which fails the same way.
        showToast ("Preset could not be loaded", messageSeconds);
    }

    spectrum.selectBand (-1);
}

// A file picked by hand that turns out not to be a preset just leaves the sound as it was.
void SylvaretUI::loadPresetChosen (const juce::File& chosen)
{
    if (!chosen.existsAsFile())
        return;

    const auto edit = beginUndoTransaction (processor);
    processor.loadUserPreset (chosen);
    spectrum.selectBand (-1);
}

//==============================================================================
juce::String SylvaretUI::saveDialogInitialName() const
{
    bool isUserPreset = false;
    const auto name = presetDisplayName (isUserPreset);
    return isUserPreset ? name : juce::String ("My SYLVARET");
}

std::unique_ptr<juce::AlertWindow> SylvaretUI::createSaveDialog()
{
    auto window = std::make_unique<juce::AlertWindow> ("Save preset", "Name for MY PRESETS:", juce::MessageBoxIconType::NoIcon, nullptr);
    window->setLookAndFeel (&look);
    window->addTextEditor ("name", saveDialogInitialName(), {}, false);
    window->addButton ("SAVE", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The window gives its field the outline colour of its combo boxes, which hardly shows
    // on the dialog's dark background: the field gets an edge that reads as one.
    if (auto* field = window->getTextEditor ("name"))
        field->setColour (juce::TextEditor::outlineColourId, juce::Colour (palette::dimText).withAlpha (0.6f));

    return window;
}

void SylvaretUI::showSaveDialog()
{
    auto* window = createSaveDialog().release();

    // Over the view, inside the plug-in's window: a window of its own would open wherever the
    // system puts it, and a host may never give it the keys.
    addAndMakeVisible (window);
    window->setCentrePosition (getLocalBounds().getCentre());

    // The window deletes itself when dismissed, after this callback has read its name.
    juce::Component::SafePointer<SylvaretUI> safeThis (this);
    juce::Component::SafePointer<juce::AlertWindow> safeWindow (window);
    const auto finished = [safeThis, safeWindow] (int result)
    {
        if (safeThis == nullptr || safeWindow == nullptr)
            return;

        takeBackKeyboardFocus (*safeThis);
        safeThis->saveDialogFinished (result, safeWindow->getTextEditorContents ("name"));
    };

    window->enterModalState (true, juce::ModalCallbackFunction::create (finished), true);

    // The name is what the user types first: the field takes the keys with its text selected.
    if (auto* field = window->getTextEditor ("name"))
        field->grabKeyboardFocus();
}

void SylvaretUI::saveDialogFinished (int result, const juce::String& enteredName)
{
    if (result != 1)
        return;

    const auto name = juce::File::createLegalFileName (enteredName.trim());

    if (name.isEmpty())
        return;

    // Joined by hand: getChildFile reads a name that starts with "~" as a path of its own (a
    // user's home folder, or else the working directory), so the preset would land elsewhere.
    const auto folder = SylvaretProcessor::presetsFolder();
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + name + ".svpreset");

    if (processor.saveUserPreset (file))
    {
        processor.parameters.state.setProperty (userPresetNameProperty, name, nullptr);
        showToast ("Saved to MY PRESETS: " + name, messageSeconds);
    }
    else
    {
        showToast ("Could not save the preset", messageSeconds);
    }
}
} // namespace ui
