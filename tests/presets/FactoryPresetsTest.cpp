#include "presets/FactoryPresets.h"

#include "presets/StepPatterns.h"
#include "processor/SylvaretProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace
{
const auto& table()
{
    return getFactoryPresets();
}

TEST (FactoryTable, NinetySixProgramsBuiltOnce)
{
    EXPECT_EQ (table().size(), 96u);
    EXPECT_EQ (&getFactoryPresets(), &table());

    // Concurrent first users all see the one finished table.
    std::vector<const void*> seen (4, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i]
                              { seen[i] = &getFactoryPresets(); });
    for (auto& t : threads)
        t.join();
    for (const auto* p : seen)
        EXPECT_EQ (p, &table());
}

TEST (FactoryTable, NamesAndCategoriesAtTheirPlaces)
{
    struct Spot
    {
        int index;
        const char* category;
        const char* name;
    };

    const Spot spots[] = {
        {0, "INIT", "INIT"},
        {1, "VOCAL", "Vocal Air & Presence"},
        {5, "VOCAL", "Rap Vocal Bite"},
        {6, "DRUMS", "Kick Punch"},
        {12, "BASS", "Bass Body (follows notes)"},
        {17, "SYNTH & KEYS", "Lead Bite"},
        {26, "MIX BUS", "Mono Bass Below 120"},
        {27, "CREATIVE", "Telephone"},
        {31, "MOTION", "Low End Pump"},
        {33, "MOTION", "Harmonic Pulse"},
        {34, "VOCAL", "Vocal Reso Polish"},
        {46, "VOCAL", "Vocal Note-Following Glow"},
        {47, "MELODIC", "Harmonic Stairs Up"},
        {49, "MELODIC", "Harmonic Stairs Up (2 bars)"},
        {53, "MELODIC", "Harmonic Arp Up-Down"},
        {57, "MELODIC", "Glass Climb (odd)"},
        {66, "MELODIC", "Pad Shimmer Fall"},
        {69, "MELODIC", "Note Overtones Rising Air"},
        {71, "WIDTH", "Mono Lows, Wide Highs"},
        {75, "WIDTH", "Breathing Width"},
        {78, "DELAY", "Snare Space 1/8D"},
        {82, "DRUMS", "Drum Snap (short decay)"},
        {84, "DRUMS", "Soft Attack, Long Body"},
        {87, "REVERB", "Dry Bass, Wet Top"},
        {91, "REVERB", "Offbeat Reverb Throw"},
        {92, "VOCAL", "Vocal Space Upfront"},
        {93, "VOCAL", "Reso Air Plate"},
        {94, "MELODIC", "Reverb Stairs Up"},
        {95, "MELODIC", "Reverb Stairs Down"},
    };

    for (const auto& s : spots)
    {
        EXPECT_EQ (table()[(size_t)s.index].category, s.category) << s.index;
        EXPECT_EQ (table()[(size_t)s.index].name, s.name) << s.index;
    }

    std::set<juce::String> names;
    for (const auto& p : table())
        EXPECT_TRUE (names.insert (p.name).second) << "repeated name " << p.name;

    EXPECT_TRUE (table()[0].values.empty());
}

TEST (FactoryTable, CategoriesHoldTheirPrograms)
{
    const std::map<juce::String, std::vector<std::pair<int, int>>> runs{
        {"INIT", {{0, 0}}},
        {"VOCAL", {{1, 5}, {34, 46}, {92, 93}}},
        {"DRUMS", {{6, 11}, {82, 84}}},
        {"BASS", {{12, 16}}},
        {"SYNTH & KEYS", {{17, 21}}},
        {"MIX BUS", {{22, 26}}},
        {"CREATIVE", {{27, 30}}},
        {"MOTION", {{31, 33}}},
        {"MELODIC", {{47, 69}, {94, 95}}},
        {"WIDTH", {{70, 75}}},
        {"DELAY", {{76, 81}}},
        {"REVERB", {{85, 91}}},
    };

    const std::map<juce::String, int> counts{{"INIT", 1}, {"VOCAL", 20}, {"DRUMS", 9}, {"BASS", 5}, {"SYNTH & KEYS", 5}, {"MIX BUS", 5}, {"CREATIVE", 4}, {"MOTION", 3}, {"MELODIC", 25}, {"WIDTH", 6}, {"DELAY", 6}, {"REVERB", 7}};

    std::map<juce::String, int> seen;
    for (const auto& p : table())
        ++seen[p.category];
    EXPECT_EQ (seen, counts);

    for (const auto& [category, list] : runs)
        for (const auto& [first, last] : list)
            for (int i = first; i <= last; ++i)
                EXPECT_EQ (table()[(size_t)i].category, category) << i;
}

