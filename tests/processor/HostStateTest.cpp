#include "processor/HostState.h"
#include "processor/ParameterIds.h"
#include "processor/ReferenceSpectrum.h"
#include "processor/StepPatterns.h"
#include "processor/SylvaretProcessor.h"
#include "tests/helpers/TestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

using namespace testing_helpers;

namespace
{
juce::MemoryBlock save (SylvaretProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void load (SylvaretProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int)block.getSize());
}

std::unique_ptr<juce::XmlElement> toXml (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int)block.getSize());
}

juce::MemoryBlock toBlob (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

juce::MemoryBlock toBlob (const juce::ValueTree& tree)
{
    return toBlob (*tree.createXml());
}

// The host blob of a text the XML classes could not even hold: the wrapper as JUCE writes it.
juce::MemoryBlock blobOfText (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int)text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

juce::ValueTree toTree (const juce::MemoryBlock& block)
{
    return juce::ValueTree::fromXml (*toXml (block));
}

std::vector<float> plainValues (SylvaretProcessor& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        values.push_back (p.getParameterValue (dynamic_cast<juce::RangedAudioParameter*> (param)->paramID));
    return values;
}

void expectSameParameters (SylvaretProcessor& a, SylvaretProcessor& b)
{
    const auto va = plainValues (a), vb = plainValues (b);
    ASSERT_EQ (va.size(), vb.size());
    for (size_t i = 0; i < va.size(); ++i)
        EXPECT_FLOAT_EQ (va[i], vb[i]) << dynamic_cast<juce::RangedAudioParameter*> (a.getParameters()[(int)i])->paramID;
}

void randomiseParameters (SylvaretProcessor& p, juce::int64 seed)
{
    juce::Random rng (seed);
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (rng.nextFloat());
}

std::array<float, numReferencePoints> someReference()
{
    std::array<float, numReferencePoints> r;
    for (int i = 0; i < numReferencePoints; ++i)
        r[(size_t)i] = -60.0f + 0.37f * (float)i;
    return r;
}

juce::String referenceText (int count, const char* separator = " ")
{
    juce::StringArray t;
    for (int i = 0; i < count; ++i)
        t.add (juce::String (-40.0 + i * 0.25, 2));
    return t.joinIntoString (separator);
}

std::vector<float> render (SylvaretProcessor& p)
{
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 16; ++block)
    {
        fillSine (buffer, 440.0, 48000.0, 0.5f, block * 512);
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + 512);
    }

    return out;
}

struct Band
{
    int index;
    float on, kind, type, freq, gain, q, dyn, harm;
};

void setBand (SylvaretProcessor& p, const Band& b)
{
    setParameter (p, bandParameterId (b.index, "on"), b.on);
    setParameter (p, bandParameterId (b.index, "kind"), b.kind);
    setParameter (p, bandParameterId (b.index, "type"), b.type);
    setParameter (p, bandParameterId (b.index, "freq"), b.freq);
    setParameter (p, bandParameterId (b.index, "gain"), b.gain);
    setParameter (p, bandParameterId (b.index, "q"), b.q);
    setParameter (p, bandParameterId (b.index, "dyn"), b.dyn);
    setParameter (p, bandParameterId (b.index, "harm"), b.harm);
}

// A state as the earlier band layout saved it: no "schema" and no "AB".
juce::MemoryBlock legacyBlob (const std::function<void (SylvaretProcessor&)>& configure)
{
    SylvaretProcessor source;
    configure (source);
    auto tree = toTree (save (source));
    tree.removeProperty ("schema", nullptr);
    tree.removeChild (tree.getChildWithName ("AB"), nullptr);
    return toBlob (tree);
}

float band (SylvaretProcessor& p, int index, const char* suffix)
{
    return p.getParameterValue (bandParameterId (index, suffix));
}
} // namespace

