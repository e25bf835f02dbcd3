#include "MainViewControlsFixture.h"

using namespace editor_testing;

namespace
{
// Draws a menu's rows the way a popup window lays them out, with the view's look, so the
// preset menu can be looked at without putting a window on screen.
juce::Image drawMenu (juce::LookAndFeel& look, const juce::PopupMenu& menu, int width)
{
    std::vector<const juce::PopupMenu::Item*> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (&it.getItem());

    std::vector<int> heights;
    auto total = 0;

    for (const auto* item : items)
    {
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSize (item->text, item->isSeparator, -1, w, h);
        heights.push_back (h);
        total += h;
    }

    juce::Image image (juce::Image::ARGB, width, total + 8, true);
    juce::Graphics g (image);
    look.drawPopupMenuBackground (g, width, total + 8);

    auto y = 4;

    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto* item = items[i];
        const juce::Rectangle<int> row (0, y, width, heights[i]);
        look.drawPopupMenuItem (g, row, item->isSeparator, item->isEnabled, false, item->isTicked,
                                item->subMenu != nullptr, item->text, {}, item->image.get(), nullptr);
        y += heights[i];
    }

    return image;
}

struct ControlsSnapshot : MainViewControlsFixture
{
};

// The header and the match page in their other states (B active, history to undo, a
// favourite user preset, FREEZE on), and the preset menu with its favourites.
TEST_F (ControlsSnapshot, WritesTheHeaderStatesAndThePresetMenu)
{
    const auto& table = getFactoryPresets();
    saveUserPresetFile ("Vox");
    saveUserPresetFile ("Bass Night");
    view.favourites.toggle (table[3].name, false);
    view.favourites.toggle ("Vox", true);

    view.slotBButton.onClick();
    editParameter ("mix", 0.5f);
    processor.parameters.state.setProperty ("userPresetName", "Vox", nullptr);
    click (view.freezeButton);
    click (view.scButton);
    view.setTab (1);
    view.setTab (0);
    view.matchBandsBox.setSelectedId (8, juce::dontSendNotification);
    view.matchButton.onClick(); // a refusal on the message line
    view.tick (0.05);

    EXPECT_TRUE (writeSnapshot (*editor, "controls-header-states").existsAsFile());

    juce::Array<juce::File> userPresets;
    const auto menu = view.buildPresetMenu (userPresets);
    writeImage (drawMenu (view.look, menu, 300), "controls-preset-menu");

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text.startsWith ("FAVOURITES"))
            writeImage (drawMenu (view.look, *it.getItem().subMenu, 300), "controls-preset-menu-favourites");
        else if (it.getItem().text.startsWith ("MY PRESETS"))
            writeImage (drawMenu (view.look, *it.getItem().subMenu, 300), "controls-preset-menu-mine");
        else if (it.getItem().text == table[3].category)
            writeImage (drawMenu (view.look, *it.getItem().subMenu, 300), "controls-preset-menu-category");
}
} // namespace
