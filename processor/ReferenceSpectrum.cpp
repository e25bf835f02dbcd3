#include "processor/ReferenceSpectrum.h"

#include <algorithm>
#include <cmath>

float saneSpectrumLevel (double db) noexcept
{
    return std::isfinite (db) ? (float)std::clamp (db, (double)lowestSpectrumDb, (double)highestSpectrumDb) : 0.0f;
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
        // Read in double, so a level just beyond the float range is clamped, not infinite.
        values[(size_t)i] = saneSpectrumLevel (tokens[i].getDoubleValue());
    }

    return true;
}
