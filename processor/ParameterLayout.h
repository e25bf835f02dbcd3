#pragma once

#include "engine/EngineConstants.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The 31 band parameter suffixes, in the column order of the processor's cache and snapshot.
extern const juce::StringArray bandParamSuffixes;

// The 33 global parameter ids in declaration order.
extern const std::array<const char*, numGlobalParams> globalParameterIds;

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

juce::String bandParameterId (int band, const juce::String& suffix);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
