/*
 * Creates the plug-in's parameter layout from two constant tables, one row per band parameter and
 * one per global, followed by the motion steps. The band table is applied once per band, with ids
 * taken from the shared id lists and ranges, defaults and text conversions taken from the rows.
 * Rows and ids are matched by position alone, so both sides must be edited together. The text
 * functions come in pairs, one writing a value for display and one reading typed text back into
 * the parameter's own unit.
 */
#include "processor/ParameterLayout.h"

#include <cmath>

// Equal steps of the normalised position multiply the value by equal factors: from 20 to 20000,
// position 0.5 gives 20 * 1000^0.5, about 632. The second function is the exact inverse of the
// first. Both ends must be positive and different, or the division and the logarithm break down.
// No snapping is set, so values are continuous.
juce::NormalisableRange<float> logRange (float min, float max)
{
    return {min, max, [] (float start, float end, float proportion)
            { return start * std::pow (end / start, proportion); },
            [] (float start, float end, float value)
            { return std::log (value / start) / std::log (end / start); }};
}

// Puts both directions of a conversion on one parameter, so that text shown for it can also be
// typed back in.
juce::AudioParameterFloatAttributes textAttributes (ValueToText toText, TextToValue fromText)
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction (std::move (toText))
        .withValueFromStringFunction (std::move (fromText));
}

//==============================================================================
juce::String hzText (float value, int)
{
    // Two decimals below 10 kHz and one from there on: 1250 reads "1.25 kHz" and 12500 reads "12.5
    // kHz".
    if (value >= 1000.0f)
        return juce::String (value / 1000.0f, value < 10000.0f ? 2 : 1) + " kHz";

    return juce::String (juce::roundToInt (value)) + " Hz";
}

juce::String dbText (float value, int)
{
    // Only the plus needs adding, as a negative number brings its own sign; zero stays unsigned.
    return (value > 0.0f ? "+" : "") + juce::String (value, 1) + " dB";
}

juce::String percentText (float value, int)
{
    // The stored value is a fraction, so 0.35 reads "35 %". Ranges past 0 to 1 work too: a layer
    // width of 2 reads "200 %" and a punch of -1 reads "-100 %".
    return juce::String (juce::roundToInt (value * 100.0f)) + " %";
}

juce::String msText (float value, int)
{
    // Short times keep a decimal because some ranges start at 0.1 ms, which whole numbers would
    // show as 0.
    if (value < 10.0f)
        return juce::String (value, 1) + " ms";

    return juce::String (juce::roundToInt (value)) + " ms";
}

juce::String twoDecimalsText (float value, int)
{
    return juce::String (value, 2);
}

//==============================================================================
namespace
{
struct NumberWithUnit
{
    float number = 0.0f;
    juce::String unit; // trimmed, lower case
};

// Splits "  +1.25 kHz" into 1.25 and "khz". Parsing goes through JUCE rather than strtod
// so that the host's locale cannot change the decimal separator.
NumberWithUnit splitNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    // The number ends at the first character outside this set, and what follows becomes the unit.
    // Text that starts with a letter leaves the number empty, which parses as 0. A comma also ends
    // it, so "1,25" gives 1 with the unit ",25".
    auto number = trimmed.initialSectionContainingOnly ("+-0123456789.");
    auto unit = trimmed.substring (number.length()).trim().toLowerCase();

    if (number.startsWithChar ('+'))
        number = number.substring (1);

    const auto value = number.getFloatValue();
    // A digit string too large for a float would become infinite; it yields 0 so that no infinity
    // or NaN reaches a parameter.
    return {std::isfinite (value) ? value : 0.0f, unit};
}
} // namespace

float hzFromText (const juce::String& text)
{
    const auto parsed = splitNumber (text);
    // Any unit that begins with k scales by 1000, so "1.25 kHz" and "1.25k" both give 1250. A bare
    // "440" is taken as Hz.
    return parsed.unit.startsWithChar ('k') ? parsed.number * 1000.0f : parsed.number;
}

float dbFromText (const juce::String& text)
{
    // The unit is ignored, so "-6" and "-6 dB" are the same.
    return splitNumber (text).number;
}

float percentFromText (const juce::String& text)
{
    // Typed numbers are always percentages, with or without the sign: "35" gives 0.35, and "0.5"
    // gives 0.005 rather than one half.
    return splitNumber (text).number / 100.0f;
}

