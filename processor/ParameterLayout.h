#pragma once

#include "processor/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// Where each band sits on a fresh layout, in Hz.
inline constexpr std::array<float, numBands> bandDefaultFrequencies{
    50.0f, 100.0f, 200.0f, 400.0f, 800.0f, 1600.0f, 3200.0f, 6400.0f,
    10000.0f, 14000.0f, 30.0f, 18000.0f, 70.0f, 140.0f, 280.0f, 560.0f,
    1100.0f, 2200.0f, 4500.0f, 9000.0f, 12000.0f, 16000.0f, 40.0f, 600.0f};

// A range that is logarithmic from start to end: normalised p is start * (end / start)^p.
// No interval and no snapping: plain values are only clamped to the ends.
juce::NormalisableRange<float> logRange (float min, float max);

using ValueToText = std::function<juce::String (float, int)>;
using TextToValue = std::function<float (const juce::String&)>;

// Float parameter attributes carrying only the display and parsing functions.
juce::AudioParameterFloatAttributes textAttributes (ValueToText toText, TextToValue fromText);

// Value-to-text functions: each takes a plain value and ignores the length limit that JUCE passes.
juce::String hzText (float value, int maxLength = 0);
juce::String dbText (float value, int maxLength = 0);
juce::String percentText (float value, int maxLength = 0);
juce::String msText (float value, int maxLength = 0);
juce::String twoDecimalsText (float value, int maxLength = 0);

// Their inverses, for values a host user types in. Each reads the texts above, the same
// number without its unit, or a plain number in the displayed unit ("50" for 50 %);
// "k" scales hertz ("1.5k", "1.5 kHz") and "s" scales milliseconds ("0.2 s").
// A text without a number reads as 0, which the parameter then clamps to its range.
float hzFromText (const juce::String& text);
float dbFromText (const juce::String& text);
float percentFromText (const juce::String& text);
float msFromText (const juce::String& text);
float twoDecimalsFromText (const juce::String& text);

// All 793 parameters in the order the host sees them: band 0's 31 in suffix order up to
// band 23's, then the 33 globals in globalParameterIds order, then "mot0".."mot15".
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
