#pragma once

#include "engine/EngineConstants.h"

#include <juce_core/juce_core.h>

#include <array>

// Parameter ids and the immutable name lists that the layout, the processor, the editor and
// the factory programs share. Every list is built on first use and then only read, so any
// thread may ask for one.

// The 31 band parameter suffixes, in the column order of the processor's cache and snapshot.
const juce::StringArray& bandParamSuffixes();

// The 33 global parameter ids in declaration order (the processor's cache order).
inline constexpr std::array<const char*, numGlobalParams> globalParameterIds {
    "out",        "mix",        "autoGain",  "delta",    "resoOn",     "resoDepth", "resoSharp",
    "resoSelect", "resoLo",     "resoHi",    "resoAtt",  "resoRel",    "resoListen", "layerOn",
    "layerDb",    "layerLow",   "layerHigh", "layerWidth", "layerPunch", "layerSolo", "pfOn",
    "pfAmount",   "pfH2",       "pfH3",      "pfH4",     "pfH5",       "pfH6",      "pfLow",
    "pfHigh",     "motRate",    "motSmooth", "quality",  "resoLift"
};

// "b" + band index + suffix, e.g. bandParameterId (0, "freq") is "b0freq".
juce::String bandParameterId (int band, const juce::String& suffix);
inline juce::String bandParamId (int band, const char* suffix) { return bandParameterId (band, suffix); }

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