TEST (HostState, RoundTripBetweenInstancesRestoresEverything)
{
    SylvaretProcessor a;
    randomiseParameters (a, 7);
    a.setStep (5, 3, 0.375f);
    a.setStep (17, 15, 0.0f);
    a.matchReference = someReference();
    a.hasMatchReference = true;
    a.currentProgram = a.getNumPrograms() - 1;
    a.parameters.state.setProperty ("matchRefName", "Reference.wav", nullptr);
    a.parameters.state.setProperty ("userPresetName", "Mine", nullptr);
    a.parameters.state.setProperty ("uiTab", 6, nullptr);
    a.parameters.state.setProperty ("anaTilt", 3.0, nullptr);
    a.parameters.state.setProperty ("fps", 2, nullptr);

    a.copyToOtherSlot();            // slot B holds the state as it is now...
    setParameter (a, "out", -7.5f); // ...and A moves on

    const auto blob = save (a);

    SylvaretProcessor b;
    load (b, blob);

    expectSameParameters (a, b);

    for (int band = 0; band < numBands; ++band)
    {
        EXPECT_EQ (b.ownPattern[band].load(), a.ownPattern[band].load()) << band;
        for (int k = 0; k < numSteps; ++k)
            EXPECT_NEAR (b.getStep (band, k), a.getStep (band, k), 0.0005f) << band << "/" << k;
    }
    EXPECT_TRUE (b.ownPattern[5].load());
    EXPECT_EQ (b.getStep (5, 3), 0.375f);

    EXPECT_TRUE (b.hasMatchReference);
    for (int i = 0; i < numReferencePoints; ++i)
        EXPECT_NEAR (b.matchReference[(size_t)i], a.matchReference[(size_t)i], 0.005f) << i;

    EXPECT_EQ (b.currentProgram, a.currentProgram);

    for (const auto* id : {"matchRefName", "userPresetName", "uiTab", "anaTilt", "fps", "anaPre", "anaRange", "tooltips"})
        EXPECT_EQ (b.parameters.state[id].toString(), a.parameters.state[id].toString()) << id;

    EXPECT_FALSE (b.parameters.state.getChildWithName ("AB").isValid()) << "the live tree never holds the slots";
    EXPECT_EQ (b.parameters.state.getType().toString(), "SYLVARET");

    EXPECT_EQ (b.activeSlot.load(), 0);
    ASSERT_TRUE (b.abSlots[0].isValid());
    ASSERT_TRUE (b.abSlots[1].isValid());

    // Both instances sound the same...
    EXPECT_EQ (render (a), render (b));

    // ...and pressing B on each gives the same state again.
    a.selectAbSlot (1);
    b.selectAbSlot (1);
    expectSameParameters (a, b);
    EXPECT_NE (b.getParameterValue ("out"), -7.5f);
}

TEST (HostState, SaveChangeLoadRestoresTheSameInstance)
{
    SylvaretProcessor p;
    randomiseParameters (p, 11);
    p.setStep (2, 0, 0.5f);
    p.parameters.state.setProperty ("uiTab", 4, nullptr);
    const auto before = plainValues (p);
    const auto blob = save (p);

    randomiseParameters (p, 12);
    p.clearSteps (2);
    p.setStep (9, 1, 0.25f);
    p.parameters.state.setProperty ("uiTab", 1, nullptr);
    p.parameters.state.setProperty ("matchRefName", "Other", nullptr);

    load (p, blob);

    const auto after = plainValues (p);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_FLOAT_EQ (after[i], before[i]) << i;

    EXPECT_TRUE (p.ownPattern[2].load());
    EXPECT_FALSE (p.ownPattern[9].load());
    EXPECT_EQ ((int)p.parameters.state["uiTab"], 4);
    EXPECT_FALSE (p.parameters.state.hasProperty ("matchRefName"));
}

TEST (HostState, SavedBlobCarriesSchemaPresetAndSlots)
{
    SylvaretProcessor p;
    setParameter (p, "mix", 0.4f);
    const auto tree = toTree (save (p));

    EXPECT_EQ (tree.getType().toString(), "SYLVARET");
    EXPECT_EQ ((int)tree["schema"], 2);
    EXPECT_EQ ((int)tree["preset"], 0);
    EXPECT_FALSE (tree.hasProperty ("matchRef"));

    const auto ab = tree.getChildWithName ("AB");
    ASSERT_TRUE (ab.isValid());
    EXPECT_EQ ((int)ab["active"], 0);
    ASSERT_EQ (ab.getNumChildren(), 2);
    EXPECT_EQ (ab.getChild (0).getType().toString(), "SYLVARET");
    EXPECT_EQ (ab.getChild (1).getType().toString(), "Empty");
    EXPECT_FALSE (ab.getChild (0).getChildWithName ("AB").isValid());

    // Slot A mirrors the saved state.
    auto withoutAb = tree.createCopy();
    withoutAb.removeChild (withoutAb.getChildWithName ("AB"), nullptr);
    EXPECT_TRUE (ab.getChild (0).isEquivalentTo (withoutAb));

    // Saving twice without a switch leaves the active slot equal to the last save.
    setParameter (p, "mix", 0.8f);
    const auto second = toTree (save (p));
    auto secondWithoutAb = second.createCopy();
    secondWithoutAb.removeChild (secondWithoutAb.getChildWithName ("AB"), nullptr);
    EXPECT_TRUE (second.getChildWithName ("AB").getChild (0).isEquivalentTo (secondWithoutAb));
    EXPECT_EQ (second.getChildWithName ("AB").getChild (1).getType().toString(), "Empty");
}

TEST (HostState, PresetIsClampedToTheProgramTable)
{
    const std::pair<int, int> cases[] = {{500, -1}, {-3, 0}, {0, 0}};

    for (const auto& [stored, expected] : cases)
    {
        SylvaretProcessor source;
        auto tree = toTree (save (source));
        tree.setProperty ("preset", stored, nullptr);

        SylvaretProcessor p;
        load (p, toBlob (tree));
        EXPECT_EQ (p.currentProgram, expected < 0 ? p.getNumPrograms() - 1 : expected) << stored;
    }
}

