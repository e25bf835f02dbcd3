/*
 * Builds the plugin's parameter layout inside a do-nothing processor and checks what a host would
 * see: ids and their order, names, ranges, defaults, choice lists, and the conversion between
 * values and text. Most tests walk a table of expected rows, fetch each parameter by id through
 * the fixture, and compare in plain units after converting from the normalised 0..1 form. The
 * number formatters are tested alone first, then through typed input, then by a sweep that turns
 * values into text and back. Tests that set values work on their own fixture instance, so they can
 * run in any order.
 */
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
// The smallest processor that can own a parameter tree, so the layout is seen exactly as
// the host and the processor see it, without the engine behind it.
class LayoutHost final : public juce::AudioProcessor
{
public:
    // Constructing the tree registers each parameter of the layout with this processor, in layout
    // order, which is why the tests can read them back through getParameters(). The null argument
    // means there is no undo manager.
    LayoutHost()
        : parameters (*this, nullptr, "SYLVARET", createParameterLayout())
    {
    }

    const juce::String getName() const override { return "LayoutHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    // Declaring this overload would hide the base class's double-precision one; the
    // using-declaration above keeps both visible.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState parameters;
};

// GoogleTest creates a new fixture object for each test, so the host starts from the layout's
// defaults each time and values set in one test can't leak into another.
class ParameterLayoutTest : public ::testing::Test
{
protected:
    // Returns a reference so that tests can chain calls on it. A misspelt or removed id throws
    // with the id in the message, which fails that one test instead of dereferencing null and
    // ending the whole run.
    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = host.parameters.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (("no parameter " + id).toStdString());
        return *p;
    }

    // The base parameter class used in the processor's list does not expose the string id, so the
    // cast goes to the class that does. It is a reference cast: a parameter without an id throws
    // std::bad_cast instead of giving null.
    static juce::String idOf (juce::AudioProcessorParameter* p)
    {
        return dynamic_cast<juce::AudioProcessorParameterWithID&> (*p).getParameterID();
    }

    // Converts a 0..1 position to plain units such as Hz or dB using the parameter's own range. It
    // only computes; the parameter's current value stays as it was.
    static float plain (const juce::RangedAudioParameter& p, float normalised)
    {
        return p.convertFrom0to1 (normalised);
    }

    LayoutHost host;
};

//==============================================================================
TEST_F (ParameterLayoutTest, HasAll793ParametersWithUniqueIdsInDeclarationOrder)
{
    // The total is 24 bands x 31 suffixes = 744, plus 33 global parameters = 777, plus 16 motion
    // steps = 793. Asserting the sizes first matters because the loops below index params without
    // checking bounds.
    const auto& params = host.getParameters();
    ASSERT_EQ (params.size(), 793);
    ASSERT_EQ (params.size(), numParameters);

    // insert() reports false in its second member when the id is already in the set, so a
    // duplicate is named at its second appearance.
    std::set<juce::String> seen;
    for (auto* p : params)
        EXPECT_TRUE (seen.insert (idOf (p)).second) << "duplicate id " << idOf (p);

    // One running index passes through the three groups without being reset, so a parameter
    // inserted or moved anywhere shifts the ones after it and shows up as mismatches from that
    // point on. The failure message uses index - 1 because the increment has already happened by
    // then.
    int index = 0;
    for (int band = 0; band < numBands; ++band)
        for (const auto& suffix : bandParamSuffixes)
            EXPECT_EQ (idOf (params[index++]), "b" + juce::String (band) + suffix) << "index " << index - 1;

    for (const auto* id : globalParameterIds)
        EXPECT_EQ (idOf (params[index++]), juce::String (id)) << "index " << index - 1;

    for (int k = 0; k < numSteps; ++k)
        EXPECT_EQ (idOf (params[index++]), "mot" + juce::String (k));

    // Fixed positions at the group borders, independent of the constants used by the loops: 743 is
    // the last band parameter (24 x 31 - 1), 744 the first global, 776 the last global (744 + 33 -
    // 1) and 792 the last step.
    EXPECT_EQ (idOf (params[743]), "b23rpre");
    EXPECT_EQ (idOf (params[744]), "out");
    EXPECT_EQ (idOf (params[776]), "resoLift");
    EXPECT_EQ (idOf (params[792]), "mot15");
}

TEST_F (ParameterLayoutTest, EveryParameterCarriesVersionHintOne)
{
    // JUCE takes the version hint into account when it orders Audio Unit parameters, so a
    // parameter with a different hint could change place for hosts that use that format.
    for (auto* p : host.getParameters())
        EXPECT_EQ (p->getVersionHint(), 1) << idOf (p);
}

