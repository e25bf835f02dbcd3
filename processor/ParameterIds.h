#pragma once

#include "engine/EngineConstants.h"

#include <juce_core/juce_core.h>

#include <array>

// Parameter ids and the immutable name lists that the layout, the processor, the editor and
// the factory programs share. Every list is built on first use and then only read, so any
// thread may ask for one.

// The 31 band parameter suffixes, in the column order of the processor's cache and snapshot.
// bandParamSuffixes reads like a const StringArray ("bandParamSuffixes[s]", range for), but
// the list behind it is a function-local static, so it is built on first use and no other
// file's static initialisation can see it half made.
struct BandParamSuffixList
{
    const juce::StringArray& get() const;

    operator const juce::StringArray&() const { return get(); }
    const juce::String& operator[] (int index) const { return get().getReference (index); }
    int size() const { return get().size(); }
    int indexOf (juce::StringRef suffix) const { return get().indexOf (suffix); }
    const juce::String* begin() const { return get().begin(); }
    const juce::String* end() const { return get().end(); }
};

inline constexpr BandParamSuffixList bandParamSuffixes{};

// The 33 global parameter ids in declaration order (the processor's cache order).
inline constexpr std::array<const char*, numGlobalParams> globalParameterIds{
    "out", "mix", "autoGain", "delta", "resoOn", "resoDepth", "resoSharp",
    "resoSelect", "resoLo", "resoHi", "resoAtt", "resoRel", "resoListen", "layerOn",
    "layerDb", "layerLow", "layerHigh", "layerWidth", "layerPunch", "layerSolo", "pfOn",
    "pfAmount", "pfH2", "pfH3", "pfH4", "pfH5", "pfH6", "pfLow",
    "pfHigh", "motRate", "motSmooth", "quality", "resoLift"};

// Positions in globalParameterIds, so the audio thread reads globals without a string lookup.
enum GlobalParam
{
    gOut,
    gMix,
    gAutoGain,
    gDelta,
    gResoOn,
    gResoDepth,
    gResoSharp,
    gResoSelect,
    gResoLo,
    gResoHi,
    gResoAtt,
    gResoRel,
    gResoListen,
    gLayerOn,
    gLayerDb,
    gLayerLow,
    gLayerHigh,
    gLayerWidth,
    gLayerPunch,
    gLayerSolo,
    gPfOn,
    gPfAmount,
    gPfH2,
    gPfH3,
    gPfH4,
    gPfH5,
    gPfH6,
    gPfLow,
    gPfHigh,
    gMotRate,
    gMotSmooth,
    gQuality,
    gResoLift
};

static_assert (gResoLift + 1 == numGlobalParams);

// "b" + band index + suffix, e.g. bandParameterId (0, "freq") is "b0freq".
juce::String bandParameterId (int band, const juce::String& suffix);
inline juce::String bandParamId (int band, const char* suffix)
{
    return bandParameterId (band, suffix);
}

// "mot0".."mot15", the steps of the shared motion pattern.
juce::String motionStepId (int step);

// Choice lists: the index in a list is the parameter's raw value.
const juce::StringArray& bandTypeChoices();
const juce::StringArray& slopeChoices();
const juce::StringArray& placementChoices();
const juce::StringArray& bandTargetChoices();
const juce::StringArray& characterChoices();
const juce::StringArray& followNoteChoices();
const juce::StringArray& kindChoices();
const juce::StringArray& flavourChoices();
const juce::StringArray& transientModeChoices();
const juce::StringArray& delayDivisionChoices();
const juce::StringArray& motionLengthChoices();
const juce::StringArray& qualityChoices();