TEST (HostState, MatchRefOnlyWithExactly256Numbers)
{
    struct Case
    {
        juce::String text;
        bool present;
        bool held;
    };

    const Case cases[] = {
        {referenceText (256), true, true},
        {referenceText (256, "  "), true, true},
        {" " + referenceText (256) + " ", true, true},
        {referenceText (255), true, false},
        {referenceText (257), true, false},
        {referenceText (256, ","), true, false},
        {"", true, false},
        {"", false, false},
    };

    for (const auto& c : cases)
    {
        SylvaretProcessor source;
        auto tree = toTree (save (source));
        if (c.present)
            tree.setProperty ("matchRef", c.text, nullptr);

        // A reference held before is dropped by a state without a valid one.
        SylvaretProcessor p;
        p.matchReference = someReference();
        p.hasMatchReference = true;
        load (p, toBlob (tree));

        SCOPED_TRACE (c.text.substring (0, 40));
        EXPECT_EQ (p.hasMatchReference, c.held);

        if (c.held)
        {
            EXPECT_FLOAT_EQ (p.matchReference[0], -40.0f);
            EXPECT_FLOAT_EQ (p.matchReference[255], -40.0f + 255 * 0.25f);
        }
        else
        {
            EXPECT_FLOAT_EQ (p.matchReference[1], someReference()[1]) << "a rejected text leaves the values";
        }
    }
}

TEST (HostState, ReferenceIsSavedAsTextOnlyWhileHeld)
{
    SylvaretProcessor p;
    EXPECT_FALSE (toTree (save (p)).hasProperty ("matchRef"));

    p.matchReference = someReference();
    p.hasMatchReference = true;
    p.parameters.state.setProperty ("matchRef", "stale", nullptr);
    const auto text = toTree (save (p))["matchRef"].toString();
    EXPECT_EQ (text, formatSpectrum (someReference()));

    juce::StringArray tokens;
    tokens.addTokens (text, " ", "");
    EXPECT_EQ (tokens.size(), 256);
    EXPECT_EQ (tokens[0], "-60.00");

    SylvaretProcessor q;
    q.hasMatchReference = true;
    SylvaretProcessor empty;
    load (q, save (empty));
    EXPECT_FALSE (q.hasMatchReference);
}

TEST (ReferenceSpectrum, TextFormRoundTrip)
{
    std::array<float, numReferencePoints> values;
    for (int i = 0; i < numReferencePoints; ++i)
        values[(size_t)i] = (float)i * -0.125f + 3.004f;

    const auto text = formatSpectrum (values);
    EXPECT_FALSE (text.startsWith (" ") || text.endsWith (" ") || text.contains ("  ") || text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.startsWith ("3.00 2.88 2.75 "));

    std::array<float, numReferencePoints> back{};
    ASSERT_TRUE (parseSpectrum (text, back));
    for (int i = 0; i < numReferencePoints; ++i)
        EXPECT_NEAR (back[(size_t)i], values[(size_t)i], 0.005f);

    // Junk and non-finite tokens read 0; the count is what decides.
    auto tokens = juce::StringArray::fromTokens (text, " ", "");
    tokens.set (3, "abc");
    tokens.set (4, "nan");
    tokens.set (5, "inf");
    ASSERT_TRUE (parseSpectrum (tokens.joinIntoString (" "), back));
    EXPECT_EQ (back[3], 0.0f);
    EXPECT_EQ (back[4], 0.0f);
    EXPECT_EQ (back[5], 0.0f);
}

TEST (HostState, AbSequenceKeepsEachSlotsSound)
{
    SylvaretProcessor p;
    setParameter (p, "out", 3.0f);
    p.setStep (1, 0, 0.25f);

    // B starts empty: the current sound carries over.
    p.selectAbSlot (1);
    EXPECT_EQ (p.activeSlot.load(), 1);
    EXPECT_FLOAT_EQ (p.getParameterValue ("out"), 3.0f);
    EXPECT_TRUE (p.ownPattern[1].load());

    setParameter (p, "out", -6.0f);
    p.clearSteps (1);

    p.selectAbSlot (0);
    EXPECT_FLOAT_EQ (p.getParameterValue ("out"), 3.0f);
    EXPECT_TRUE (p.ownPattern[1].load());
    EXPECT_EQ (p.getStep (1, 0), 0.25f);

    p.selectAbSlot (1);
    EXPECT_FLOAT_EQ (p.getParameterValue ("out"), -6.0f);
    EXPECT_FALSE (p.ownPattern[1].load());

    // Selecting the active slot, or one out of range, does nothing more.
    setParameter (p, "out", -1.0f);
    p.selectAbSlot (1);
    p.selectAbSlot (7);
    EXPECT_FLOAT_EQ (p.getParameterValue ("out"), -1.0f);
    EXPECT_EQ (p.activeSlot.load(), 1);

    p.selectAbSlot (-2);
    EXPECT_EQ (p.activeSlot.load(), 0);
    EXPECT_FLOAT_EQ (p.getParameterValue ("out"), 3.0f);
}

