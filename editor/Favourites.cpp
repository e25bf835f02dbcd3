#include "editor/Favourites.h"

namespace ui
{
namespace
{
    const juce::String onlyFavouritesLine ("#onlyFavs=1");
} // namespace

Favourites::Favourites (const juce::File& favouritesFile)
    : file (favouritesFile)
{
}

juce::String Favourites::keyFor (const juce::String& name, bool isUserPreset)
{
    return (isUserPreset ? "user:" : "factory:") + name.trim();
}

void Favourites::load()
{
    keys.clear();
    onlyFavs = false;
    fileTime = file.getLastModificationTime();

    // Lenient on purpose: the file is plain text that people may edit by hand.
    for (auto line : juce::StringArray::fromLines (file.loadFileAsString()))
    {
        line = line.trim();

        if (line == onlyFavouritesLine)
            onlyFavs = true;
        else if (line.isNotEmpty() && !line.startsWithChar ('#'))
            keys.addIfNotAlreadyThere (line);
    }
}

void Favourites::save()
{
    file.getParentDirectory().createDirectory();

    juce::String text;

    if (onlyFavs)
        text << onlyFavouritesLine << "\n";

    for (const auto& key : keys)
        text << key << "\n";

    file.replaceWithText (text, false, false, "\r\n");
    fileTime = file.getLastModificationTime();
}

void Favourites::reloadIfChanged()
{
    if (file.getLastModificationTime() != fileTime)
        load();
}

bool Favourites::isFavourite (const juce::String& name, bool isUserPreset)
{
    reloadIfChanged();
    return keys.contains (keyFor (name, isUserPreset));
}

bool Favourites::onlyFavourites()
{
    reloadIfChanged();
    return onlyFavs;
}

void Favourites::toggle (const juce::String& name, bool isUserPreset)
{
    reloadIfChanged();
    const auto key = keyFor (name, isUserPreset);

    if (keys.contains (key))
        keys.removeString (key);
    else
        keys.add (key);

    save();
}

void Favourites::toggleOnlyFavourites()
{
    onlyFavs = !onlyFavourites();
    save();
}

int Favourites::step (int current, int count, int direction, const std::vector<FactoryPreset>& table)
{
    if (count <= 0)
        return 0;

    reloadIfChanged();

    const auto isFactoryFavourite = [this, &table] (int index)
    {
        return juce::isPositiveAndBelow (index, (int)table.size()) && keys.contains (keyFor (table[(size_t)index].name, false));
    };

    // Only user presets marked: restricting would leave the arrows nowhere to go.
    auto restricted = false;

    if (onlyFavs)
        for (int i = 0; i < (int)table.size() && !restricted; ++i)
            restricted = isFactoryFavourite (i);

    for (int k = 1; k <= count; ++k)
    {
        const auto candidate = ((current + k * direction) % count + count) % count;

        if (!restricted || isFactoryFavourite (candidate))
            return candidate;
    }

    return current;
}
} // namespace ui
