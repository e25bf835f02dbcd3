/*
 * Pins the step pattern rules, functions that take a step from 0 to 15 and a place in a row and
 * return that step's value. The on/off rules are drawn as strings of marks and compared place by
 * place, and the walking ones are also checked across a whole row. The smooth rules are compared
 * with numbers, and the last test checks how appendStepPattern writes a rule into a preset.
 */
#include "presets/StepPatterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Sixteen marks, step 0 first, X for 1 and '.' for 0; spaces are ignored.
std::string marksOf (PatternRule rule, int place)
{
    std::string marks;

    for (int i = 0; i < 16; ++i)
    {
        const auto v = rule (i, place);
        // A value other than exactly 1 is drawn as '.', so without this check 0.5 would pass for
        // an off step.
        EXPECT_TRUE (v == 0.0f || v == 1.0f) << "step " << i << " place " << place << " gave " << v;
        marks += v == 1.0f ? 'X' : '.';
    }

    return marks;
}

std::string stripSpaces (std::string s)
{
    s.erase (std::remove (s.begin(), s.end(), ' '), s.end());
    return s;
}

struct MarksCase
{
    const char* name;
    PatternRule rule;
    // One string per place, place 0 first; the number of strings decides how many places are
    // tested.
    std::vector<const char*> places;
};

class RuleMarks : public ::testing::TestWithParam<MarksCase>
{
};

TEST_P (RuleMarks, EveryPlaceMatchesItsMarks)
{
    const auto& c = GetParam();

    for (size_t j = 0; j < c.places.size(); ++j)
        EXPECT_EQ (marksOf (c.rule, (int)j), stripSpaces (c.places[j])) << c.name << " place " << j;
}

using namespace patternRules;

// Sixteen steps do not divide evenly by six, so the ladder rules give 3, 3, 2, 3, 3 and 2 steps to
// places 0 to 5. ladderDown mirrors ladderUp in time and is not the same row read backwards: its
// place 0 holds steps 13 to 15, while place 5 of ladderUp holds 14 and 15. In build, place j
// starts at step 2j and stays on; in fall, it stops after 16 - 2j steps. The closing lambda names
// the tests, so the names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P (
    PatternRules, RuleMarks,
    ::testing::Values (
        MarksCase{"ladderUp", ladderUp, {"XXX. .... .... ....", "...X XX.. .... ....", ".... ..XX .... ....", ".... .... XXX. ....", ".... .... ...X XX..", ".... .... .... ..XX"}},
        MarksCase{"ladderDown", ladderDown, {".... .... .... .XXX", ".... .... ..XX X...", ".... .... XX.. ....", ".... .XXX .... ....", "..XX X... .... ....", "XX.. .... .... ...."}},
        MarksCase{"pairsUp", pairsUp, {"XX.. .... .... ....", "..XX .... .... ....", ".... XX.. .... ....", ".... ..XX .... ....", ".... .... XX.. ....", ".... .... ..XX ....", ".... .... .... XX..", ".... .... .... ..XX"}},
        MarksCase{"pairsDown", pairsDown, {".... .... .... ..XX", ".... .... .... XX..", ".... .... ..XX ....", ".... .... XX.. ....", ".... ..XX .... ....", ".... XX.. .... ....", "..XX .... .... ....", "XX.. .... .... ...."}},
        MarksCase{"build", build, {"XXXX XXXX XXXX XXXX", "..XX XXXX XXXX XXXX", ".... XXXX XXXX XXXX", ".... ..XX XXXX XXXX", ".... .... XXXX XXXX", ".... .... ..XX XXXX", ".... .... .... XXXX", ".... .... .... ..XX"}},
        MarksCase{"fall", fall, {"XXXX XXXX XXXX XXXX", "XXXX XXXX XXXX XX..", "XXXX XXXX XXXX ....", "XXXX XXXX XX.. ....", "XXXX XXXX .... ....", "XXXX XX.. .... ....", "XXXX .... .... ....", "XX.. .... .... ...."}},
        MarksCase{"arpUpDown", arpUpDown, {"X... .... .... ...X", ".X.. .... .... ..X.", "..X. .... .... .X..", "...X .... .... X...", ".... X... ...X ....", ".... .X.. ..X. ....", ".... ..X. .X.. ....", ".... ...X X... ...."}},
        MarksCase{"arpDownUp", arpDownUp, {".... ...X X... ....", ".... ..X. .X.. ....", ".... .X.. ..X. ....", ".... X... ...X ....", "...X .... .... X...", "..X. .... .... .X..", ".X.. .... .... ..X.", "X... .... .... ...X"}},
        MarksCase{"cycleUp", cycleUp, {"X... X... X... X...", ".X.. .X.. .X.. .X..", "..X. ..X. ..X. ..X.", "...X ...X ...X ...X"}},
        MarksCase{"cycleDown", cycleDown, {"...X ...X ...X ...X", "..X. ..X. ..X. ..X.", ".X.. .X.. .X.. .X..", "X... X... X... X..."}},
        MarksCase{"quartersUp", quartersUp, {"XXXX .... .... ....", ".... XXXX .... ....", ".... .... XXXX ....", ".... .... .... XXXX"}},
        MarksCase{"quartersDown", quartersDown, {".... .... .... XXXX", ".... .... XXXX ....", ".... XXXX .... ....", "XXXX .... .... ...."}},
        MarksCase{"offbeat", offbeat, {"...X ...X ...X ...X"}}),
    [] (const ::testing::TestParamInfo<MarksCase>& caseInfo)
    { return std::string (caseInfo.param.name); });