// A user preset keeps the editor settings in force, but a slot is a whole state: switching
// to it brings back the settings it was left with, so each slot looks as it did.
TEST (HostState, SlotsBringBackTheirOwnEditorSettings)
{
    SylvaretProcessor p;
    p.parameters.state.setProperty ("uiTab", 3, nullptr);
    p.parameters.state.setProperty ("anaTilt", 1.5, nullptr);

    p.selectAbSlot (1); // empty: the current state, settings and all, carries over
    EXPECT_EQ ((int)p.parameters.state["uiTab"], 3);

    p.parameters.state.setProperty ("uiTab", 8, nullptr);
    p.parameters.state.setProperty ("anaTilt", 6.0, nullptr);

    p.selectAbSlot (0);
    EXPECT_EQ ((int)p.parameters.state["uiTab"], 3);
    EXPECT_DOUBLE_EQ ((double)p.parameters.state["anaTilt"], 1.5);

    p.selectAbSlot (1);
    EXPECT_EQ ((int)p.parameters.state["uiTab"], 8);
    EXPECT_DOUBLE_EQ ((double)p.parameters.state["anaTilt"], 6.0);
}

TEST (HostState, CopyToOtherSlotStoresTheCurrentState)
{
    SylvaretProcessor p;
    p.selectAbSlot (1);
    setParameter (p, "mix", 0.25f);
    p.copyToOtherSlot(); // B to A

    setParameter (p, "mix", 0.75f);
    p.selectAbSlot (0);
    EXPECT_NEAR (p.getParameterValue ("mix"), 0.25f, 1.0e-6f);

    p.selectAbSlot (1);
    EXPECT_NEAR (p.getParameterValue ("mix"), 0.75f, 1.0e-6f);

    // Switching neither touches the program nor the reference.
    p.currentProgram = p.getNumPrograms() - 1;
    p.hasMatchReference = true;
    p.selectAbSlot (0);
    EXPECT_EQ (p.currentProgram, p.getNumPrograms() - 1);
    EXPECT_TRUE (p.hasMatchReference);
}

TEST (HostState, BlobSavedBeforeAnyAbUse)
{
    SylvaretProcessor source;
    setParameter (source, "out", 4.0f);
    const auto blob = save (source);

    SylvaretProcessor p;
    load (p, blob);
    EXPECT_EQ (p.activeSlot.load(), 0);
    EXPECT_FALSE (p.abSlots[1].isValid());

    p.selectAbSlot (1); // keeps the sound
    EXPECT_FLOAT_EQ (p.getParameterValue ("out"), 4.0f);
    setParameter (p, "out", -2.0f);

    p.selectAbSlot (0); // back to the state as it was when B was pressed
    EXPECT_FLOAT_EQ (p.getParameterValue ("out"), 4.0f);
}

TEST (HostState, AbWithOneChildLeavesSlotBAsItWas)
{
    SylvaretProcessor p;
    setParameter (p, "out", 5.0f);
    p.copyToOtherSlot();
    const auto slotBBefore = p.abSlots[1].createCopy();

    SylvaretProcessor source;
    setParameter (source, "out", -9.0f);
    auto tree = toTree (save (source));
    auto ab = tree.getChildWithName ("AB");
    ab.removeChild (1, nullptr);
    ab.setProperty ("active", 5, nullptr); // clamped to 1

    load (p, toBlob (tree));
    EXPECT_EQ (p.activeSlot.load(), 1);
    ASSERT_TRUE (p.abSlots[0].isValid());
    EXPECT_TRUE (p.abSlots[1].isEquivalentTo (slotBBefore));

    p.selectAbSlot (0);
    EXPECT_FLOAT_EQ (p.getParameterValue ("out"), -9.0f);
}

TEST (HostState, LowerCaseRootIsNormalisedAndItsSlotsSurvive)
{
    SylvaretProcessor source;
    setParameter (source, "out", 2.0f);
    source.copyToOtherSlot();
    const auto upper = save (source);

    // Rename the root and both slots to lower case, as an old preset or state may have it.
    auto text = toXml (upper)->toString().replace ("<SYLVARET", "<sylvaret").replace ("</SYLVARET>", "</sylvaret>");
    const auto lower = juce::parseXML (text);
    ASSERT_NE (lower, nullptr);
    ASSERT_EQ (lower->getTagName(), "sylvaret");

    SylvaretProcessor p;
    load (p, toBlob (*lower));
    EXPECT_FLOAT_EQ (p.getParameterValue ("out"), 2.0f);
    EXPECT_EQ (p.parameters.state.getType().toString(), "SYLVARET");
    ASSERT_TRUE (p.abSlots[0].isValid());
    ASSERT_TRUE (p.abSlots[1].isValid());
    EXPECT_EQ (p.abSlots[1].getType().toString(), "SYLVARET");

    // The next save writes slots that the next load accepts.
    SylvaretProcessor q;
    load (q, save (p));
    EXPECT_TRUE (q.abSlots[0].isValid());
    EXPECT_TRUE (q.abSlots[1].isValid());
    q.selectAbSlot (1);
    EXPECT_FLOAT_EQ (q.getParameterValue ("out"), 2.0f);
}

