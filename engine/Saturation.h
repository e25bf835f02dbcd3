#pragma once

#include "engine/EngineConstants.h"
#include "engine/FilterDesign.h"

#include <algorithm>
#include <cmath>

// The six saturation characters of Saturation bands and of EQ bands that carry harmonics.
enum SaturationCharacter
{
    characterTube = 0,
    characterTape = 1,
    characterAnalog = 2,
    characterDigital = 3,
    characterEven = 4,
    characterOdd = 5
};

using FundamentalGainTable = float[numCharacters][fundamentalGainPoints];

// The exact tanh (0.35), so the Tube curve sits a hair off zero at rest (fastTanh is not exact
// there). Initialised with the program rather than on first use, so the shaping loops that read it
// carry no guard.
inline const float tubeRestOffset = (float)std::tanh (0.35);

/** One character's curve, chosen at compile time so that the shaping loops carry no switch. */
template <int character>
inline float saturateAs (float x) noexcept
{
    if constexpr (character == characterTube)
    {
        return fastTanh (x + 0.35f) - tubeRestOffset;
    }
    else if constexpr (character == characterTape)
    {
        return fastTanh (0.9f * x + 0.04f * x * x / (1.0f + std::abs (x)));
    }
    else if constexpr (character == characterAnalog)
    {
        const auto t = fastTanh (x);
        return t + 0.12f * t * t;
    }
    else if constexpr (character == characterDigital)
    {
        return std::clamp (x, -1.0f, 1.0f);
    }
    else if constexpr (character == characterEven)
    {
        return x + 0.7f * (std::sqrt (x * x + 1.0f) - 1.0f);
    }
    else if constexpr (character == characterOdd)
    {
        return x / (1.0f + std::abs (x));
    }
    else
    {
        return x;
    }
}

/** The transfer curve of a character (0..5); any other character passes x unchanged. */
inline float saturate (int character, float x) noexcept
{
    switch (character)
    {
        case characterTube:
            return saturateAs<characterTube> (x);
        case characterTape:
            return saturateAs<characterTape> (x);
        case characterAnalog:
            return saturateAs<characterAnalog> (x);
        case characterDigital:
            return saturateAs<characterDigital> (x);
        case characterEven:
            return saturateAs<characterEven> (x);
        case characterOdd:
            return saturateAs<characterOdd> (x);
        default:
            return x;
    }
}

/** Fills each character's row with the fundamental amplitude it makes of a sine of amplitude
    max (6 j / 63, 0.001), j = 0..63: the first Fourier sine coefficient over 1024 points. */
void fillFundamentalGainTable (FundamentalGainTable& table) noexcept;

/** The fundamental a character makes of a sine of the given drive (0..6), interpolated from
    the table; never below 0.000001, so its reciprocal stays finite. */
inline float fundamentalGain (const FundamentalGainTable& table, int character, float drive) noexcept
{
    const auto& row = table[std::clamp (character, 0, numCharacters - 1)];
    const auto last = (float)(fundamentalGainPoints - 1);
    // Written so that a NaN drive reads as 0: cast to an index, it would land far outside the row.
    const auto scaled = drive / 6.0f * last;
    const auto x = scaled > 0.0f ? std::min (scaled, last) : 0.0f;
    const auto i = std::min ((int)x, fundamentalGainPoints - 2);
    return std::max (row[i] + (row[i + 1] - row[i]) * (x - (float)i), 0.000001f);
}
