#pragma once

#include <juce_core/juce_core.h>

namespace ui
{
// The favourite presets shared by every instance through "favorites.txt". Reading and
// writing the file come with the preset browser's own work.
class Favourites final
{
public:
    explicit Favourites (const juce::File& file);

    void load();
    bool isFavourite (const juce::String& name, bool isUserPreset) const;

    juce::File file;
    juce::StringArray keys;
    bool onlyFavs = false;
    juce::Time fileTime;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Favourites)
};
} // namespace ui
