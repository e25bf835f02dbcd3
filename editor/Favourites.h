#pragma once

#include "presets/FactoryPresets.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace ui
{
// About 25,000 keys: far beyond any list a person keeps, and small enough that the editor
// never waits on reading it.
inline constexpr size_t maximumFavouritesFileBytes = 1024 * 1024;

// The favourite presets shared by every instance through "favorites.txt": keys
// "factory:" + program name or "user:" + preset name, and whether the arrows browse only
// the favourites. Another instance may rewrite the file at any time, so every query first
// rereads it when its modification time moved. A file that cannot be read (too large, not a
// regular file) is never written over: the star then works for this session only. Lines that
// are not UTF-8 text are kept as they are and written back after the keys.
class Favourites final
{
public:
    explicit Favourites (const juce::File& file);

    void load();
    void save();

    bool isFavourite (const juce::String& name, bool isUserPreset);
    bool onlyFavourites();

    // Adds the preset's key when it is missing, else removes it, and saves the file.
    void toggle (const juce::String& name, bool isUserPreset);

    // Flips the favourites-only flag and saves the file.
    void toggleOnlyFavourites();

    // The program the arrows go to from current in direction (-1 or +1), wrapping around
    // the table. With favourites-only set and at least one factory favourite, only
    // factory favourites are stops.
    int step (int current, int count, int direction, const std::vector<FactoryPreset>& table);

    static juce::String keyFor (const juce::String& name, bool isUserPreset);

    juce::File file;
    juce::StringArray keys;
    bool onlyFavs = false;
    juce::Time fileTime;

private:
    void reloadIfChanged();

    std::vector<std::string> unreadLines;
    bool mayWrite = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Favourites)
};
} // namespace ui
