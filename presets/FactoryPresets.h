#pragma once

#include "presets/PresetValues.h"

#include <juce_core/juce_core.h>

#include <vector>

// One factory program: what the preset menu groups it under, its name (also the host's
// program name) and the pairs that loading it applies, in order.
struct FactoryPreset
{
    juce::String category;
    juce::String name;
    PresetValues values;
};

// The 96 factory programs, program 0 being "INIT". Built once per process on first use and
// shared read-only by every instance.
const std::vector<FactoryPreset>& getFactoryPresets();

// Appends a band group that makes the band a 24 dB/oct Low Cut at the given frequency.
void addLowCut (PresetValues& values, int band, float frequency);
