/*
 * Loads factory programs into a real SylvaretProcessor and checks what the load must change and
 * what it must leave alone. All but one of the tests use LoadingFixture, whose helpers read and
 * write parameters by ID. Several first call scramble(), so a value the load fails to reset shows
 * up as a mismatch. Results are read back in two forms that have to agree: live values
 * (parameters, steps, ownPattern flags) and the properties kept in the state tree. The later tests
 * cover undo, index clamping, latency, saved state and host notification.
 */
#include "presets/FactoryPresets.h"
#include "presets/StepPatterns.h"
#include "processor/ParameterLayout.h"
#include "processor/StepPatterns.h"
#include "processor/SylvaretProcessor.h"
#include "tests/helpers/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace testing_helpers;

namespace
{
struct LoadingFixture : ::testing::Test
{
    // GoogleTest builds a new fixture for each test, so no program, pattern or undo step carries
    // over from one test to the next.
    std::unique_ptr<SylvaretProcessor> processor = std::make_unique<SylvaretProcessor>();

    float value (const juce::String& id) const { return processor->getParameterValue (id); }
    float band (int b, const char* suffix) const { return value (bandParameterId (b, suffix)); }
    bool hasState (const juce::String& property) const { return processor->parameters.state.hasProperty (property); }

    void set (const juce::String& id, float plain) { setParameter (*processor, id, plain); }