// Within a row each step sounds on exactly one band, so the motion walks across the row.
TEST (PatternRules, WalkingRulesLightOneBandPerStep)
{
    struct Row
    {
        PatternRule rule;
        // The full row length for the rule; a smaller count would leave steps that no place
        // lights.
        int places;
    };

    // build and fall are left out because their places overlap, and offbeat because it ignores the
    // place.
    const Row rows[] = {{pairsUp, 8}, {pairsDown, 8}, {arpUpDown, 8}, {arpDownUp, 8}, {ladderUp, 6}, {ladderDown, 6}, {cycleUp, 4}, {cycleDown, 4}, {quartersUp, 4}, {quartersDown, 4}};

    for (const auto& row : rows)
        for (int i = 0; i < 16; ++i)
        {
            auto lit = 0;
            for (int j = 0; j < row.places; ++j)
                lit += row.rule (i, j) == 1.0f ? 1 : 0;

            EXPECT_EQ (lit, 1) << "step " << i;
        }
}

TEST (PatternRules, SmoothRulesToThreeDecimals)
{
    // The ramp values are step / 15, so step 1 gives 0.067 and step 15 reaches 1. The sine values
    // follow 0.5 + 0.5 * sin of step / 16 of a turn, with the peak at step 4 and the bottom at
    // step 12.
    const float rampValues[] = {0.0f, 0.067f, 0.133f, 0.200f, 0.267f, 0.333f, 0.400f, 0.467f, 0.533f, 0.600f, 0.667f, 0.733f, 0.800f, 0.867f, 0.933f, 1.0f};
    const float sineValues[] = {0.500f, 0.691f, 0.854f, 0.962f, 1.0f, 0.962f, 0.854f, 0.691f, 0.500f, 0.309f, 0.146f, 0.038f, 0.0f, 0.038f, 0.146f, 0.309f};

    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR (ramp (i, 0), rampValues[i], 0.0005f) << "ramp step " << i;
        EXPECT_NEAR (sine (i, 0), sineValues[i], 0.0005f) << "sine step " << i;
        // The single-band rules ignore the place.
        EXPECT_EQ (ramp (i, 5), ramp (i, 0));
        EXPECT_EQ (sine (i, 5), sine (i, 0));
        EXPECT_EQ (offbeat (i, 5), offbeat (i, 0));
    }

    EXPECT_EQ (ramp (0, 0), 0.0f);
    EXPECT_EQ (ramp (15, 0), 1.0f);
    // The constant 6.2832 is not two pi: step 8 falls just short of one half.
    EXPECT_LT (sine (8, 0), 0.5f);
    // Half of 6.2832 exceeds pi by about 0.0000073, which puts the result about 0.0000037 below
    // 0.5. The tolerance is tighter than that gap, so an exact two pi would fail here.
    EXPECT_NEAR (sine (8, 0), 0.499996f, 0.000001f);
}

TEST (AppendStepPattern, AppendsDepthPairThenSixteenSteps)
{
    // The pair already present shows that the calls append and do not clear the list.
    PresetValues values{{"motRate", 2.0f}};
    appendStepPattern (values, 7, pairsUp, 3);
    appendStepPattern (values, 12, offbeat, 0);

    // Each call adds 17 pairs, so the first fills entries 1 to 17 and the second 18 to 34.
    ASSERT_EQ (values.size(), 1u + 17u + 17u);
    EXPECT_EQ (values[0].first, "motRate");
    EXPECT_EQ (values[1], PresetValue ("b7mot", 1.0f));

    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (values[(size_t)(2 + i)].first, "b7step" + std::to_string (i));
        EXPECT_EQ (values[(size_t)(2 + i)].second, pairsUp (i, 3));
        EXPECT_EQ (values[(size_t)(19 + i)].first, "b12step" + std::to_string (i));
    }

    EXPECT_EQ (values[18], PresetValue ("b12mot", 1.0f));
    // Place 3 of a pairs row holds steps 6 and 7 only.
    EXPECT_EQ (values[8], PresetValue ("b7step6", 1.0f));
    EXPECT_EQ (values[9], PresetValue ("b7step7", 1.0f));
    EXPECT_EQ (values[10], PresetValue ("b7step8", 0.0f));
}
} // namespace
