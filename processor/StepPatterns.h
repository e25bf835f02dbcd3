#pragma once

#include "engine/EngineConstants.h"

#include <juce_core/juce_core.h>

#include <array>

// The state tree property that holds a band's own step pattern as text.
juce::Identifier stepsPropertyId (int band);

// One step with exactly three decimals, rounded half away from zero (0.0625 gives "0.063").
juce::String formatStepValue (float value);

// The 16 steps joined by "," with no spaces.
juce::String formatStepsText (const std::array<float, numSteps>& steps);

// Reads the text of a band's pattern: exactly 16 comma-separated tokens (empty tokens count)
// give their numbers clamped to 0..1, anything that is not a number giving 0, and return true.
// Any other count sets every step to 1 and returns false.
bool parseStepsText (const juce::String& text, std::array<float, numSteps>& steps);

// A step value as stored: clamped to 0..1, and 0 for NaN.
float clampStep (float value) noexcept;

// One band's own pattern as the processor holds it: the steps the audio thread reads, whether
// the band uses them, and the state tree's text (void while the tree has none). An edit of the
// pattern is undone by restoring all three together.
struct BandPattern
{
    bool own = false;
    std::array<float, numSteps> steps{};
    juce::var text;

    bool operator== (const BandPattern& other) const
    {
        return own == other.own && steps == other.steps && text.isVoid() == other.text.isVoid() && text == other.text;
    }
};
