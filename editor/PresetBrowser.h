#pragma once

#include <juce_core/juce_core.h>

// What stands behind the preset name in the header: the preset menu and its ids, stepping
// through the factory programs, saving and loading user presets. The operations themselves
// are members of the main view; this file holds what they share.
namespace ui
{
namespace presetMenuIds
{
    // 1 .. 96 are the factory programs, id - 1 being the program index.
    inline constexpr int savePreset = 9001;
    inline constexpr int loadFromFile = 9002;
    inline constexpr int openFolder = 9003;
    inline constexpr int favouritesOnly = 9999;
    inline constexpr int firstUserPreset = 10001;
} // namespace presetMenuIds

// The presets folder's "*.svpreset" files (files only, not hidden, not in subfolders): in the order the
// folder listing gives, or sorted by full path ignoring case.
juce::Array<juce::File> userPresetFiles (bool sortedByPath);
} // namespace ui
