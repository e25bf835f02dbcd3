#pragma once

#include "presets/FactoryPresets.h"
#include "processor/StoredFileSharing.h"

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
// the favourites. Another instance, in this process or another, may rewrite the file at any
// time: every query first rereads it when it is no longer the version last read, and every
// change rereads it, edits and writes it while holding a lock beside it that all instances
// respect, so that no change made elsewhere is written over. Lines the store does not read as a
// key or the flag (comments, lines that are not UTF-8 text) are written back as they were, where
// they were. A file that cannot be read (too large, not a regular file) is never written over.
// A change that cannot be saved holds for this session only, and says so.
class Favourites final
{
public:
    explicit Favourites (const juce::File& file);

    void load();

    // False when the file could not be written; it is then left as it was.
    bool save();

    bool isFavourite (const juce::String& name, bool isUserPreset);
    bool onlyFavourites();

    // Adds the preset's key when it is missing, else removes it, and saves the file. False
    // when the change could not be saved.
    bool toggle (const juce::String& name, bool isUserPreset);

    // Flips the favourites-only flag and saves the file. False when that could not be saved.
    bool toggleOnlyFavourites();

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

    // Reads the file afresh, edits the list and saves it, under the lock.
    template <typename Edit>
    bool change (Edit&& edit);

    // The file's lines in order: a key (empty bytes) or a line kept as it was (its bytes).
    struct Line
    {
        juce::String key;
        std::string kept;
    };

    std::vector<Line> lines;
    StoredFileStamp stamp;
    bool mayWrite = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Favourites)
};
} // namespace ui