TEST (HostState, UndoHistoryIsEmptyAfterEveryWholeStateLoad)
{
    SylvaretProcessor p;
    const auto plain = save (p);
    const auto legacy = legacyBlob ([] (SylvaretProcessor& s)
                                    { setBand (s, {0, 1.0f, 0.0f, 0.0f, 1000.0f, 3.0f, 1.0f, 0.0f, 0.5f}); });

    auto edits = 0;
    const auto makeHistory = [&p, &edits]
    {
        editAsUser (p, "out", (float)++edits);
        ASSERT_TRUE (p.undoManager.canUndo());
    };

    const auto expectEmpty = [&p] (const char* what)
    {
        EXPECT_FALSE (p.undoManager.canUndo()) << what;
        // The parameter tree copies values into the history from a timer: let it run.
        pumpMessages (150);
        EXPECT_FALSE (p.undoManager.canUndo()) << what << ", after the timer ran";
    };

    makeHistory();
    load (p, plain);
    expectEmpty ("plain state");

    makeHistory();
    load (p, legacy); // the conversion changes parameters after the replacement
    EXPECT_FLOAT_EQ (band (p, 1, "kind"), (float)kindSaturation);
    expectEmpty ("converted state");

    p.selectAbSlot (1);
    makeHistory();
    p.selectAbSlot (0);
    expectEmpty ("slot switch");
}

struct LegacyCase
{
    const char* name;
    std::vector<Band> bands;
    std::vector<std::tuple<int, const char*, float>> expected;
};

class LegacyConversion : public ::testing::TestWithParam<LegacyCase>
{
};

std::string legacyCaseName (const ::testing::TestParamInfo<LegacyCase>& param)
{
    return param.param.name;
}

TEST_P (LegacyConversion, ConvertsEqBandsThatCarryHarmonics)
{
    const auto& c = GetParam();
    const auto blob = legacyBlob ([&] (SylvaretProcessor& s)
                                  {
                                      for (const auto& b : c.bands)
                                          setBand (s, b); });

    SylvaretProcessor p;
    load (p, blob);

    for (const auto& [index, suffix, value] : c.expected)
        EXPECT_NEAR (band (p, index, suffix), value, 1.0e-3f) << "band " << index << " " << suffix;
}

// Bands: index, on, kind, type, freq, gain, q, dyn, harm.
INSTANTIATE_TEST_SUITE_P (HostState, LegacyConversion,
                          ::testing::Values (
                              LegacyCase{"FlatBellBecomesSaturation",
                                         {{0, 1, 0, 0, 1000, 0, 1.5f, 0, 0.5f}},
                                         {{0, "kind", 3}, {0, "gain", 12}, {0, "harm", 0}, {0, "on", 1}, {0, "freq", 1000}, {0, "q", 1.5f}, {1, "on", 0}}},
                              LegacyCase{"BoostedBellGainsASaturationBand",
                                         {{0, 1, 0, 0, 1000, 3, 1.5f, 0, 0.5f}},
                                         {{0, "kind", 0}, {0, "gain", 3}, {0, "harm", 0}, {1, "on", 1}, {1, "kind", 3}, {1, "type", 0}, {1, "freq", 1000}, {1, "q", 1.5f}, {1, "gain", 12}, {1, "harm", 0}, {1, "thr", -24}, {1, "rsize", 0.6f}}},
                              LegacyCase{"DynamicBellGainsASaturationBand",
                                         {{0, 1, 0, 0, 1000, 0, 1, 6, 0.25f}},
                                         {{0, "kind", 0}, {0, "harm", 0}, {1, "kind", 3}, {1, "gain", 6}}},
                              LegacyCase{"TiltBecomesHighShelf",
                                         {{0, 1, 0, 7, 2000, 0, 1, 0, 0.5f}},
                                         {{0, "type", 7}, {0, "harm", 0}, {1, "on", 1}, {1, "kind", 3}, {1, "type", 2}, {1, "freq", 2000}}},
                              LegacyCase{"LowShelfKeepsItsShape",
                                         {{0, 1, 0, 1, 80, -2, 0.7f, 0, 1}},
                                         {{1, "kind", 3}, {1, "type", 1}, {1, "gain", 24}}},
                              LegacyCase{"LowCutOnlyLosesItsHarmonics",
                                         {{0, 1, 0, 3, 100, 0, 1, 0, 0.5f}},
                                         {{0, "harm", 0}, {0, "kind", 0}, {1, "on", 0}}},
                              LegacyCase{"NotchOnlyLosesItsHarmonics",
                                         {{0, 1, 0, 5, 100, 0, 1, 0, 0.5f}},
                                         {{0, "harm", 0}, {1, "on", 0}}},
                              LegacyCase{"TheFirstFreeSlotIsTaken",
                                         {{0, 1, 0, 0, 1000, 3, 1, 0, 0.5f}, {1, 1, 0, 0, 200, 0, 1, 0, 0}, {3, 1, 0, 0, 300, 0, 1, 0, 0}},
                                         {{2, "on", 1}, {2, "kind", 3}, {2, "freq", 1000}, {4, "on", 0}}},
                              LegacyCase{"OffOrSmallHarmonicsAreLeftAlone",
                                         {{0, 0, 0, 0, 1000, 3, 1, 0, 0.5f}, {1, 1, 0, 0, 1000, 3, 1, 0, 0.001f}},
                                         {{0, "harm", 0.5f}, {1, "harm", 0.001f}, {2, "on", 0}}},
                              LegacyCase{"OtherKindsAreLeftAlone",
                                         {{0, 1, 1, 0, 1000, 3, 1, 0, 0.5f}},
                                         {{0, "harm", 0.5f}, {0, "kind", 1}, {1, "on", 0}}}),
                          legacyCaseName);

