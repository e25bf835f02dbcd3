#include "processor/ReferenceSpectrum.h"

#include <algorithm>
#include <cmath>

float saneSpectrumLevel (float db) noexcept
{
    return std::isnan (db) ? 0.0f : std::clamp (db, lowestSpectrumDb, highestSpectrumDb);
}

juce::String formatSpectrum (const std::array<float, numReferencePoints>& values)
{
    juce::StringArray parts;
    parts.ensureStorageAllocated (numReferencePoints);

    for (const auto v : values)
        parts.add (juce::String (saneSpectrumLevel (v), 2));

    return parts.joinIntoString (" ");
}

bool parseSpectrum (const juce::String& text, std::array<float, numReferencePoints>& values)
{
    juce::StringArray tokens;
    tokens.addTokens (text, " ", "");

    for (int i = tokens.size(); --i >= 0;)
        if (tokens[i].trim().isEmpty())
            tokens.remove (i);

    if (tokens.size() != numReferencePoints)
        return false;

    for (int i = 0; i < numReferencePoints; ++i)
    {
        // A "nan" or "inf" token, or a level near the float limits, would poison every level
        // computed from the reference.
        values[(size_t)i] = saneSpectrumLevel (tokens[i].getFloatValue());
    }

    return true;
}
