/*
 * Checks how preset recipes become ordered lists of id and value pairs. The first tests call the
 * band helper, the low-cut helper and buildRecipe directly and compare order, sizes and values.
 * The parameterised test then takes finished programs from getFactoryPresets and looks up by id
 * the numbers that each table row gives.
 */
#include "presets/ProgramRecipes.h"

#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Returns the first match, so a later duplicate of an id goes unseen here.
float valueOf (const PresetValues& values, const std::string& id)
{
    for (const auto& [key, value] : values)
        if (key == id)
            return value;

    // ADD_FAILURE fails the test but lets it run on; the odd return value keeps the caller's
    // comparison from matching by chance.
    ADD_FAILURE() << "no pair " << id;
    return -12345.0f;
}

PresetValues recipe (int bandCount, float low, float high, PatternRule rule = patternRules::pairsUp, PresetValues extra = {})
{
    // The fixed arguments come back in the pairs: 1 as kind, 11 as gain, 1.4 as q, 4 as hmode and
    // char, 3 as motRate and 0.25 as motSmooth.
    return buildRecipe (1, bandCount, low, high, 11.0f, 1.4f, 4, 3, 0.25f, rule, extra);
}

TEST (AddBandValues, OnPairFirstThenEntriesInOrder)
{
    PresetValues values;
    addBandValues (values, 17, {{"kind", 5.0f}, {"dtime", 9.0f}, {"dfb", 0.45f}});

    const PresetValues expected{{"b17on", 1.0f}, {"b17kind", 5.0f}, {"b17dtime", 9.0f}, {"b17dfb", 0.45f}};
    EXPECT_EQ (values, expected);
}

TEST (AddLowCut, WritesTheFiveLowCutPairs)
{
    PresetValues values;
    addLowCut (values, 2, 90.0f);

    const PresetValues expected{{"b2on", 1.0f}, {"b2type", 3.0f}, {"b2freq", 90.0f}, {"b2q", 0.707f}, {"b2slope", 3.0f}};
    EXPECT_EQ (values, expected);
}

TEST (BuildRecipe, LeadingPairsThenOneGroupPerBand)
{
    const auto values = recipe (8, 300.0f, 7000.0f);
    // 7 leading pairs plus 8 bands of 25 make 207. ASSERT stops the test here, because the
    // indexing below is unchecked.
    ASSERT_EQ (values.size(), 207u);

    const PresetValues leading{{"motRate", 3.0f}, {"motSmooth", 0.25f}, {"b0on", 1.0f}, {"b0type", 3.0f}, {"b0freq", 60.0f}, {"b0q", 0.707f}, {"b0slope", 3.0f}};
    EXPECT_EQ (PresetValues (values.begin(), values.begin() + 7), leading);

    const char* groupSuffixes[] = {"on", "kind", "freq", "gain", "q", "hmode", "char", "type", "mot"};

    for (int j = 0; j < 8; ++j)
    {
        const auto prefix = "b" + std::to_string (j + 1);
        // A band group is 9 settings and 16 steps, 25 pairs in all, so band 3 (j = 2) starts at 7
        // + 50 = 57.
        const auto start = (size_t)(7 + 25 * j);

        for (size_t s = 0; s < 9; ++s)
            EXPECT_EQ (values[start + s].first, prefix + groupSuffixes[s]);

        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ (values[start + 9 + (size_t)i].first, prefix + "step" + std::to_string (i));
            // The rule gets the zero-based j as its place while the ids count from 1, because b0
            // belongs to the low cut.
            EXPECT_EQ (values[start + 9 + (size_t)i].second, patternRules::pairsUp (i, j));
        }

        EXPECT_EQ (valueOf (values, prefix + "on"), 1.0f);
        EXPECT_EQ (valueOf (values, prefix + "kind"), 1.0f);
        EXPECT_EQ (valueOf (values, prefix + "gain"), 11.0f);
        EXPECT_EQ (valueOf (values, prefix + "q"), 1.4f);
        // One flavour number lands in both lists: 4 is "Rich" as flavour and "Even" as character.
        EXPECT_EQ (valueOf (values, prefix + "hmode"), 4.0f);
        EXPECT_EQ (valueOf (values, prefix + "char"), 4.0f);
        EXPECT_EQ (valueOf (values, prefix + "type"), 0.0f);
        EXPECT_EQ (valueOf (values, prefix + "mot"), 1.0f);
    }
}

TEST (BuildRecipe, RowSizesAndEdges)
{
    EXPECT_EQ (recipe (0, 300.0f, 7000.0f).size(), 7u);
    EXPECT_EQ (recipe (4, 300.0f, 7000.0f).size(), 107u);
    EXPECT_EQ (recipe (6, 300.0f, 7000.0f).size(), 157u);

    // One band leaves no interval to spread over, so it has to land on the low edge.
    const auto single = recipe (1, 440.0f, 7000.0f);
    ASSERT_EQ (single.size(), 32u);
    EXPECT_EQ (valueOf (single, "b1freq"), 440.0f);

    // Extra pairs follow the last band group: 7 + 2 * 25 = 57, hence entries 57 and 58.
    const auto extra = recipe (2, 300.0f, 600.0f, patternRules::pairsUp, {{"layerDb", -3.0f}, {"resoOn", 1.0f}});
    ASSERT_EQ (extra.size(), 59u);
    EXPECT_EQ (extra[57], PresetValue ("layerDb", -3.0f));
    EXPECT_EQ (extra[58], PresetValue ("resoOn", 1.0f));
}