// Splits "b<band>step<step>"; false for any other id.
bool parseStepId (const std::string& id, int& band, int& step)
{
    const auto at = id.find ("step");
    if (id.size() < 2 || id[0] != 'b' || at == std::string::npos || at == 1 || at + 4 >= id.size())
        return false;

    const auto bandText = id.substr (1, at - 1);
    const auto stepText = id.substr (at + 4);
    const auto digits = [] (const std::string& s)
    { return std::all_of (s.begin(), s.end(), [] (char c)
                          { return c >= '0' && c <= '9'; }); };

    if (!digits (bandText) || !digits (stepText))
        return false;

    band = std::stoi (bandText);
    step = std::stoi (stepText);
    return juce::String (band) == juce::String (bandText) && juce::String (step) == juce::String (stepText);
}

// Band index of a band parameter id ("b12freq" gives 12), -1 for a global id.
int bandOf (const std::string& id)
{
    if (id.size() < 2 || id[0] != 'b' || !std::isdigit ((unsigned char)id[1]))
        return -1;
    return std::atoi (id.c_str() + 1);
}

TEST (FactoryTable, EveryPairNamesARealParameterInRange)
{
    SylvaretProcessor processor;
    auto stepPairs = 0;
    auto allPairs = 0;
    size_t longest = 0;

    for (size_t index = 0; index < table().size(); ++index)
    {
        const auto& program = table()[index];
        std::set<std::string> ids;
        std::set<int> bandsOpened;

        for (const auto& [id, value] : program.values)
        {
            SCOPED_TRACE (std::to_string (index) + " " + program.name.toStdString() + ": " + id);
            EXPECT_TRUE (ids.insert (id).second) << "repeated id";
            EXPECT_TRUE (std::isfinite (value));

            const auto band = bandOf (id);
            if (band >= 0 && bandsOpened.insert (band).second)
            {
                EXPECT_EQ (id, "b" + std::to_string (band) + "on") << "band group must open with its on pair";
                EXPECT_EQ (value, 1.0f);
            }

            int stepBand = 0, step = 0;
            if (parseStepId (id, stepBand, step))
            {
                ++stepPairs;
                EXPECT_GE (stepBand, 0);
                EXPECT_LT (stepBand, numBands);
                EXPECT_LT (step, numSteps);
                EXPECT_GE (value, 0.0f);
                EXPECT_LE (value, 1.0f);
                continue;
            }

            auto* param = processor.parameters.getParameter (id);
            ASSERT_NE (param, nullptr) << "no such parameter";
            EXPECT_NE (id, "quality");

            const auto& range = param->getNormalisableRange();
            EXPECT_GE (value, range.start);
            EXPECT_LE (value, range.end);

            if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param))
            {
                EXPECT_EQ (value, std::floor (value)) << "choices are whole indices";
                EXPECT_LT (value, (float)choice->choices.size());
            }
            else if (dynamic_cast<juce::AudioParameterBool*> (param) != nullptr)
            {
                EXPECT_TRUE (value == 0.0f || value == 1.0f);
            }
        }

        allPairs += (int)program.values.size();
        longest = std::max (longest, program.values.size());
    }

    EXPECT_EQ (stepPairs, 2416);
    EXPECT_EQ (longest, 207u);
    EXPECT_GT (allPairs, 0);
}

// The twelve rules of the recipe rows and the three single-band rules, program by program.
TEST (FactoryTable, OwnPatternsFollowTheirRules)
{
    struct Case
    {
        int program;
        PatternRule rule;
        int bands; // bands 1..N of a recipe row, or a single band 0 when 0
    };

    using namespace patternRules;
    const Case cases[] = {
        {47, pairsUp, 8}, {48, pairsDown, 8}, {49, pairsUp, 8}, {50, pairsDown, 8}, {51, build, 8}, {52, fall, 8}, {53, arpUpDown, 8}, {54, arpDownUp, 8}, {55, ladderUp, 6}, {56, ladderDown, 6}, {57, pairsUp, 8}, {58, pairsDown, 8}, {59, cycleUp, 4}, {60, cycleDown, 4}, {61, ladderUp, 6}, {62, ladderDown, 6}, {63, pairsUp, 8}, {64, pairsDown, 8}, {65, build, 6}, {66, fall, 6}, {94, quartersUp, 4}, {95, quartersDown, 4}, {69, ramp, 0}, {75, sine, 0}, {91, offbeat, 0}};

    std::set<int> withSteps;

    for (const auto& c : cases)
    {
        withSteps.insert (c.program);
        std::map<std::string, float> values (table()[(size_t)c.program].values.begin(), table()[(size_t)c.program].values.end());

        const auto first = c.bands == 0 ? 0 : 1;
        const auto last = c.bands == 0 ? 0 : c.bands;

        for (int band = first; band <= last; ++band)
        {
            const auto prefix = "b" + std::to_string (band);
            EXPECT_EQ (values[prefix + "mot"], 1.0f) << c.program;

            for (int i = 0; i < 16; ++i)
            {
                const auto key = prefix + "step" + std::to_string (i);
                ASSERT_EQ (values.count (key), 1u) << c.program << " " << key;
                EXPECT_EQ (values[key], c.rule (i, band - first)) << c.program << " " << key;
            }
        }
    }

    // No other program gives a band its own pattern: they move through the shared steps.
    for (size_t i = 0; i < table().size(); ++i)
    {
        if (withSteps.count ((int)i) != 0)
            continue;

        for (const auto& pair : table()[i].values)
        {
            EXPECT_EQ (pair.first.find ("step"), std::string::npos) << i << " " << pair.first;
        }
    }
}

