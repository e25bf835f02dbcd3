#pragma once

#include "engine/EngineConstants.h"

#include <juce_core/juce_core.h>

#include <array>

// The text form of a 256-point log spectrum: each value with two decimals, joined by single
// spaces. The host state, user presets and the shared capture all carry it.
juce::String formatSpectrum (const std::array<float, numReferencePoints>& values);

// Accepts exactly 256 numbers separated by spaces (runs of spaces are fine); anything that is
// not a finite number reads 0. Writes the values and returns true only then; on any other
// count the values are left untouched.
bool parseSpectrum (const juce::String& text, std::array<float, numReferencePoints>& values);