float msFromText (const juce::String& text)
{
    const auto parsed = splitNumber (text);
    // "s" must match as a whole while "sec" may be a prefix, so "1.5 s" and "1.5 seconds" both
    // give 1500. "ms" or no unit leaves the number in milliseconds.
    const auto inSeconds = parsed.unit == "s" || parsed.unit.startsWith ("sec");
    return inSeconds ? parsed.number * 1000.0f : parsed.number;
}

float twoDecimalsFromText (const juce::String& text)
{
    return splitNumber (text).number;
}

//==============================================================================
namespace
{
// Selects which JUCE parameter class makeParameter creates for a row.
enum class Kind
{
    toggle,
    choice,
    number
};

enum class Text
{
    // The value for switches and choices, which never ask for a text conversion; a number row must
    // name one of the others.
    none,
    hz,
    db,
    percent,
    ms,
    twoDecimals
};

using ChoiceList = const juce::StringArray& (*)();

// One row of a parameter table. Switches use def > 0.5 as their default, choices the
// default index; a number's range is logarithmic when step is negative.
struct ParamSpec
{
    // Used only to check that the row lines up with the id lists; the id itself is taken from
    // those lists.
    const char* key; // band suffix or global id
    // Band rows hold the bare name, which gets a "Band 1 " style prefix when the layout is built.
    const char* name;
    Kind kind;
    float min = 0.0f;
    float max = 1.0f;
    float step = 0.0f;
    // In the parameter's own unit, not normalised: 120 means 120 ms for a release.
    float def = 0.0f;
    Text text = Text::none;
    // A function rather than a list, called when the parameter is made. It must be set for every
    // choice row, because makeParameter calls it without a null check.
    ChoiceList choices = nullptr;
};

// makeParameter compares the step with exactly this value, so another negative step would not
// select the logarithmic range.
constexpr float logScale = -1.0f;

ParamSpec toggle (const char* key, const char* name, bool def)
{
    return {key, name, Kind::toggle, 0.0f, 1.0f, 0.0f, def ? 1.0f : 0.0f};
}

ParamSpec choice (const char* key, const char* name, ChoiceList choices, int def)
{
    // The index travels as a float because def serves all kinds; small whole numbers convert back
    // to int without loss.
    return {key, name, Kind::choice, 0.0f, 1.0f, 0.0f, (float)def, Text::none, choices};
}

ParamSpec linear (const char* key, const char* name, float min, float max, float step, float def, Text text)
{
    return {key, name, Kind::number, min, max, step, def, text};
}

ParamSpec logarithmic (const char* key, const char* name, float min, float max, float def, Text text)
{
    return {key, name, Kind::number, min, max, logScale, def, text};
}

// Band parameters in declaration order; "freq" takes the band's own default frequency.
const std::array<ParamSpec, bandParamCount>& bandSpecs()
{
    // Row order must equal that of bandParamSuffixes, so a new parameter goes into both at the
    // same position. A surplus row does not compile, but a lacking one would leave an empty row
    // with null key and name at the end.
    static const std::array<ParamSpec, bandParamCount> specs{
        toggle ("on", "On", false),
        choice ("type", "Type", bandTypeChoices, 0),
        logarithmic ("freq", "Freq", 20.0f, 20000.0f, 1000.0f, Text::hz),
        linear ("gain", "Gain", -30.0f, 30.0f, 0.01f, 0.0f, Text::db),
        logarithmic ("q", "Q", 0.1f, 18.0f, 1.0f, Text::twoDecimals),
        choice ("slope", "Slope", slopeChoices, 3),
        choice ("place", "Stereo", placementChoices, 0),
        choice ("target", "Target", bandTargetChoices, 0),
        linear ("dyn", "Dynamic Range", -24.0f, 24.0f, 0.01f, 0.0f, Text::db),
        linear ("thr", "Threshold", -60.0f, 0.0f, 0.01f, -24.0f, Text::db),
        logarithmic ("att", "Attack", 0.1f, 200.0f, 10.0f, Text::ms),
        logarithmic ("rel", "Release", 5.0f, 2000.0f, 120.0f, Text::ms),
        toggle ("sc", "External Sidechain", false),
        linear ("harm", "Harmonics", 0.0f, 1.0f, 0.001f, 0.0f, Text::percent),
        choice ("char", "Character", characterChoices, 0),
        linear ("mot", "Motion", 0.0f, 1.0f, 0.001f, 0.0f, Text::percent),
        choice ("track", "Follow Note", followNoteChoices, 0),
        choice ("kind", "Kind", kindChoices, 0),
        choice ("hmode", "Harmonic Flavour", flavourChoices, 0),
        linear ("sus", "Sustain", -24.0f, 24.0f, 0.01f, 0.0f, Text::db),
        toggle ("byp", "Bypass", false),
        choice ("tmode", "Transient Mode", transientModeChoices, 0),
        logarithmic ("tatk", "Transient Attack Time", 0.1f, 50.0f, 1.0f, Text::ms),
        logarithmic ("tdec", "Transient Decay", 5.0f, 1000.0f, 40.0f, Text::ms),
        linear ("haas", "Width Haas Delay", 0.0f, 20.0f, 0.01f, 0.0f, Text::ms),
        choice ("dtime", "Delay Time", delayDivisionChoices, 5),
        linear ("dfb", "Delay Feedback", 0.0f, 0.95f, 0.001f, 0.35f, Text::percent),
        toggle ("dpp", "Delay Ping-Pong", false),
        linear ("rsize", "Reverb Size", 0.0f, 1.0f, 0.001f, 0.6f, Text::percent),
        linear ("rdamp", "Reverb Damping", 0.0f, 1.0f, 0.001f, 0.45f, Text::percent),
        linear ("rpre", "Reverb Pre-Delay", 0.0f, 150.0f, 0.1f, 20.0f, Text::ms),
    };
    return specs;
}

const std::array<ParamSpec, numGlobalParams>& globalSpecs()
{
    // Row i receives the id globalParameterIds[i], and the GlobalParam enum counts in the same
    // order, so a change of order has to be made in all three places.
    static const std::array<ParamSpec, numGlobalParams> specs{
        linear ("out", "Output", -24.0f, 24.0f, 0.01f, 0.0f, Text::db),
        linear ("mix", "Mix", 0.0f, 1.0f, 0.001f, 1.0f, Text::percent),
        toggle ("autoGain", "Auto Gain", false),
        toggle ("delta", "Delta", false),
        toggle ("resoOn", "Resonance On", false),
        linear ("resoDepth", "Resonance Depth", 0.0f, 1.0f, 0.001f, 0.5f, Text::percent),
        linear ("resoSharp", "Resonance Sharpness", 0.0f, 1.0f, 0.001f, 0.5f, Text::percent),
        linear ("resoSelect", "Resonance Selectivity", 0.0f, 1.0f, 0.001f, 0.3f, Text::percent),
        logarithmic ("resoLo", "Resonance Focus Low", 20.0f, 20000.0f, 200.0f, Text::hz),
        logarithmic ("resoHi", "Resonance Focus High", 20.0f, 20000.0f, 12000.0f, Text::hz),
        logarithmic ("resoAtt", "Resonance Attack", 0.5f, 100.0f, 5.0f, Text::ms),
        logarithmic ("resoRel", "Resonance Release", 5.0f, 500.0f, 80.0f, Text::ms),
        toggle ("resoListen", "Resonance Listen", false),
        toggle ("layerOn", "Harmonic Layer On", true),
        linear ("layerDb", "Harmonic Layer Level", -24.0f, 12.0f, 0.01f, 0.0f, Text::db),
        logarithmic ("layerLow", "Harmonic Layer Low Cut", 20.0f, 2000.0f, 20.0f, Text::hz),
        logarithmic ("layerHigh", "Harmonic Layer High Cut", 1000.0f, 20000.0f, 20000.0f, Text::hz),
        linear ("layerWidth", "Harmonic Layer Width", 0.0f, 2.0f, 0.001f, 1.0f, Text::percent),
        linear ("layerPunch", "Harmonic Layer Punch", -1.0f, 1.0f, 0.001f, 0.0f, Text::percent),
        toggle ("layerSolo", "Harmonic Layer Solo", false),
        toggle ("pfOn", "Pitch Follow On", false),
        linear ("pfAmount", "Pitch Follow Amount", 0.0f, 1.0f, 0.001f, 0.5f, Text::percent),
        linear ("pfH2", "Pitch Follow H2", 0.0f, 1.0f, 0.001f, 0.8f, Text::percent),
        linear ("pfH3", "Pitch Follow H3", 0.0f, 1.0f, 0.001f, 0.5f, Text::percent),
        linear ("pfH4", "Pitch Follow H4", 0.0f, 1.0f, 0.001f, 0.3f, Text::percent),
        linear ("pfH5", "Pitch Follow H5", 0.0f, 1.0f, 0.001f, 0.15f, Text::percent),
        linear ("pfH6", "Pitch Follow H6", 0.0f, 1.0f, 0.001f, 0.08f, Text::percent),
        logarithmic ("pfLow", "Pitch Follow Lowest", 20.0f, 500.0f, 30.0f, Text::hz),
        logarithmic ("pfHigh", "Pitch Follow Highest", 60.0f, 2000.0f, 800.0f, Text::hz),
        choice ("motRate", "Motion Length", motionLengthChoices, 2),
        linear ("motSmooth", "Motion Smooth", 0.0f, 1.0f, 0.001f, 0.2f, Text::percent),
        choice ("quality", "Harmonics Oversampling", qualityChoices, 1),
        linear ("resoLift", "Resonance Lift", 0.0f, 1.0f, 0.001f, 0.0f, Text::percent),
    };
    return specs;
}

juce::AudioParameterFloatAttributes attributesFor (Text text)
{
    switch (text)
    {
        case Text::hz:
            return textAttributes (hzText, hzFromText);
        case Text::db:
            return textAttributes (dbText, dbFromText);
        case Text::percent:
            return textAttributes (percentText, percentFromText);
        case Text::ms:
            return textAttributes (msText, msFromText);
        case Text::twoDecimals:
            return textAttributes (twoDecimalsText, twoDecimalsFromText);
        case Text::none:
            break;
    }

    // Reached by a number row without a text conversion: debug builds stop here, others fall back
    // to JUCE's default number text.
    jassertfalse;
    return {};
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParamSpec& spec, const juce::String& id,
                                                           const juce::String& name, float def)
{
    // The second value is JUCE's version hint for the parameter, the same for every one in this
    // layout.
    const juce::ParameterID parameterId{id, 1};

    switch (spec.kind)
    {
        case Kind::toggle:
            return std::make_unique<juce::AudioParameterBool> (parameterId, name, def > 0.5f);
        case Kind::choice:
            return std::make_unique<juce::AudioParameterChoice> (parameterId, name, spec.choices(), (int)def);
        case Kind::number:
            break;
    }

    // Linear ranges snap to their step counted from the minimum, so a gain moves in 0.01 dB;
    // logarithmic ones do not snap.
    auto range = spec.step == logScale ? logRange (spec.min, spec.max)
                                       : juce::NormalisableRange<float> (spec.min, spec.max, spec.step);
    return std::make_unique<juce::AudioParameterFloat> (parameterId, name, std::move (range), def,
                                                        attributesFor (spec.text));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    // Parameters are added as bands, globals, then motion steps, and JUCE lists them in that
    // order.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    const juce::StringArray& suffixes = bandParamSuffixes;

    for (int band = 0; band < numBands; ++band)
    {
        const auto prefix = "Band " + juce::String (band + 1) + " ";

        for (int s = 0; s < bandParamCount; ++s)
        {
            const auto& spec = bandSpecs()[(size_t)s];
            // Catches a table and suffix list that have drifted apart. Without it, a suffix would
            // quietly get the range and default of its neighbour.
            jassert (suffixes[s] == spec.key);
            // Replaces the 1000 Hz in the "freq" row, so bands can start at different frequencies;
            // every other parameter has the same default in each band.
            const auto def = suffixes[s] == "freq" ? bandDefaultFrequencies[(size_t)band] : spec.def;
            layout.add (makeParameter (spec, bandParameterId (band, suffixes[s]), prefix + spec.name, def));
        }
    }

    for (size_t i = 0; i < globalSpecs().size(); ++i)
    {
        const auto& spec = globalSpecs()[i];
        // The same order check for the globals; comparing as juce::String compares the characters,
        // not the two pointers.
        jassert (juce::String (globalParameterIds[i]) == spec.key);
        layout.add (makeParameter (spec, globalParameterIds[i], spec.name, spec.def));
    }

    // Steps have no table row because they differ only in number. Ids count from 0 and names from
    // 1, so "mot0" is "Motion Step 1". Each starts at 1, shown as "100 %".
    for (int k = 0; k < numSteps; ++k)
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID{motionStepId (k), 1}, "Motion Step " + juce::String (k + 1),
            juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f), 1.0f, textAttributes (percentText, percentFromText)));

    return layout;
}