TEST (HostState, ConversionKeepsHarmonicsWhenEveryBandIsOn)
{
    const auto blob = legacyBlob ([] (SylvaretProcessor& s)
                                  {
                                      for (int b = 0; b < numBands; ++b)
                                          setBand (s, {b, 1, 0, 0, 500, b == 4 ? 3.0f : 0.0f, 1, 0, b == 4 ? 0.5f : 0.0f}); });

    SylvaretProcessor p;
    load (p, blob);
    EXPECT_NEAR (band (p, 4, "harm"), 0.5f, 1.0e-3f);
    EXPECT_NEAR (band (p, 4, "kind"), 0.0f, 1.0e-6f);
}

TEST (HostState, CurrentSchemaIsNeverConverted)
{
    SylvaretProcessor source;
    setBand (source, {0, 1, 0, 0, 1000, 3, 1, 0, 0.5f});

    SylvaretProcessor p;
    load (p, save (source));
    EXPECT_NEAR (band (p, 0, "harm"), 0.5f, 1.0e-3f);
    EXPECT_NEAR (band (p, 1, "on"), 0.0f, 1.0e-6f);
}

TEST (HostState, ConversionCarriesTheSourcePatternAndDropsTheReusedSlots)
{
    // Band 0 has its own pattern, band 2 none; bands 1 and 3 are off but still hold old patterns.
    const auto blob = legacyBlob ([] (SylvaretProcessor& s)
                                  {
                                      setBand (s, {0, 1, 0, 0, 1000, 3, 1, 0, 0.5f});
                                      setBand (s, {2, 1, 0, 0, 2000, 3, 1, 0, 0.5f});
                                      s.setStep (0, 4, 0.125f);
                                      s.setStep (1, 0, 0.5f);
                                      s.setStep (3, 0, 0.75f); });

    SylvaretProcessor p;
    load (p, blob);

    ASSERT_NEAR (band (p, 1, "kind"), 3.0f, 1.0e-6f);
    ASSERT_NEAR (band (p, 3, "kind"), 3.0f, 1.0e-6f);
    ASSERT_NEAR (band (p, 3, "freq"), 2000.0f, 0.01f);

    EXPECT_TRUE (p.ownPattern[1].load());
    EXPECT_EQ (p.parameters.state["steps1"].toString(), p.parameters.state["steps0"].toString());
    EXPECT_EQ (p.getStep (1, 4), 0.125f);

    EXPECT_FALSE (p.ownPattern[3].load()) << "the reused slot must not keep its old pattern";
    EXPECT_FALSE (p.parameters.state.hasProperty ("steps3"));
}

TEST (HostState, BadInputNeverHalfLoads)
{
    SylvaretProcessor good;
    const auto goodTree = toTree (save (good));

    juce::MemoryBlock random (4000);
    juce::Random rng (3);
    rng.fillBitsRandomly (random.getData(), random.getSize());

    const auto goodBlob = toBlob (goodTree);
    const juce::MemoryBlock truncated (goodBlob.getData(), goodBlob.getSize() / 2);

    juce::XmlElement foreign ("OTHERPLUGIN");
    foreign.setAttribute ("out", 3.0);

    juce::String deep = "<SYLVARET>";
    deep << juce::String::repeatedString ("<a>", 200000) << juce::String::repeatedString ("</a>", 200000) << "</SYLVARET>";

    const juce::String entities = "<!DOCTYPE SYLVARET [<!ENTITY out \"<PARAM id='out' value='3'/>\">]>"
                                  "<SYLVARET>&out;</SYLVARET>";

    // Blobs that must change nothing at all.
    const juce::MemoryBlock rejected[] = {
        juce::MemoryBlock(),
        juce::MemoryBlock (4, true),
        truncated,
        random,
        toBlob (foreign),
        juce::MemoryBlock ("<SYLVARET/>", 11), // XML text without the binary wrapper
        blobOfText (deep),                     // would exhaust the parser's stack
        blobOfText (entities),                 // a document type's entities expand into elements
    };

    SylvaretProcessor p;
    randomiseParameters (p, 21);
    p.setStep (3, 3, 0.5f);
    p.copyToOtherSlot();
    p.currentProgram = p.getNumPrograms() - 1;
    p.matchReference = someReference();
    p.hasMatchReference = true;
    p.parameters.state.setProperty ("uiTab", 5, nullptr);

    const auto values = plainValues (p);
    const auto state = p.parameters.copyState();

    for (size_t i = 0; i < std::size (rejected); ++i)
    {
        p.setStateInformation (rejected[i].getData(), (int)rejected[i].getSize());
        SCOPED_TRACE (i);
        EXPECT_EQ (plainValues (p), values);
        EXPECT_TRUE (p.parameters.copyState().isEquivalentTo (state));
        EXPECT_TRUE (p.abSlots[1].isValid());
        EXPECT_EQ (p.currentProgram, p.getNumPrograms() - 1);
        EXPECT_TRUE (p.hasMatchReference);
    }
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (plainValues (p), values);
}

