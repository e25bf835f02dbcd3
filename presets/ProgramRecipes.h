#pragma once

#include "presets/PresetValues.h"
#include "presets/StepPatterns.h"

#include <initializer_list>

// One entry of a band group: the band parameter suffix ("freq", "gain", ...) and its plain value.
using BandValue = std::pair<const char*, float>;

// Appends ("b<band>on", 1), then ("b<band><suffix>", value) for each entry in order.
void addBandValues (PresetValues& values, int band, std::initializer_list<BandValue> entries);

// The one recipe of the moving "MELODIC" programs: the motion settings, a 60 Hz low cut on
// band 0, then a row of bands 1..N of one kind spread log-evenly from lowHz to highHz, each with
// its own step pattern from the rule, then the extra pairs. Returns 7 + 25 x N pairs.
// The flavour lands in both "hmode" and "char"; motionLength is the "motRate" choice index.
PresetValues buildRecipe (int kind, int bandCount, float lowHz, float highHz, float gainDb, float q, int flavour,
                          int motionLength, float motionSmoothing, PatternRule rule, const PresetValues& extraPairs);
