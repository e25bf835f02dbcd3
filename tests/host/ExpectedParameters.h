#pragma once

#include <juce_core/juce_core.h>

#include <array>

// What a host must see, written out independently of the plug-in's own layout code so that a
// change there which renames or reorders parameters (and so breaks saved automation) shows.
namespace expected
{
inline constexpr int numBands = 24;
inline constexpr int numGlobals = 33;
inline constexpr int numMotionSteps = 16;

inline const std::array<const char*, 31> bandLabels{
    "On", "Type", "Freq", "Gain", "Q", "Slope", "Stereo", "Target", "Dynamic Range", "Threshold",
    "Attack", "Release", "External Sidechain", "Harmonics", "Character", "Motion", "Follow Note",
    "Kind", "Harmonic Flavour", "Sustain", "Bypass", "Transient Mode", "Transient Attack Time",
    "Transient Decay", "Width Haas Delay", "Delay Time", "Delay Feedback", "Delay Ping-Pong",
    "Reverb Size", "Reverb Damping", "Reverb Pre-Delay"};

inline const std::array<const char*, numGlobals> globalNames{
    "Output", "Mix", "Auto Gain", "Delta", "Resonance On", "Resonance Depth", "Resonance Sharpness",
    "Resonance Selectivity", "Resonance Focus Low", "Resonance Focus High", "Resonance Attack",
    "Resonance Release", "Resonance Listen", "Harmonic Layer On", "Harmonic Layer Level",
    "Harmonic Layer Low Cut", "Harmonic Layer High Cut", "Harmonic Layer Width", "Harmonic Layer Punch",
    "Harmonic Layer Solo", "Pitch Follow On", "Pitch Follow Amount", "Pitch Follow H2", "Pitch Follow H3",
    "Pitch Follow H4", "Pitch Follow H5", "Pitch Follow H6", "Pitch Follow Lowest", "Pitch Follow Highest",
    "Motion Length", "Motion Smooth", "Harmonics Oversampling", "Resonance Lift"};

inline constexpr int numParameters = numBands * (int)bandLabels.size() + numGlobals + numMotionSteps;

// Parameter names in the order the host sees them.
inline juce::StringArray parameterNames()
{
    juce::StringArray names;

    for (int b = 0; b < numBands; ++b)
        for (const auto* label : bandLabels)
            names.add ("Band " + juce::String (b + 1) + " " + label);

    for (const auto* name : globalNames)
        names.add (name);

    for (int k = 0; k < numMotionSteps; ++k)
        names.add ("Motion Step " + juce::String (k + 1));

    return names;
}
} // namespace expected