    // Leaves the processor far from every program: bands on, globals moved, own patterns.
    void scramble()
    {
        // Touches bands 0, 3, 6, 9 and so on; tests that expect band 6 or 9 to be off after a load
        // rely on these indices.
        for (int b = 0; b < numBands; b += 3)
        {
            set (bandParameterId (b, "on"), 1.0f);
            set (bandParameterId (b, "kind"), 4.0f);
            set (bandParameterId (b, "gain"), -7.0f);
        }

        set ("out", 5.0f);
        set ("layerOn", 0.0f);
        set ("mot4", 0.2f);
        // Bands 5 and 17 are not multiples of 3, so the hand-made patterns sit on bands whose
        // knobs the loop above left alone.
        processor->setStep (5, 3, 0.4f);
        processor->setStep (17, 0, 0.9f);
        processor->parameters.state.setProperty ("userPresetName", "Mine", nullptr);
    }
};

// Rounds to the three decimals in which patterns are kept as text: 0.69134 becomes 691.34, then
// 691, then 0.691.
float snappedStep (float v)
{
    return std::round (v * 1000.0f) / 1000.0f;
}

TEST_F (LoadingFixture, InitReturnsEverythingButQualityToDefault)
{
    // scramble() does not touch quality, so the 2 set here is what must still be there after the
    // load.
    set ("quality", 2.0f);
    scramble();

    processor->loadFactoryPreset (0);

    // Compares normalised values, so one tolerance fits parameters of very different ranges. The
    // ASSERT ends the test at a parameter that is not a RangedAudioParameter, since the code below
    // dereferences the pointer.
    for (auto* p : processor->getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (param, nullptr);

        if (param->paramID == "quality")
            EXPECT_EQ (value ("quality"), 2.0f);
        else
            EXPECT_NEAR (param->getValue(), param->getDefaultValue(), 1e-6f) << param->paramID; // log ranges round-trip in float
    }

    for (int b = 0; b < numBands; ++b)
    {
        EXPECT_FALSE (processor->ownPattern[b].load()) << b;
        EXPECT_FALSE (hasState (stepsPropertyId (b).toString())) << b;
    }

    // Tests that the property is gone, not merely empty.
    EXPECT_FALSE (hasState ("userPresetName"));
    EXPECT_EQ ((int)processor->parameters.state["preset"], 0);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
}

TEST_F (LoadingFixture, VocalAirAndPresenceMovesHarmonicsIntoSaturationBands)
{
    scramble();
    processor->loadFactoryPreset (1);

    struct Expect
    {
        int band;
        const char* suffix;
        float plain;
    };

    // With a factor of 24, the drives of 6 and 7.2 stand for harmonics of 0.25 and 0.3. The new
    // bands take over the frequency of their source: 4 from band 2, 5 from band 3. scramble() had
    // switched on 6 and 9 and given 9 kind 4 and gain -7, so the last rows show that leftovers are
    // cleared.
    const Expect expected[] = {
        {0, "on", 1},
        {0, "type", 3},
        {0, "freq", 80},
        {0, "q", 0.707f},
        {0, "slope", 3},
        {1, "on", 1},
        {1, "freq", 300},
        {1, "gain", -2.5f},
        {1, "q", 1.2f},
        // Bell and High Shelf bands with a gain of their own keep their EQ shape and lose the harmonics...
        {2, "on", 1},
        {2, "kind", 0},
        {2, "freq", 3200},
        {2, "gain", 1.5f},
        {2, "harm", 0},
        {3, "on", 1},
        {3, "kind", 0},
        {3, "type", 2},
        {3, "gain", 2.5f},
        {3, "harm", 0},
        // ...which land in the first free bands as Saturation bands, drive = harmonics x 24 dB.
        {4, "on", 1},
        {4, "kind", 3},
        {4, "type", 0},
        {4, "freq", 3200},
        {4, "gain", 6},
        {4, "q", 0.9f},
        {4, "char", 4},
        {4, "harm", 0},
        {5, "on", 1},
        {5, "kind", 3},
        {5, "type", 2},
        {5, "freq", 11000},
        {5, "gain", 7.2f},
        {5, "q", 0.7f},
        {5, "char", 1},
        {5, "harm", 0},
        {6, "on", 0},
        {9, "on", 0},
        {9, "kind", 0},
        {9, "gain", 0},
    };

    // The tolerance is relative plus a small absolute part: about 1.1 at 11000, and still 0.0001
    // where the expected value is 0.
    for (const auto& e : expected)
        EXPECT_NEAR (band (e.band, e.suffix), e.plain, std::abs (e.plain) * 1e-4f + 1e-4f) << "b" << e.band << e.suffix;

    EXPECT_EQ (value ("resoOn"), 1.0f);
    EXPECT_NEAR (value ("resoDepth"), 0.35f, 1e-6f);
    EXPECT_NEAR (value ("resoHi"), 9000.0f, 0.1f);
    // scramble() had moved these three to 5, 0 and 0.2.
    EXPECT_EQ (value ("out"), 0.0f);
    EXPECT_EQ (value ("layerOn"), 1.0f);
    EXPECT_EQ (value ("mot4"), 1.0f);
}

// The conversion's count: one new Saturation band per EQ band that carries harmonics with a
// shape and a level of its own; a plain Bell turns itself into Saturation.
int expectedAddedBands (const FactoryPreset& program)
{
    // Regroups the flat ID/value list by band number, then by the suffix after it.
    std::map<int, std::map<std::string, float>> bands;

    for (const auto& [id, v] : program.values)
        if (id[0] == 'b' && std::isdigit ((unsigned char)id[1]) && id.find ("step") == std::string::npos)
        {
            // Finds where the band number ends: for "b12gain" it stops at 3, giving band 12 and
            // suffix "gain".
            size_t end = 1;
            while (std::isdigit ((unsigned char)id[end]))
                ++end;
            bands[std::stoi (id.substr (1, end - 1))][id.substr (end)] = v;
        }

    auto added = 0;

    // Not const, because operator[] below inserts 0 for a suffix the program does not list. A band
    // without a "kind" or "gain" pair is therefore judged as having 0 there.
    for (auto& [b, values] : bands)
    {
        const auto type = (int)values["type"];
        if (values["kind"] != 0.0f || values["harm"] <= 0.001f || type == 3 || type == 4 || type == 5)
            continue;

        // Type 0 with gain and dyn both near 0 converts in place and adds nothing; the same band
        // with a gain of 1.5 needs a second band and counts as one.
        if (!(type == 0 && std::abs (values["gain"]) < 0.01f && std::abs (values["dyn"]) < 0.01f))
            ++added;
    }

    return added;
}

TEST_F (LoadingFixture, EveryProgramLoadsItsPairs)
{
    const auto& table = getFactoryPresets();

    for (int index = 0; index < (int)table.size(); ++index)
    {
        const auto& program = table[(size_t)index];
        SCOPED_TRACE (program.name);

        // Runs before every program, on top of the one loaded in the previous pass, so leftovers
        // from either would show.
        scramble();
        processor->setCurrentProgram (index);
        EXPECT_EQ (processor->getCurrentProgram(), index);

        // Bands named by an ordinary pair and bands named by a step pair are kept apart, as the
        // checks after the loop treat them differently.
        std::set<int> mentioned, withSteps;

        for (const auto& [id, v] : program.values)
        {
            const juce::String key (id);

            if (key.contains ("step"))
            {
                // getIntValue() stops at the first non-digit, so "b12step7" gives band 12 here and
                // step 7 on the next line.
                const auto b = key.fromFirstOccurrenceOf ("b", false, false).getIntValue();
                const auto k = key.fromLastOccurrenceOf ("step", false, false).getIntValue();
                withSteps.insert (b);
                EXPECT_NEAR (processor->getStep (b, k), snappedStep (v), 1e-6f) << id;
                continue;
            }

            if (key.startsWith ("b") && juce::CharacterFunctions::isDigit (key[1]))
                mentioned.insert (key.substring (1).getIntValue());

            // An EQ band's harmonics always end up in a Saturation band, never on the EQ band.
            if (key.endsWith ("harm") && band (key.substring (1).getIntValue(), "kind") == 0.0f)
            {
                // The kind was read from the loaded processor, not from the program's list, so a
                // band that is no longer EQ after the load goes on to the plain comparison below.
                EXPECT_EQ (value (key), 0.0f) << id;
                continue;
            }

            EXPECT_NEAR (value (key), v, std::abs (v) * 1e-4f + 1e-4f) << id;
        }

        auto added = 0;
        for (int b = 0; b < numBands; ++b)
        {
            // The flag and the saved property must both be set for bands with step pairs and both
            // be clear for the rest.
            EXPECT_EQ (processor->ownPattern[b].load(), withSteps.count (b) == 1) << b;
            EXPECT_EQ (hasState (stepsPropertyId (b).toString()), withSteps.count (b) == 1) << b;

            // A band the program never names may be on only if the conversion put it there. A band
            // left on by scramble() would fail twice: its kind is 4, not 3, and it would raise the
            // count.
            if (mentioned.count (b) == 0 && band (b, "on") > 0.5f)
            {
                ++added;
                EXPECT_EQ (band (b, "kind"), 3.0f) << "unmentioned band " << b << " is on";
            }
        }

        EXPECT_EQ (added, expectedAddedBands (program));
        EXPECT_EQ ((int)processor->parameters.state["preset"], index);
        EXPECT_FALSE (hasState ("userPresetName"));
    }
}

TEST_F (LoadingFixture, BreathingWidthReadsItsSineBackFromThreeDecimals)
{
    processor->loadFactoryPreset (75);

    ASSERT_TRUE (processor->ownPattern[0].load());
    // Compares exactly, with the parsed text: step 1 of a 16-step sine is 0.5 + 0.5 sin(2 pi / 16)
    // = 0.69134, and keeping that unrounded value would fail against 0.691.
    EXPECT_EQ (processor->getStep (0, 1), juce::String ("0.691").getFloatValue());
    EXPECT_EQ (processor->getStep (0, 8), juce::String ("0.500").getFloatValue());

    for (int k = 0; k < numSteps; ++k)
        EXPECT_EQ (processor->getStep (0, k), juce::String (formatStepValue (patternRules::sine (k, 0))).getFloatValue()) << k;

    EXPECT_EQ (processor->parameters.state[stepsPropertyId (0)].toString(),
               "0.500,0.691,0.854,0.962,1.000,0.962,0.854,0.691,0.500,0.309,0.146,0.038,0.000,0.038,0.146,0.309");
}

TEST_F (LoadingFixture, LoadingTwiceEqualsLoadingOnce)
{
    for (const auto index : {1, 47, 75, 91})
    {
        scramble();
        processor->loadFactoryPreset (index);
        const auto once = processor->parameters.copyState().toXmlString();

        // No scramble() in between: the second load meets the Saturation bands made by the first
        // and must not add more.
        processor->loadFactoryPreset (index);
        EXPECT_EQ (processor->parameters.copyState().toXmlString(), once) << index;
    }
}

TEST_F (LoadingFixture, SessionSettingsSurviveALoad)
{
    set ("quality", 0.0f);
    auto& state = processor->parameters.state;
    state.setProperty ("matchRef", "0.5,0.25", nullptr);
    state.setProperty ("matchRefName", "Reference", nullptr);
    state.setProperty ("anaTilt", 3.0, nullptr);
    state.setProperty ("fps", 2, nullptr);
    state.setProperty ("uiTab", 4, nullptr);
    processor->soloBand.store (3);
    processor->copyToOtherSlot();
    const auto slotB = processor->abSlots[1].toXmlString();
    // A deep copy is needed. ValueTree objects share their data when assigned, so a plain copy
    // would follow the load and the comparison below would compare the tree with itself.
    const auto before = state.createCopy();

    processor->loadFactoryPreset (47);

    EXPECT_EQ (value ("quality"), 0.0f);
    EXPECT_EQ (processor->soloBand.load(), 3);
    EXPECT_EQ (processor->activeSlot.load(), 0);
    EXPECT_FALSE (processor->abSlots[0].isValid());
    EXPECT_EQ (processor->abSlots[1].toXmlString(), slotB);

    // Includes properties not set above; they must keep whatever they held before.
    for (const auto* property : {"matchRef", "matchRefName", "anaPre", "anaPost", "anaSc", "anaLayer", "anaRange", "anaSpeed", "anaTilt", "tooltips", "fps", "uiTab"})
        EXPECT_EQ (state[property], before[property]) << property;
}

TEST_F (LoadingFixture, OwnPatternsFromBeforeAreDropped)
{
    processor->loadFactoryPreset (47); // bands 1..8 own patterns
    processor->setStep (12, 4, 0.3f);

    // Bands 5 to 8 and the hand-edited 12 must lose their patterns, while 1 to 4 have theirs
    // replaced.
    processor->loadFactoryPreset (59); // bands 1..4 own patterns

    for (int b = 0; b < numBands; ++b)
    {
        const auto own = b >= 1 && b <= 4;
        EXPECT_EQ (processor->ownPattern[b].load(), own) << b;
        EXPECT_EQ (hasState (stepsPropertyId (b).toString()), own) << b;
    }

    // Band 2 of "Sixteenth Sparkle Up" sounds on steps 1, 5, 9 and 13.
    EXPECT_EQ (processor->parameters.state[stepsPropertyId (2)].toString(),
               "0.000,1.000,0.000,0.000,0.000,1.000,0.000,0.000,0.000,1.000,0.000,0.000,0.000,1.000,0.000,0.000");
}

TEST_F (LoadingFixture, LoadingKeepsTheUndoHistory)
{
    auto& undo = processor->undoManager;
    editAsUser (*processor, "out", 3.0f);

    // Chosen in the editor's menu, which holds the load as the user's edit.
    undo.beginNewTransaction();
    {
        // The scope keeps this object alive for the whole load and ends it before the state is
        // read.
        const UserEdits::Edit edit (processor->userEdits);
        processor->loadFactoryPreset (1);
    }
    // copyState() first writes pending parameter values into the tree, so the load's changes reach
    // the undo manager before the undo below.
    processor->parameters.copyState();

    EXPECT_EQ (value ("out"), 0.0f);
    EXPECT_EQ (band (0, "on"), 1.0f);
    ASSERT_TRUE (undo.canUndo());

    undo.undo(); // the load
    EXPECT_NEAR (value ("out"), 3.0f, 1e-4f);
    EXPECT_EQ (band (0, "on"), 0.0f);

    ASSERT_TRUE (undo.canUndo());
    undo.undo(); // the edit before it
    EXPECT_EQ (value ("out"), 0.0f);
}

TEST_F (LoadingFixture, HostProgramInterfaceClamps)
{
    const auto& table = getFactoryPresets();
    ASSERT_EQ (processor->getNumPrograms(), 96);

    for (int i = 0; i < 96; ++i)
        EXPECT_EQ (processor->getProgramName (i), table[(size_t)i].name);

    EXPECT_EQ (processor->getProgramName (-1), "INIT");
    EXPECT_EQ (processor->getProgramName (96), "Reverb Stairs Down");
    EXPECT_EQ (processor->getProgramName (5000), "Reverb Stairs Down");

    processor->setCurrentProgram (200);
    EXPECT_EQ (processor->getCurrentProgram(), 95);
    EXPECT_EQ ((int)processor->parameters.state["preset"], 95);
    // Shows that the clamped program's values were loaded, not just its index stored.
    EXPECT_EQ (band (4, "kind"), 6.0f);

    processor->setCurrentProgram (-5);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (band (0, "on"), 0.0f);

    // Factory names cannot be changed.
    processor->changeProgramName (3, "Renamed");
    EXPECT_EQ (processor->getProgramName (3), "Vocal Warm Body");
}

TEST_F (LoadingFixture, SelectingAProgramChangesTheLatency)
{
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    ASSERT_EQ (processor->getLatencySamples(), 0);

    processor->setCurrentProgram (34); // turns the resonance suppressor on
    // Lets queued messages run before the latency is read.
    pumpMessages();
    EXPECT_EQ (processor->getLatencySamples(), processor->engine.resonanceSuppressor.fftSize);
    // Without this, a zero fftSize would satisfy the comparison above.
    EXPECT_GT (processor->getLatencySamples(), 0);

    processor->setCurrentProgram (76);
    pumpMessages();
    EXPECT_EQ (processor->getLatencySamples(), 0);
}

TEST_F (LoadingFixture, CurrentProgramSurvivesAStateRoundTrip)
{
    processor->setCurrentProgram (53);

    juce::MemoryBlock blob;
    processor->getStateInformation (blob);

    // A separate instance, so whatever matches below can only have come through the blob.
    SylvaretProcessor restored;
    restored.setStateInformation (blob.getData(), (int)blob.getSize());

    EXPECT_EQ (restored.getCurrentProgram(), 53);
    EXPECT_EQ (restored.getProgramName (restored.getCurrentProgram()), "Harmonic Arp Up-Down");

    for (int b = 0; b < numBands; ++b)
    {
        EXPECT_EQ (restored.ownPattern[b].load(), processor->ownPattern[b].load()) << b;
        for (int k = 0; k < numSteps; ++k)
            EXPECT_EQ (restored.getStep (b, k), processor->getStep (b, k));
    }

    EXPECT_NEAR (restored.getParameterValue ("b8freq"), 6000.0f, 0.01f);
}

TEST (FactoryTableSharing, InstancesShareOneTable)
{
    SylvaretProcessor a, b;
    EXPECT_EQ (a.getProgramName (47), b.getProgramName (47));
    // Compares addresses: both calls must return the same object, not equal copies.
    EXPECT_EQ (&getFactoryPresets(), &getFactoryPresets());
}
} // namespace

TEST_F (LoadingFixture, TheHostHearsOfProgramsItDidNotChooseItself)
{
    // Has to exist before the load so that it can count the notice.
    HostNotices host (*processor);

    // The editor's menu and arrows: the host's program list must follow.
    processor->loadFactoryPreset (12);
    EXPECT_EQ (host.programChanges, 1);
    // The new index must already be in place when the host is told, as a host may read the program
    // back at once.
    EXPECT_EQ (host.programWhenTold, 12);

    // The host's own choice is not echoed back to it while it is still making it.
    host.programChanges = 0;
    processor->setCurrentProgram (20);
    EXPECT_EQ (host.programChanges, 0);
    // The missing notice must not mean that the choice was ignored.
    EXPECT_EQ (processor->getCurrentProgram(), 20);
}