TEST_F (ParameterLayoutTest, SuffixListKeepsTheSnapshotColumnOrder)
{
    // Binding to a StringArray reference goes through the conversion of bandParamSuffixes. The
    // address comparison further down shows that this conversion and get() yield the same object,
    // not a copy.
    const juce::StringArray& suffixes = bandParamSuffixes;
    ASSERT_EQ (suffixes.size(), bandParamCount);
    // The joined string pins the whole order at once. Column positions count from zero, so "freq"
    // is 2 and "kind" is 17; inserting a suffix before either one breaks those checks as well.
    EXPECT_EQ (suffixes.joinIntoString (","),
               "on,type,freq,gain,q,slope,place,target,dyn,thr,att,rel,sc,harm,char,mot,track,kind,hmode,sus,"
               "byp,tmode,tatk,tdec,haas,dtime,dfb,dpp,rsize,rdamp,rpre");
    EXPECT_EQ (&suffixes, &bandParamSuffixes.get());
    EXPECT_EQ (bandParamSuffixes[2], "freq");
    EXPECT_EQ (bandParamSuffixes.indexOf ("kind"), 17);
    EXPECT_EQ (bandParameterId (23, "rpre"), "b23rpre");
    EXPECT_EQ (bandParamId (0, "freq"), "b0freq");
    EXPECT_EQ (motionStepId (15), "mot15");
}

TEST (GlobalParameterIds, EnumPositionsNameTheirIds)
{
    // Each row ties an enum constant to the id expected at that position. The rows are looked up
    // by the constant's value, so their order in this table does not matter.
    const std::pair<GlobalParam, const char*> cases[] = {
        {gOut, "out"},
        {gMix, "mix"},
        {gAutoGain, "autoGain"},
        {gDelta, "delta"},
        {gResoOn, "resoOn"},
        {gResoDepth, "resoDepth"},
        {gResoSharp, "resoSharp"},
        {gResoSelect, "resoSelect"},
        {gResoLo, "resoLo"},
        {gResoHi, "resoHi"},
        {gResoAtt, "resoAtt"},
        {gResoRel, "resoRel"},
        {gResoListen, "resoListen"},
        {gLayerOn, "layerOn"},
        {gLayerDb, "layerDb"},
        {gLayerLow, "layerLow"},
        {gLayerHigh, "layerHigh"},
        {gLayerWidth, "layerWidth"},
        {gLayerPunch, "layerPunch"},
        {gLayerSolo, "layerSolo"},
        {gPfOn, "pfOn"},
        {gPfAmount, "pfAmount"},
        {gPfH2, "pfH2"},
        {gPfH3, "pfH3"},
        {gPfH4, "pfH4"},
        {gPfH5, "pfH5"},
        {gPfH6, "pfH6"},
        {gPfLow, "pfLow"},
        {gPfHigh, "pfHigh"},
        {gMotRate, "motRate"},
        {gMotSmooth, "motSmooth"},
        {gQuality, "quality"},
        {gResoLift, "resoLift"},
    };

    // The equal size makes a new global id without a row here fail the test. Below, EXPECT_STREQ
    // compares the characters, whereas EXPECT_EQ on two char pointers would compare addresses.
    ASSERT_EQ (std::size (cases), globalParameterIds.size());
    for (const auto& [position, id] : cases)
        EXPECT_STREQ (globalParameterIds[(size_t)position], id);
}

//==============================================================================
enum class Type
{
    toggle,
    choice,
    number
};

// One expected parameter, with its limits and default in plain units rather than 0..1. For
// example, b0dtime has twelve choices, so its range is 0..11 and its default of 5 is the index of
// "1/8".
struct SpotCheck
{
    const char* id;
    const char* name;
    Type type;
    // An interval of 0 means the value is continuous. In the table this goes with the logarithmic
    // ranges, while linear ones carry a step such as 0.01 and switches and choices a step of 1.
    float min, max, interval;
    float def;
    const char* defaultText;
};

