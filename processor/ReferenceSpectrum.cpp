#include "processor/ReferenceSpectrum.h"

#include <cmath>

juce::String formatSpectrum (const std::array<float, numReferencePoints>& values)
{
    juce::StringArray parts;
    parts.ensureStorageAllocated (numReferencePoints);

    for (const auto v : values)
        parts.add (juce::String (v, 2));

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
        // A "nan" or "inf" token would poison every level computed from the reference.
        const auto v = tokens[i].getFloatValue();
        values[(size_t)i] = std::isfinite (v) ? v : 0.0f;
    }

    return true;
}