// Expands the compact notation: groups separated by ';'. "bN low cut F", "bN pattern R" and
// "bN suffix value, ..." make band groups; anything else is "id value, id value, ...".
PresetValues expand (const std::string& text)
{
    const std::map<std::string, PatternRule> rules{{"ramp", patternRules::ramp}, {"sine", patternRules::sine}, {"offbeat", patternRules::offbeat}};
    PresetValues values;

    for (auto group : juce::StringArray::fromTokens (juce::String (text), ";", ""))
    {
        group = group.trim();
        const auto head = group.upToFirstOccurrenceOf (" ", false, false);

        if (head.startsWith ("b") && head.substring (1).containsOnly ("0123456789"))
        {
            const auto prefix = head.toStdString();
            const auto rest = group.fromFirstOccurrenceOf (" ", false, false).trim();

            if (rest.startsWith ("low cut "))
            {
                const auto f = rest.fromLastOccurrenceOf (" ", false, false).getFloatValue();
                values.insert (values.end(), {{prefix + "on", 1}, {prefix + "type", 3}, {prefix + "freq", f}, {prefix + "q", 0.707f}, {prefix + "slope", 3}});
            }
            else if (rest.startsWith ("pattern "))
            {
                const auto rule = rules.at (rest.fromLastOccurrenceOf (" ", false, false).toStdString());
                values.emplace_back (prefix + "mot", 1.0f);
                for (int i = 0; i < 16; ++i)
                    values.emplace_back (prefix + "step" + std::to_string (i), rule (i, 0));
            }
            else
            {
                values.emplace_back (prefix + "on", 1.0f);
                for (const auto& pair : juce::StringArray::fromTokens (rest, ",", ""))
                    values.emplace_back (prefix + pair.trim().upToFirstOccurrenceOf (" ", false, false).toStdString(),
                                         std::stof (pair.trim().fromFirstOccurrenceOf (" ", false, false).toStdString()));
            }
            continue;
        }

        for (const auto& pair : juce::StringArray::fromTokens (group, ",", ""))
            values.emplace_back (pair.trim().upToFirstOccurrenceOf (" ", false, false).toStdString(),
                                 std::stof (pair.trim().fromFirstOccurrenceOf (" ", false, false).toStdString()));
    }

    return values;
}

struct GivenProgram
{
    int index;
    const char* pairs;
};

class GivenPrograms : public ::testing::TestWithParam<GivenProgram>
{
};

TEST_P (GivenPrograms, PairsExactlyAsGiven)
{
    const auto& c = GetParam();
    EXPECT_EQ (table()[(size_t)c.index].values, expand (c.pairs)) << table()[(size_t)c.index].name;
}