TEST (HostState, DamagedContentLoadsOnlyWhatIsValid)
{
    SylvaretProcessor source;
    setParameter (source, "out", 6.0f);
    auto tree = toTree (save (source));

    // Wrong types and non-finite values in the parameter entries, junk properties, and an
    // "AB" whose entries are not states.
    const auto setValue = [&tree] (const char* id, const juce::var& v)
    {
        tree.getChildWithProperty ("id", id).setProperty ("value", v, nullptr);
    };
    setValue ("b0freq", "nan");
    setValue ("b1freq", "inf");
    setValue ("b2gain", "abc");
    tree.removeChild (tree.getChildWithProperty ("id", "mix"), nullptr);
    tree.getChildWithProperty ("id", "b3q").removeProperty ("value", nullptr);
    tree.setProperty ("steps4", "1,2,x", nullptr);
    tree.setProperty ("steps5", juce::String::repeatedString ("0.5,", 15) + "2", nullptr);
    tree.setProperty ("schema", "two", nullptr);
    tree.setProperty ("preset", "lots", nullptr);
    tree.setProperty ("matchRef", referenceText (100), nullptr);
    auto ab = tree.getChildWithName ("AB");
    ab.setProperty ("active", "-4", nullptr);
    ab.removeAllChildren (nullptr);
    ab.appendChild (juce::ValueTree ("Bogus"), nullptr);
    auto nested = juce::ValueTree ("SYLVARET");
    nested.appendChild (juce::ValueTree ("AB"), nullptr);
    ab.appendChild (nested, nullptr);

    SylvaretProcessor p;
    setParameter (p, "mix", 0.3f);
    setParameter (p, "b3q", 5.0f);
    p.copyToOtherSlot();
    load (p, toBlob (tree));

    for (auto* param : p.getParameters())
        ASSERT_TRUE (std::isfinite (p.getParameterValue (dynamic_cast<juce::RangedAudioParameter*> (param)->paramID)));

    EXPECT_FLOAT_EQ (p.getParameterValue ("out"), 6.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue ("b0freq"), 50.0f) << "a value that is not a number gives the default";
    EXPECT_FLOAT_EQ (p.getParameterValue ("b1freq"), 100.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue ("b2gain"), 0.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue ("mix"), 1.0f) << "a missing parameter gives its default, not the old value";
    EXPECT_FLOAT_EQ (p.getParameterValue ("b3q"), 1.0f);

    EXPECT_FALSE (p.ownPattern[4].load());
    EXPECT_TRUE (p.ownPattern[5].load());
    EXPECT_EQ (p.getStep (5, 15), 1.0f);
    EXPECT_EQ (p.currentProgram, 0);
    EXPECT_FALSE (p.hasMatchReference);

    EXPECT_EQ (p.activeSlot.load(), 0);
    EXPECT_FALSE (p.abSlots[0].isValid());
    ASSERT_TRUE (p.abSlots[1].isValid());
    EXPECT_FALSE (p.abSlots[1].getChildWithName ("AB").isValid()) << "a slot never holds slots of its own";

    // What loaded saves and loads again unchanged.
    SylvaretProcessor q;
    load (q, save (p));
    expectSameParameters (p, q);
}

// A host may save from its own thread while the editor switches slots on the message thread.
// The save waits for the message thread between two of its callbacks, so the loop runs here.
TEST (HostState, SavingOffTheMessageThreadWhileSwitchingSlots)
{
    SylvaretProcessor p;
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<int> saves{0};

    std::thread host ([&]
                      {
                          while (! stop.load())
                          {
                              juce::MemoryBlock block;
                              p.getStateInformation (block);
                              const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int)block.getSize());
                              if (xml == nullptr || xml->getChildByName ("AB") == nullptr)
                                  break;
                              ++saves;
                          }
                          finished = true; });

    for (int i = 0; i < 200; ++i)
    {
        setParameter (p, "out", (float)(i % 2 == 0 ? 1 : -1));
        p.selectAbSlot (i % 2);
        if (i % 7 == 0)
            p.copyToOtherSlot();
        pumpMessages (1);
    }

    stop = true;
    while (!finished.load())
        pumpMessages (1);
    host.join();
    EXPECT_GT (saves.load(), 0);

    SylvaretProcessor q;
    load (q, save (p));
    expectSameParameters (p, q);
}

