#include "editor/Favourites.h"

namespace ui
{
Favourites::Favourites (const juce::File& favouritesFile)
    : file (favouritesFile)
{
}

void Favourites::load()
{
}

bool Favourites::isFavourite (const juce::String& name, bool isUserPreset) const
{
    return keys.contains ((isUserPreset ? "user:" : "factory:") + name.trim());
}
} // namespace ui