INSTANTIATE_TEST_SUITE_P (
    Table, GivenPrograms,
    ::testing::Values (
        GivenProgram{1, "b0on 1, b0type 3, b0freq 80, b0q 0.707, b0slope 3, b1on 1, b1freq 300, b1gain -2.5, b1q 1.2, b2on 1, b2freq 3200, b2gain 1.5, b2q 0.9, b2harm 0.25, b2char 4, b3on 1, b3type 2, b3freq 11000, b3gain 2.5, b3q 0.7, b3harm 0.3, b3char 1, resoOn 1, resoDepth 0.35, resoSharp 0.6, resoLo 1500, resoHi 9000"},
        GivenProgram{4, "b0 freq 7000, q 3, dyn -9, thr -32, att 1, rel 60"},
        GivenProgram{7, "b0 low cut 25; pfOn 1, pfAmount 0.5, pfH2 0.9, pfH3 0.5, pfH4 0.2, pfH5 0.08, pfH6 0, pfLow 35, pfHigh 120, layerHigh 1200"},
        GivenProgram{12, "b0 low cut 28; b1 freq 110, gain 1.5, q 2, harm 0.45, char 0, track 2; pfOn 1, pfAmount 0.45, pfH2 0.8, pfH3 0.55, pfH4 0.25, pfH5 0.1, pfH6 0.05, pfLow 30, pfHigh 300, layerHigh 2500"},
        GivenProgram{15, "b0 freq 60, q 0.9, dyn -9, thr -40, sc 1, att 2, rel 120; b1 freq 120, q 1.2, dyn -4, thr -40, sc 1"},
        GivenProgram{23, "b0 type 7, freq 900, gain 2.5, q 0.5"},
        GivenProgram{26, "b0 type 3, freq 120, q 0.707, place 2, slope 3"},
        GivenProgram{27, "b0 type 3, freq 400, q 0.707, slope 4; b1 type 4, freq 3200, q 0.707, slope 4; b2 freq 1500, gain 5, q 1.5, harm 0.6, char 3; autoGain 1"},
        GivenProgram{30, "b0 type 6, freq 1200, q 0.9, harm 0.8, char 3; autoGain 1"},
        GivenProgram{31, "b0on 1, b0type 1, b0freq 120, b0gain -9, b0q 0.7, b0mot 1, motRate 2, motSmooth 0.6, mot0 1, mot1 0.6, mot2 0.25, mot3 0, mot4 1, mot5 0.6, mot6 0.25, mot7 0, mot8 1, mot9 0.6, mot10 0.25, mot11 0, mot12 1, mot13 0.6, mot14 0.25, mot15 0"},
        GivenProgram{34, "b0on 1, b0type 3, b0freq 90, b0q 0.707, b0slope 3, b1on 1, b1kind 1, b1freq 2800, b1gain 6, b1q 1.2, b1hmode 1, b2on 1, b2kind 4, b2type 2, b2freq 6000, b2gain 3, b2q 0.7, resoOn 1, resoDepth 0.45, resoSharp 0.65, resoSelect 0.3, resoLo 700, resoHi 9000, resoLift 0.3"},
        GivenProgram{38, "b0 low cut 75; b1 kind 3, freq 220, gain 7, q 0.8, char 1, target 2; b2 kind 2, freq 3000, gain -2, sus 1.5, q 0.7, tdec 60; resoOn 1, resoDepth 0.35, resoLo 1200, resoHi 8000, resoLift 0.2"},
        GivenProgram{41, "b0 low cut 100; b1 kind 5, freq 2200, gain -14, q 0.7, dtime 9, dfb 0.45, dpp 1; resoOn 1, resoDepth 0.35, resoLo 2000, resoHi 9000"},
        GivenProgram{69, "pfOn 1, pfAmount 0.5, pfH2 0.2, pfH3 0.5, pfH4 0.8, pfH5 0.5, pfH6 0.3, pfLow 80, pfHigh 1200; b0 kind 1, type 2, freq 5000, gain 8, q 0.7, hmode 3; b0 pattern ramp; motRate 3"},
        GivenProgram{75, "motRate 1, motSmooth 0.6; b0 kind 4, type 2, freq 2000, gain 7, q 0.7; b0 pattern sine"},
        GivenProgram{83, "b0 kind 2, freq 60, gain 5, sus -6, q 0.9, tatk 0.5, tdec 60; b1 kind 2, freq 4000, gain 4, sus -2, q 0.7, tatk 0.2, tdec 15"},
        GivenProgram{88, "b0 kind 6, type 2, freq 6000, gain -9, q 0.7, rsize 0.85, rdamp 0.25, rpre 40"},
        GivenProgram{91, "b0on 1, b0kind 6, b0freq 900, b0gain -9, b0q 0.9, b0rsize 0.75, b0rdamp 0.5, b0rpre 0, b0mot 1, b0step0 0, b0step1 0, b0step2 0, b0step3 1, b0step4 0, b0step5 0, b0step6 0, b0step7 1, b0step8 0, b0step9 0, b0step10 0, b0step11 1, b0step12 0, b0step13 0, b0step14 0, b0step15 1"}));

TEST (FactoryTable, ShimmerPadsAddTheirWidthAndEchoBands)
{
    const auto tail = expand ("b8 kind 4, type 2, freq 3000, gain 5, q 0.7, haas 7; b9 kind 5, type 2, freq 2500, gain -16, q 0.7, dtime 9, dfb 0.4, dpp 1");

    for (const auto index : {65, 66})
    {
        const auto& values = table()[(size_t)index].values;
        ASSERT_EQ (values.size(), 157u + tail.size());
        EXPECT_EQ (PresetValues (values.end() - (long)tail.size(), values.end()), tail) << index;
    }
}
} // namespace