TEST (BuildRecipe, OctaveRowSitsOnExactOctaves)
{
    // Bands are spaced by equal ratios: 6400 / 200 = 32 over five intervals gives a factor of 2
    // per band.
    const auto values = recipe (6, 200.0f, 6400.0f);
    const float expected[] = {200.0f, 400.0f, 800.0f, 1600.0f, 3200.0f, 6400.0f};

    for (int j = 0; j < 6; ++j)
        EXPECT_FLOAT_EQ (valueOf (values, "b" + std::to_string (j + 1) + "freq"), expected[j]);
}

// The rows of the table, with the band frequencies that the table lists to 0.01 Hz.
struct RowCase
{
    int program;
    int kind, bandCount;
    float gain, q;
    int flavour, motRate;
    float motSmooth;
    // Needs at least bandCount entries, since the test indexes it without a check.
    std::vector<float> frequencies;
};

class RecipeProgram : public ::testing::TestWithParam<RowCase>
{
};

TEST_P (RecipeProgram, TableProgramIsTheRecipe)
{
    const auto& c = GetParam();
    const auto& values = getFactoryPresets()[(size_t)c.program].values;

    EXPECT_EQ (valueOf (values, "motRate"), (float)c.motRate);
    EXPECT_EQ (valueOf (values, "motSmooth"), c.motSmooth);
    EXPECT_EQ (valueOf (values, "b0freq"), 60.0f);
    // At least, not exactly, because a program may carry extra pairs after its bands.
    ASSERT_GE (values.size(), (size_t)(7 + 25 * c.bandCount));

    for (int j = 0; j < c.bandCount; ++j)
    {
        const auto prefix = "b" + std::to_string (j + 1);
        // Rounding to 0.01 Hz can be off by 0.005, so 0.006 leaves a little for float error.
        EXPECT_NEAR (valueOf (values, prefix + "freq"), c.frequencies[(size_t)j], 0.006f) << prefix;
        EXPECT_EQ (valueOf (values, prefix + "kind"), (float)c.kind);
        EXPECT_EQ (valueOf (values, prefix + "gain"), c.gain);
        EXPECT_EQ (valueOf (values, prefix + "q"), c.q);
        EXPECT_EQ (valueOf (values, prefix + "hmode"), (float)c.flavour);
    }
}

// No name generator is given, so test names end in the row's index and not its program number:
// index 2 is program 51.
INSTANTIATE_TEST_SUITE_P (
    Table, RecipeProgram,
    ::testing::Values (
        RowCase{47, 1, 8, 11, 1.4f, 1, 2, 0.25f, {300, 470.49f, 737.86f, 1157.17f, 1814.77f, 2846.08f, 4463.47f, 7000}},
        RowCase{50, 1, 8, 11, 1.3f, 0, 3, 0.45f, {250, 410.17f, 672.95f, 1104.09f, 1811.45f, 2971.99f, 4876.05f, 8000}},
        RowCase{51, 1, 8, 11, 1.2f, 1, 3, 0.3f, {300, 487.68f, 792.79f, 1288.76f, 2095.03f, 3405.71f, 5536.37f, 9000}},
        RowCase{54, 1, 8, 11, 1.5f, 4, 2, 0.15f, {400, 588.94f, 867.13f, 1276.73f, 1879.8f, 2767.74f, 4075.1f, 6000}},
        RowCase{55, 1, 6, 11, 1.6f, 3, 2, 0.2f, {200, 400, 800, 1600, 3200, 6400}},
        RowCase{57, 1, 8, 11, 2, 2, 2, 0.1f, {800, 1147.6f, 1646.24f, 2361.53f, 3387.63f, 4859.56f, 6971.06f, 10000}},
        RowCase{60, 1, 4, 11, 1.6f, 1, 0, 0.1f, {1500, 2725.68f, 4952.89f, 9000}},
        RowCase{61, 3, 6, 9, 1.2f, 1, 2, 0.3f, {200, 380.73f, 724.78f, 1379.73f, 2626.53f, 5000}},
        RowCase{64, 0, 8, 5, 2.2f, 0, 2, 0.3f, {250, 410.17f, 672.95f, 1104.09f, 1811.45f, 2971.99f, 4876.05f, 8000}},
        RowCase{66, 1, 6, 11, 1.2f, 3, 3, 0.5f, {2000, 2861.94f, 4095.34f, 5860.31f, 8385.93f, 12000}},
        RowCase{94, 6, 4, -8, 0.9f, 0, 2, 0.3f, {400, 986.48f, 2432.88f, 6000}}));
} // namespace
