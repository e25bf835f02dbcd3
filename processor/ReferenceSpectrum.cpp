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
    // One pass that gives up at the 257th number: a stored text may be megabytes of separators,
    // which must cost no more than reading them once.
    std::array<double, numReferencePoints> read;
    size_t count = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        if (*p == ' ')
        {
            ++p;
            continue;
        }

        const auto start = p;

        while (!p.isEmpty() && *p != ' ')
            ++p;

        const juce::String token (start, p);

        if (token.trim().isEmpty())
            continue;

        if (count == read.size())
            return false;

        read[count++] = token.getDoubleValue();
    }

    if (count != read.size())
        return false;

    for (int i = 0; i < numReferencePoints; ++i)
    {
        // A "nan" or "inf" token, or a level near the float limits, would poison every level
        // computed from the reference. Read in double, so a level just beyond the float range
        // is clamped, not infinite.
        values[(size_t)i] = saneSpectrumLevel (read[(size_t)i]);
    }

    return true;
}
