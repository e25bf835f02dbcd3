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