// Ranges and defaults in plain units; a switch or choice has 0..1 or 0..n-1 as its range.
const SpotCheck spotChecks[] = {
    {"b0on", "Band 1 On", Type::toggle, 0, 1, 1, 0, "Off"},
    {"b0type", "Band 1 Type", Type::choice, 0, 7, 1, 0, "Bell"},
    {"b0freq", "Band 1 Freq", Type::number, 20, 20000, 0, 50, "50 Hz"},
    {"b9freq", "Band 10 Freq", Type::number, 20, 20000, 0, 14000, "14.0 kHz"},
    {"b10freq", "Band 11 Freq", Type::number, 20, 20000, 0, 30, "30 Hz"},
    {"b16freq", "Band 17 Freq", Type::number, 20, 20000, 0, 1100, "1.10 kHz"},
    {"b23freq", "Band 24 Freq", Type::number, 20, 20000, 0, 600, "600 Hz"},
    {"b3gain", "Band 4 Gain", Type::number, -30, 30, 0.01f, 0, "0.0 dB"},
    {"b0q", "Band 1 Q", Type::number, 0.1f, 18, 0, 1, "1.00"},
    {"b0slope", "Band 1 Slope", Type::choice, 0, 5, 1, 3, "24 dB/oct"},
    {"b0place", "Band 1 Stereo", Type::choice, 0, 4, 1, 0, "Stereo"},
    {"b0target", "Band 1 Target", Type::choice, 0, 2, 1, 0, "All"},
    {"b0dyn", "Band 1 Dynamic Range", Type::number, -24, 24, 0.01f, 0, "0.0 dB"},
    {"b0thr", "Band 1 Threshold", Type::number, -60, 0, 0.01f, -24, "-24.0 dB"},
    {"b0att", "Band 1 Attack", Type::number, 0.1f, 200, 0, 10, "10 ms"},
    {"b0rel", "Band 1 Release", Type::number, 5, 2000, 0, 120, "120 ms"},
    {"b0sc", "Band 1 External Sidechain", Type::toggle, 0, 1, 1, 0, "Off"},
    {"b0harm", "Band 1 Harmonics", Type::number, 0, 1, 0.001f, 0, "0 %"},
    {"b0char", "Band 1 Character", Type::choice, 0, 5, 1, 0, "Tube"},
    {"b0mot", "Band 1 Motion", Type::number, 0, 1, 0.001f, 0, "0 %"},
    {"b0track", "Band 1 Follow Note", Type::choice, 0, 5, 1, 0, "Off"},
    {"b0kind", "Band 1 Kind", Type::choice, 0, 6, 1, 0, "EQ"},
    {"b0hmode", "Band 1 Harmonic Flavour", Type::choice, 0, 4, 1, 0, "Warm"},
    {"b0sus", "Band 1 Sustain", Type::number, -24, 24, 0.01f, 0, "0.0 dB"},
    {"b0byp", "Band 1 Bypass", Type::toggle, 0, 1, 1, 0, "Off"},
    {"b0tmode", "Band 1 Transient Mode", Type::choice, 0, 1, 1, 0, "Shape"},
    {"b0tatk", "Band 1 Transient Attack Time", Type::number, 0.1f, 50, 0, 1, "1.0 ms"},
    {"b0tdec", "Band 1 Transient Decay", Type::number, 5, 1000, 0, 40, "40 ms"},
    {"b0haas", "Band 1 Width Haas Delay", Type::number, 0, 20, 0.01f, 0, "0.0 ms"},
    {"b0dtime", "Band 1 Delay Time", Type::choice, 0, 11, 1, 5, "1/8"},
    {"b0dfb", "Band 1 Delay Feedback", Type::number, 0, 0.95f, 0.001f, 0.35f, "35 %"},
    {"b0dpp", "Band 1 Delay Ping-Pong", Type::toggle, 0, 1, 1, 0, "Off"},
    {"b0rsize", "Band 1 Reverb Size", Type::number, 0, 1, 0.001f, 0.6f, "60 %"},
    {"b0rdamp", "Band 1 Reverb Damping", Type::number, 0, 1, 0.001f, 0.45f, "45 %"},
    {"b23rpre", "Band 24 Reverb Pre-Delay", Type::number, 0, 150, 0.1f, 20, "20 ms"},

    {"out", "Output", Type::number, -24, 24, 0.01f, 0, "0.0 dB"},
    {"mix", "Mix", Type::number, 0, 1, 0.001f, 1, "100 %"},
    {"autoGain", "Auto Gain", Type::toggle, 0, 1, 1, 0, "Off"},
    {"delta", "Delta", Type::toggle, 0, 1, 1, 0, "Off"},
    {"resoOn", "Resonance On", Type::toggle, 0, 1, 1, 0, "Off"},
    {"resoDepth", "Resonance Depth", Type::number, 0, 1, 0.001f, 0.5f, "50 %"},
    {"resoSharp", "Resonance Sharpness", Type::number, 0, 1, 0.001f, 0.5f, "50 %"},
    {"resoSelect", "Resonance Selectivity", Type::number, 0, 1, 0.001f, 0.3f, "30 %"},
    {"resoLo", "Resonance Focus Low", Type::number, 20, 20000, 0, 200, "200 Hz"},
    {"resoHi", "Resonance Focus High", Type::number, 20, 20000, 0, 12000, "12.0 kHz"},
    {"resoAtt", "Resonance Attack", Type::number, 0.5f, 100, 0, 5, "5.0 ms"},
    {"resoRel", "Resonance Release", Type::number, 5, 500, 0, 80, "80 ms"},
    {"resoListen", "Resonance Listen", Type::toggle, 0, 1, 1, 0, "Off"},
    {"layerOn", "Harmonic Layer On", Type::toggle, 0, 1, 1, 1, "On"},
    {"layerDb", "Harmonic Layer Level", Type::number, -24, 12, 0.01f, 0, "0.0 dB"},
    {"layerLow", "Harmonic Layer Low Cut", Type::number, 20, 2000, 0, 20, "20 Hz"},
    {"layerHigh", "Harmonic Layer High Cut", Type::number, 1000, 20000, 0, 20000, "20.0 kHz"},
    {"layerWidth", "Harmonic Layer Width", Type::number, 0, 2, 0.001f, 1, "100 %"},
    {"layerPunch", "Harmonic Layer Punch", Type::number, -1, 1, 0.001f, 0, "0 %"},
    {"layerSolo", "Harmonic Layer Solo", Type::toggle, 0, 1, 1, 0, "Off"},
    {"pfOn", "Pitch Follow On", Type::toggle, 0, 1, 1, 0, "Off"},
    {"pfAmount", "Pitch Follow Amount", Type::number, 0, 1, 0.001f, 0.5f, "50 %"},
    {"pfH2", "Pitch Follow H2", Type::number, 0, 1, 0.001f, 0.8f, "80 %"},
    {"pfH3", "Pitch Follow H3", Type::number, 0, 1, 0.001f, 0.5f, "50 %"},
    {"pfH4", "Pitch Follow H4", Type::number, 0, 1, 0.001f, 0.3f, "30 %"},
    {"pfH5", "Pitch Follow H5", Type::number, 0, 1, 0.001f, 0.15f, "15 %"},
    {"pfH6", "Pitch Follow H6", Type::number, 0, 1, 0.001f, 0.08f, "8 %"},
    {"pfLow", "Pitch Follow Lowest", Type::number, 20, 500, 0, 30, "30 Hz"},
    {"pfHigh", "Pitch Follow Highest", Type::number, 60, 2000, 0, 800, "800 Hz"},
    {"motRate", "Motion Length", Type::choice, 0, 4, 1, 2, "1 bar"},
    {"motSmooth", "Motion Smooth", Type::number, 0, 1, 0.001f, 0.2f, "20 %"},
    {"quality", "Harmonics Oversampling", Type::choice, 0, 2, 1, 1, "4x"},
    {"resoLift", "Resonance Lift", Type::number, 0, 1, 0.001f, 0, "0 %"},

    {"mot0", "Motion Step 1", Type::number, 0, 1, 0.001f, 1, "100 %"},
    {"mot15", "Motion Step 16", Type::number, 0, 1, 0.001f, 1, "100 %"},
};