TEST (HostState, SwitchingSlotsKeepsTheHeldReference)
{
    SylvaretProcessor p;
    const auto& live = p.parameters.state;
    const auto expectReference = [&p, &live] (const std::array<float, numReferencePoints>& values, const char* name)
    {
        EXPECT_TRUE (p.hasMatchReference);
        EXPECT_EQ (p.matchReference, values);
        EXPECT_EQ (live["matchRefName"].toString(), name);
        std::array<float, numReferencePoints> text{};
        ASSERT_TRUE (parseSpectrum (live["matchRef"].toString(), text));
        EXPECT_EQ (text, values);
    };

    setParameter (p, "out", 3.0f);
    p.selectAbSlot (1); // slot A stored without a reference
    setParameter (p, "out", -6.0f);

    // While B plays a reference arrives. Quarter steps survive the two-decimal text form exactly.
    std::array<float, numReferencePoints> first;
    for (int i = 0; i < numReferencePoints; ++i)
        first[(size_t)i] = -70.0f + 0.25f * (float)i;
    publishReference (p, first, "Kick.wav");

    p.selectAbSlot (0);
    EXPECT_FLOAT_EQ (p.getParameterValue ("out"), 3.0f);
    expectReference (first, "Kick.wav");

    // Slot B was stored with the first reference; a newer one stays in use over it.
    auto second = first;
    for (auto& v : second)
        v += 5.0f;
    publishReference (p, second, "Song.wav");

    p.selectAbSlot (1);
    EXPECT_FLOAT_EQ (p.getParameterValue ("out"), -6.0f);
    expectReference (second, "Song.wav");

    // And a saved project restores the reference under its name.
    SylvaretProcessor restored;
    load (restored, save (p));
    EXPECT_TRUE (restored.hasMatchReference);
    EXPECT_EQ (restored.matchReference, second);
    EXPECT_EQ (restored.parameters.state["matchRefName"].toString(), "Song.wav");
}

TEST (HostState, EditsOutsideTheParametersMarkTheProjectChanged)
{
    // Own step patterns, the reference and the A/B slots are saved with the project but are no
    // parameters, so no parameter edit tells the host that its project changed.
    const auto presetFile = SylvaretProcessor::presetsFolder().getChildFile ("Marked.svpreset");
    {
        SylvaretProcessor source;
        source.setStep (6, 2, 0.5f);
        ASSERT_TRUE (source.saveUserPreset (presetFile));
    }

    const std::pair<const char*, std::function<void (SylvaretProcessor&)>> edits[] = {
        {"own step", [] (SylvaretProcessor& p)
         { p.setStep (3, 4, 0.5f); }},
        {"shared pattern again", [] (SylvaretProcessor& p)
         { p.clearSteps (3); }},
        {"reference", [] (SylvaretProcessor& p)
         { publishReference (p, someReference(), "Kick.wav"); }},
        {"slot switch", [] (SylvaretProcessor& p)
         { p.selectAbSlot (1); }},
        {"slot copy", [] (SylvaretProcessor& p)
         { p.copyToOtherSlot(); }},
        {"user preset", [&presetFile] (SylvaretProcessor& p)
         { ASSERT_TRUE (p.loadUserPreset (presetFile)); }},
    };

    for (const auto& [name, edit] : edits)
    {
        SCOPED_TRACE (name);

        SylvaretProcessor p;
        p.setStep (3, 0, 1.0f);
        HostNotices host (p);

        edit (p);
        EXPECT_GE (host.stateChanges, 1);
    }

    SylvaretProcessor::presetsFolder().deleteRecursively();
}

TEST (HostState, ALongButShallowStateWrittenByHandStillLoads)
{
    // Another tool may write every element with an end tag and '>' inside values: only depth
    // counts against a state, not its length.
    SylvaretProcessor source;
    setParameter (source, "out", -4.0f);
    setParameter (source, "b5gain", 7.5f);
    source.parameters.state.setProperty ("userPresetName", "A > B", nullptr);

    auto xml = source.parameters.copyState().createXml();
    ASSERT_NE (xml, nullptr);
    juce::XmlElement::TextFormat format;
    format.newLineChars = nullptr;
    auto text = xml->toString (format);
    text = text.replace ("/>", "></PARAM>").replace ("&gt;", ">");
    ASSERT_GT (text.length(), 0);

    SylvaretProcessor loaded;
    const auto blob = blobOfText (text);
    loaded.setStateInformation (blob.getData(), (int)blob.getSize());
    EXPECT_FLOAT_EQ (loaded.getParameterValue ("out"), -4.0f);
    EXPECT_FLOAT_EQ (loaded.getParameterValue ("b5gain"), 7.5f);
}
