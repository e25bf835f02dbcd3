/*
 * Expands one compact row of numbers into a program's ordered pair list. Motion settings come
 * first, then the band 0 low cut, then the recipe bands from band 1 up, each followed by its step
 * pattern. Extra pairs close the list.
 */
#include "presets/ProgramRecipes.h"

#include <algorithm>
#include <cmath>
#include <string>

void addBandValues (PresetValues& values, int band, std::initializer_list<BandValue> entries)
{
    const auto prefix = "b" + std::to_string (band);

    values.emplace_back (prefix + "on", 1.0f);

    for (const auto& [suffix, value] : entries)
        values.emplace_back (prefix + suffix, value);
}

PresetValues buildRecipe (int kind, int bandCount, float lowHz, float highHz, float gainDb, float q, int flavour,
                          int motionLength, float motionSmoothing, PatternRule rule, const PresetValues& extraPairs)
{
    PresetValues values;
    // Seven covers two motion pairs and five low cut pairs; the clamp keeps a negative count from
    // becoming a huge size.
    values.reserve ((size_t)(7 + 25 * std::max (bandCount, 0)) + extraPairs.size());

    values.emplace_back ("motRate", (float)motionLength);
    values.emplace_back ("motSmooth", motionSmoothing);

    // The same five pairs, in the same order, as a program's own 60 Hz low cut.
    addBandValues (values, 0, {{"type", 3.0f}, {"freq", 60.0f}, {"q", 0.707f}, {"slope", 3.0f}});

    // Single precision throughout, so the row's frequencies are the ones the table shows.
    const auto ratio = highHz / lowHz;

    for (int j = 0; j < bandCount; ++j)
    {
        // Spaces bands evenly in pitch: three from 100 to 10000 Hz land on 100, 1000 and 10000. A
        // lone band sits at lowHz, avoiding 0/0.
        const auto exponent = bandCount < 2 ? 0.0f : (float)j / (float)(bandCount - 1);
        const auto frequency = std::pow (ratio, exponent) * lowHz;
        const auto flavourValue = (float)flavour;

        addBandValues (values, j + 1, {{"kind", (float)kind}, {"freq", frequency}, {"gain", gainDb}, {"q", q}, {"hmode", flavourValue}, {"char", flavourValue}, {"type", 0.0f}});
        appendStepPattern (values, j + 1, rule, j);
    }

    // Last, so an extra pair overrides an earlier one with the same id.
    values.insert (values.end(), extraPairs.begin(), extraPairs.end());
    return values;
}