TEST_F (ParameterLayoutTest, SpotChecksOfNamesKindsRangesDefaultsAndTexts)
{
    // A failing row does not stop the loop, and the trace adds its id to the messages. The
    // exception is an unknown id, where param() throws and ends the test.
    for (const auto& c : spotChecks)
    {
        SCOPED_TRACE (c.id);
        auto& p = param (c.id);

        EXPECT_EQ (p.getName (100), c.name);
        // The unit is already part of the value's text, so the label stays empty; a host that
        // appends the label to the text would otherwise show the unit twice.
        EXPECT_EQ (p.getLabel(), "");

        // The three casts are each compared with the expected type, so a parameter has to be the
        // right class and also not be either of the others.
        const auto isToggle = dynamic_cast<juce::AudioParameterBool*> (&p) != nullptr;
        const auto isChoice = dynamic_cast<juce::AudioParameterChoice*> (&p) != nullptr;
        const auto isNumber = dynamic_cast<juce::AudioParameterFloat*> (&p) != nullptr;
        EXPECT_EQ (isToggle, c.type == Type::toggle);
        EXPECT_EQ (isChoice, c.type == Type::choice);
        EXPECT_EQ (isNumber, c.type == Type::number);

        const auto& range = p.getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, c.min);
        EXPECT_FLOAT_EQ (range.end, c.max);
        EXPECT_FLOAT_EQ (range.interval, c.interval);
        // Logarithmic ranges have a skew of 1 too. Their curve therefore doesn't come from the
        // skew factor, and code that looks only at start, end and skew would take them for linear.
        EXPECT_FLOAT_EQ (range.skew, 1.0f);

        // The tolerance is relative with a small absolute floor: about 0.14 for a default of 14000
        // and 0.000001 for a default of 0, where a purely relative one would allow no error at
        // all.
        EXPECT_NEAR (plain (p, p.getDefaultValue()), c.def, std::abs (c.def) * 1e-5f + 1e-6f);
        // The raw value is the atomic float that audio code reads. It holds plain units, so it is
        // compared with the default directly, without converting from 0..1.
        EXPECT_NEAR (*host.parameters.getRawParameterValue (c.id), c.def, std::abs (c.def) * 1e-5f + 1e-6f);
        EXPECT_EQ (p.getCurrentValueAsText(), c.defaultText);
    }
}

