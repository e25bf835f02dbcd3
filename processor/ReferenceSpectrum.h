#pragma once

#include "engine/EngineConstants.h"

#include <juce_core/juce_core.h>

#include <array>

// The levels a spectrum on the match grid may hold, in dB. The analysis never goes below its
// floor of -140 dB, and a finite float power never exceeds 10 log10 (FLT_MAX), about 385 dB, so
// these bounds never reshape a spectrum analysed from finite audio. Within them every sum,
// difference and power the match computes from a spectrum stays finite, whatever a damaged
// file or state puts there.
inline constexpr float lowestSpectrumDb = -200.0f;
inline constexpr float highestSpectrumDb = 400.0f;

// A level clamped to those bounds; NaN and the infinities, which have no place on the scale,
// read as 0 dB, as a text that is not a number does.
float saneSpectrumLevel (double db) noexcept;

// The text form of a 256-point log spectrum: each value with two decimals, joined by single
// spaces. The host state, user presets and the shared capture all carry it.
juce::String formatSpectrum (const std::array<float, numReferencePoints>& values);

// Accepts exactly 256 numbers separated by spaces (runs of spaces are fine); anything that is
// not a finite number reads 0 and a level beyond the bounds above is clamped to them. Writes
// the values and returns true only then; on any other count the values are left untouched.
bool parseSpectrum (const juce::String& text, std::array<float, numReferencePoints>& values);
