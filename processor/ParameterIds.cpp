/*
 * Builds parameter id strings from an index and holds the name lists that back choice parameters.
 * Each list is a function-local static handed out by const reference, so the reference stays valid
 * and callers share one copy. The layout pairs the suffix list with its own table by position, and
 * gives choice defaults as list indices, so moving an entry changes what existing indices mean.
 */
#include "processor/ParameterIds.h"

const juce::StringArray& BandParamSuffixList::get() const
{
    static const juce::StringArray list{"on", "type", "freq", "gain", "q", "slope", "place", "target",
                                        "dyn", "thr", "att", "rel", "sc", "harm", "char", "mot",
                                        "track", "kind", "hmode", "sus", "byp", "tmode", "tatk", "tdec",
                                        "haas", "dtime", "dfb", "dpp", "rsize", "rdamp", "rpre"};
    // Checks the count in debug builds only; the order is checked entry by entry when the layout
    // is created.
    jassert (list.size() == bandParamCount);
    return list;
}

juce::String bandParameterId (int band, const juce::String& suffix)
{
    // The band index is zero-based here, while the displayed name counts from one: "b0freq" is
    // shown as "Band 1 Freq".
    return "b" + juce::String (band) + suffix;
}

juce::String motionStepId (int step)
{
    return "mot" + juce::String (step);
}

const juce::StringArray& bandTypeChoices()
{
    // The first three entries must keep their places, since MatchBand uses the same numbers for
    // its type.
    static const juce::StringArray list{"Bell", "Low Shelf", "High Shelf", "Low Cut",
                                        "High Cut", "Notch", "Band Pass", "Tilt"};
    return list;
}

const juce::StringArray& slopeChoices()
{
    // The layout's default index 3 selects "24 dB/oct".
    static const juce::StringArray list{"6 dB/oct", "12 dB/oct", "18 dB/oct",
                                        "24 dB/oct", "36 dB/oct", "48 dB/oct"};
    return list;
}

const juce::StringArray& placementChoices()
{
    static const juce::StringArray list{"Stereo", "Mid", "Side", "Left", "Right"};
    return list;
}

const juce::StringArray& bandTargetChoices()
{
    static const juce::StringArray list{"All", "Attack", "Sustain"};
    return list;
}

const juce::StringArray& characterChoices()
{
    static const juce::StringArray list{"Tube", "Tape", "Analog", "Digital", "Even", "Odd"};
    return list;
}

const juce::StringArray& followNoteChoices()
{
    static const juce::StringArray list{"Off", "Note x1", "Note x2", "Note x3", "Note x4", "Note x5"};
    return list;
}

const juce::StringArray& kindChoices()
{
    static const juce::StringArray list{"EQ", "Harmonics", "Transient", "Saturation", "Width", "Delay", "Reverb"};
    return list;
}

const juce::StringArray& flavourChoices()
{
    static const juce::StringArray list{"Warm", "Even", "Odd", "Octave", "Rich"};
    return list;
}

const juce::StringArray& transientModeChoices()
{
    static const juce::StringArray list{"Shape", "Punch"};
    return list;
}

const juce::StringArray& delayDivisionChoices()
{
    // The layout's default index 5 selects "1/8"; an entry inserted before it would shift that
    // default.
    static const juce::StringArray list{"1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8",
                                        "1/8D", "1/4T", "1/4", "1/4D", "1/2", "1 bar"};
    return list;
}

const juce::StringArray& motionLengthChoices()
{
    static const juce::StringArray list{"1 beat", "2 beats", "1 bar", "2 bars", "4 bars"};
    return list;
}

const juce::StringArray& qualityChoices()
{
    static const juce::StringArray list{"2x", "4x", "8x"};
    return list;
}