TEST_F (ParameterLayoutTest, FreshLayoutHasEveryBandOffAtItsOwnFrequency)
{
    // One entry per band, indexed by the zero-based band number, so the list must grow along with
    // numBands. The frequencies are not sorted: band index 10 sits at 30 Hz, after 14000 Hz at
    // index 9.
    const float expectedFreqs[] = {50, 100, 200, 400, 800, 1600, 3200, 6400, 10000, 14000, 30, 18000,
                                   70, 140, 280, 560, 1100, 2200, 4500, 9000, 12000, 16000, 40, 600};

    for (int band = 0; band < numBands; ++band)
    {
        SCOPED_TRACE (band);
        EXPECT_EQ (*host.parameters.getRawParameterValue (bandParameterId (band, "on")), 0.0f);
        EXPECT_EQ (*host.parameters.getRawParameterValue (bandParameterId (band, "kind")), 0.0f);
        EXPECT_NEAR (*host.parameters.getRawParameterValue (bandParameterId (band, "freq")),
                     expectedFreqs[band], expectedFreqs[band] * 1e-5f);
        // Ids count bands from 0 and names from 1, so "b0freq" is shown as "Band 1 Freq".
        EXPECT_EQ (param (bandParameterId (band, "freq")).getName (100),
                   "Band " + juce::String (band + 1) + " Freq");
    }

    for (int k = 0; k < numSteps; ++k)
        EXPECT_EQ (*host.parameters.getRawParameterValue (motionStepId (k)), 1.0f);
}

//==============================================================================
TEST_F (ParameterLayoutTest, LogarithmicRangesPutTheGeometricMeanAtHalfway)
{
    // On a logarithmic scale the midpoint is the square root of minimum times maximum: sqrt(20 x
    // 20000) = 632.46 here and sqrt(0.1 x 18) = 1.342 for q. A linear range would give 10010 and
    // 9.05.
    EXPECT_NEAR (plain (param ("b0freq"), 0.5f), 632.46f, 0.01f);
    EXPECT_NEAR (plain (param ("b0q"), 0.5f), 1.342f, 0.001f);
    EXPECT_NEAR (plain (param ("resoAtt"), 0.5f), std::sqrt (0.5f * 100.0f), 1e-4f);

    // Ends are exact and values in between are not snapped to any grid.
    auto& freq = param ("b7freq");
    EXPECT_FLOAT_EQ (plain (freq, 0.0f), 20.0f);
    EXPECT_NEAR (plain (freq, 1.0f), 20000.0f, 0.01f);
    EXPECT_NEAR (plain (freq, freq.convertTo0to1 (123.4f)), 123.4f, 1e-3f);

    // Out-of-range plain values clamp to the ends rather than producing NaN or infinity.
    EXPECT_EQ (freq.convertTo0to1 (0.0f), 0.0f);
    // A negative frequency has no real logarithm, so the limit has to be applied before the
    // logarithmic mapping and not to its result.
    EXPECT_EQ (freq.convertTo0to1 (-5.0f), 0.0f);
    EXPECT_EQ (freq.convertTo0to1 (1.0e9f), 1.0f);
}

TEST_F (ParameterLayoutTest, LinearRangesSnapToTheirStep)
{
    // Each value goes to 0..1 and back, and returns on the nearest step: 3.14159 becomes 3.14 with
    // a step of 0.01, 33.333 becomes 33.3 with 0.1, and 0.12345 becomes 0.123 with 0.001.
    EXPECT_FLOAT_EQ (plain (param ("b0gain"), param ("b0gain").convertTo0to1 (3.14159f)), 3.14f);
    EXPECT_NEAR (plain (param ("b0rpre"), param ("b0rpre").convertTo0to1 (33.333f)), 33.3f, 1e-4f);
    EXPECT_NEAR (plain (param ("mix"), param ("mix").convertTo0to1 (0.12345f)), 0.123f, 1e-6f);
}

//==============================================================================
struct ChoiceCase
{
    const char* id;
    // A pointer to the accessor rather than to its list, so that the test can call it twice and
    // compare the addresses it returns.
    const juce::StringArray& (*list)();
    // An initializer_list refers to its elements without owning them. That works here because the
    // rows are brace-initialised in place, which keeps the elements alive as long as the array; a
    // row returned from a function or copied out of scope would dangle.
    std::initializer_list<const char*> items;
};

TEST_F (ParameterLayoutTest, ChoiceParametersUseTheSharedListsInOrder)
{
    const ChoiceCase cases[] = {
        {"b0type", bandTypeChoices, {"Bell", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Band Pass", "Tilt"}},
        {"b0slope", slopeChoices, {"6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct"}},
        {"b0place", placementChoices, {"Stereo", "Mid", "Side", "Left", "Right"}},
        {"b0target", bandTargetChoices, {"All", "Attack", "Sustain"}},
        {"b0char", characterChoices, {"Tube", "Tape", "Analog", "Digital", "Even", "Odd"}},
        {"b0track", followNoteChoices, {"Off", "Note x1", "Note x2", "Note x3", "Note x4", "Note x5"}},
        {"b0kind", kindChoices, {"EQ", "Harmonics", "Transient", "Saturation", "Width", "Delay", "Reverb"}},
        {"b0hmode", flavourChoices, {"Warm", "Even", "Odd", "Octave", "Rich"}},
        {"b0tmode", transientModeChoices, {"Shape", "Punch"}},
        {"b0dtime", delayDivisionChoices, {"1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T", "1/4", "1/4D", "1/2", "1 bar"}},
        {"motRate", motionLengthChoices, {"1 beat", "2 beats", "1 bar", "2 bars", "4 bars"}},
        {"quality", qualityChoices, {"2x", "4x", "8x"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // StringArray compares by length, order and exact, case-sensitive text, so a reordered
        // list fails even if it holds the same names. Order matters because the stored value is an
        // index into it.
        const juce::StringArray expected (c.items.begin(), (int)c.items.size());
        EXPECT_EQ (c.list(), expected);
        EXPECT_EQ (&c.list(), &c.list()) << "each accessor hands out one shared list";

        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param (c.id));
        // An ASSERT, because the lines below dereference the pointer.
        ASSERT_NE (choice, nullptr);
        EXPECT_EQ (choice->choices, expected);

        // The raw value is the index, and the host's text for each index is that name.
        for (int i = 0; i < expected.size(); ++i)
        {
            // The setter expects 0..1, so the index is converted first: with the twelve delay
            // divisions, index 5 becomes 5/11. The raw value then has to come back as exactly 5.
            choice->setValueNotifyingHost (choice->convertTo0to1 ((float)i));
            EXPECT_EQ (*host.parameters.getRawParameterValue (c.id), (float)i);
            EXPECT_EQ (choice->getCurrentValueAsText(), expected[i]);
            EXPECT_EQ (choice->getIndex(), i);
        }
    }
}

//==============================================================================
struct TextCase
{
    // The signature the formatters share: the plain value and the maximum length a host asks for.
    juce::String (*format) (float, int);
    float value;
    const char* text;
};

TEST (ParameterTexts, FormatAsTheControlsShowThem)
{
    // Most rows sit on a boundary. The unit and number of decimals follow the unrounded value, so
    // 999.5 stays in Hz as "1000 Hz", 9999 gives "10.00 kHz" and 9.96 gives "10.0 ms". The sign
    // does too, hence "+0.0 dB" for 0.04. Exact halves go to the even number: 10.5 becomes "10 ms"
    // and 11.5 "12 ms", and 12.5 % shows as "12 %".
    const TextCase cases[] = {
        {hzText, 999.4f, "999 Hz"},
        {hzText, 999.5f, "1000 Hz"},
        {hzText, 1000.0f, "1.00 kHz"},
        {hzText, 9999.0f, "10.00 kHz"},
        {hzText, 10000.0f, "10.0 kHz"},
        {hzText, 20.0f, "20 Hz"},
        {dbText, 0.0f, "0.0 dB"},
        {dbText, 0.04f, "+0.0 dB"},
        {dbText, -3.0f, "-3.0 dB"},
        {dbText, 12.0f, "+12.0 dB"},
        {percentText, 0.125f, "12 %"},
        {percentText, 0.5f, "50 %"},
        {percentText, 0.995f, "100 %"},
        {percentText, -1.0f, "-100 %"},
        {msText, 9.94f, "9.9 ms"},
        {msText, 9.96f, "10.0 ms"},
        {msText, 10.5f, "10 ms"},
        {msText, 11.5f, "12 ms"},
        {msText, 0.1f, "0.1 ms"},
        {twoDecimalsText, 1.0f, "1.00"},
        {twoDecimalsText, 0.707f, "0.71"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.format (c.value, 0), c.text) << "value " << c.value;

    // Hosts may pass a length limit; the texts are short and never cut.
    EXPECT_EQ (hzText (1000.0f, 2), "1.00 kHz");
}

// A bare number is read in the unit the control displays, so "50" for mix means 0.5 while "2500"
// for a frequency means 2500 Hz. Text without a number ends up at 20 Hz on a frequency, the bottom
// of its range. The value can be finer than its text: "12.34 ms" is kept as 12.34 but shown as "12
// ms".
struct ParseCase
{
    const char* id;
    // Passed to the parameter exactly as written, including any spaces around it.
    const char* typed;
    float expected;    // plain value after the parameter has clamped and snapped it
    const char* shown; // the parameter's text afterwards
};

// Each formatter's own texts read back as the value they show; the same with the unit left
// off, or typed a little differently, reads the same way.
const ParseCase parseCases[] = {
    {"b0freq", "1.00 kHz", 1000.0f, "1.00 kHz"},
    {"b0freq", "1 kHz", 1000.0f, "1.00 kHz"},
    {"b0freq", "1.5k", 1500.0f, "1.50 kHz"},
    {"b0freq", "12.5 kHz", 12500.0f, "12.5 kHz"},
    {"b0freq", "632 Hz", 632.0f, "632 Hz"},
    {"b0freq", "632Hz", 632.0f, "632 Hz"},
    {"b0freq", "632", 632.0f, "632 Hz"},
    {"b0freq", "2500", 2500.0f, "2.50 kHz"},
    {"b0freq", "100 kHz", 20000.0f, "20.0 kHz"},
    {"b0freq", "5 Hz", 20.0f, "20 Hz"},
    {"b0freq", "not a number", 20.0f, "20 Hz"},
    {"resoHi", " 8.25 kHz ", 8250.0f, "8.25 kHz"},
    {"b0gain", "+12.0 dB", 12.0f, "+12.0 dB"},
    {"b0gain", "-3.0 dB", -3.0f, "-3.0 dB"},
    {"b0gain", "-3", -3.0f, "-3.0 dB"},
    {"b0gain", "4.5dB", 4.5f, "+4.5 dB"},
    {"b0gain", "-45 dB", -30.0f, "-30.0 dB"},
    {"layerDb", "+6", 6.0f, "+6.0 dB"},
    {"mix", "50 %", 0.5f, "50 %"},
    {"mix", "50%", 0.5f, "50 %"},
    {"mix", "50", 0.5f, "50 %"},
    {"mix", "7 %", 0.07f, "7 %"},
    {"mix", "150 %", 1.0f, "100 %"},
    {"layerWidth", "150 %", 1.5f, "150 %"},
    {"layerPunch", "-25 %", -0.25f, "-25 %"},
    {"b0dfb", "99 %", 0.95f, "95 %"},
    {"mot3", "33 %", 0.33f, "33 %"},
    {"b0att", "2.5 ms", 2.5f, "2.5 ms"},
    {"b0att", "120 ms", 120.0f, "120 ms"},
    {"b0att", "0.05 s", 50.0f, "50 ms"},
    {"b0rel", "1.5 s", 1500.0f, "1500 ms"},
    {"b0tatk", "9.9", 9.9f, "9.9 ms"},
    {"b0haas", "12.34 ms", 12.34f, "12 ms"},
    {"b0rpre", "20", 20.0f, "20 ms"},
    {"b0q", "1.34", 1.34f, "1.34"},
    {"b0q", "0.05", 0.1f, "0.10"},
    {"b0q", "+4", 4.0f, "4.00"},
};

TEST_F (ParameterLayoutTest, TypedTextsReadAsTheValuesTheyShow)
{
    for (const auto& c : parseCases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- \"" + c.typed + "\"");
        auto& p = param (c.id);
        // Parsing returns a 0..1 position and doesn't set the parameter, so the result is checked
        // in plain units first and only then applied to see what the control would show.
        const auto normalised = p.getValueForText (c.typed);
        EXPECT_NEAR (plain (p, normalised), c.expected, std::abs (c.expected) * 1e-4f + 1e-5f);

        p.setValueNotifyingHost (normalised);
        EXPECT_EQ (p.getCurrentValueAsText(), c.shown);
    }
}

// How far a shown text may sit from the value it was made from: half its last digit.
float displayResolution (const juce::String& text)
{
    // The length after the decimal point tells the two kHz forms apart: "1.00 kHz" leaves "00
    // kHz", six characters, so its last digit is 10 Hz and half of that is 5. "12.0 kHz" leaves
    // five characters, giving 50.
    if (text.endsWith (" kHz"))
        return text.fromFirstOccurrenceOf (".", false, false).length() == 6 ? 5.0f : 50.0f; // "x.yz kHz" or "xx.y kHz"
    if (text.endsWith (" Hz"))
        return 0.5f;
    if (text.endsWith (" dB"))
        return 0.05f;
    // Percent texts stand for fractions, so half of one percent is 0.005 in plain units.
    if (text.endsWith (" %"))
        return 0.005f;
    if (text.endsWith (" ms"))
        return text.containsChar ('.') ? 0.05f : 0.5f;
    // Texts without a unit have two decimals, so half the last digit is 0.005.
    return 0.005f;
}

TEST_F (ParameterLayoutTest, EveryNumberTextRoundTripsThroughTheParameter)
{
    // The loop below includes both ends, giving 201 positions per parameter in steps of 0.005.
    constexpr int positions = 200;

    for (auto* base : host.getParameters())
    {
        // Switches and choices are skipped because their texts are names, not numbers.
        if (dynamic_cast<juce::AudioParameterFloat*> (base) == nullptr)
            continue;

        // Through the base class, as a host reaches it.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (base);

        for (int i = 0; i <= positions; ++i)
        {
            const auto normalised = (float)i / (float)positions;
            const auto value = plain (*p, normalised);
            // getText formats the position it is given and leaves the current value alone, so the
            // sweep never has to set the parameter. The length limit of 0 is the one passed
            // throughout this test.
            const auto text = p->getText (normalised, 0);
            SCOPED_TRACE (idOf (p) + " at " + juce::String (value) + " shown as \"" + text + "\"");

            // The text reads back as the value it shows, to within its last digit...
            const auto readBack = plain (*p, p->getValueForText (text));
            // The second term covers float rounding, which grows with the value: at 20000 Hz it
            // adds 0.2 to the 50 allowed by the display.
            EXPECT_NEAR (readBack, value, displayResolution (text) + std::abs (value) * 1e-5f);

            // ...and what it reads back as shows the same text, or its rounded form at a unit
            // boundary ("10.0 ms" reads as 10 and then shows "10 ms"), which itself is stable.
            const auto shownAgain = p->getText (p->convertTo0to1 (readBack), 0);
            const auto readTwice = plain (*p, p->getValueForText (shownAgain));
            EXPECT_EQ (p->getText (p->convertTo0to1 (readTwice), 0), shownAgain);
            if (shownAgain != text)
            {
                // When the text changes, only its form may differ. "10.0 ms" and "10 ms" must both
                // read as 10, otherwise repeated editing would make the value drift.
                EXPECT_NEAR (readBack, readTwice, std::abs (value) * 1e-5f + 1e-6f);
            }
        }
    }
}

TEST_F (ParameterLayoutTest, SwitchesAndChoicesKeepJucesOwnParsing)
{
    // The switch is read from either word, and "off" in lower case is accepted although the
    // control shows "Off".
    auto& on = param ("b0on");
    EXPECT_EQ (on.getValueForText ("On"), 1.0f);
    EXPECT_EQ (on.getValueForText ("off"), 0.0f);

    auto& dtime = param ("b0dtime");
    // The text has to match a whole choice name and not be evaluated as a number: "1/4" is entry 8
    // of the list, counted from zero, and "1 bar" is entry 11.
    EXPECT_EQ (plain (dtime, dtime.getValueForText ("1/4")), 8.0f);
    EXPECT_EQ (plain (dtime, dtime.getValueForText ("1 bar")), 11.0f);
}
} // namespace
