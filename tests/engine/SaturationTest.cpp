#include "engine/Saturation.h"
#include "engine/BandEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double pi = 3.14159265358979323846;

struct CurvePoint
{
    int character;
    float x;
    float expected;
};

// Values worked out from the characters' formulas in double precision, apart from this code.
constexpr CurvePoint curvePoints[]{
    {characterTube, 0.5f, 0.354693925f},
    {characterTube, -2.0f, -1.26523317f},
    {characterTape, 0.5f, 0.427363563f},
    {characterTape, -2.0f, -0.940994974f},
    {characterAnalog, 0.5f, 0.487743429f},
    {characterAnalog, -2.0f, -0.852505688f},
    {characterDigital, 0.5f, 0.5f},
    {characterDigital, -2.0f, -1.0f},
    {characterEven, 0.5f, 0.582623792f},
    {characterEven, -2.0f, -1.13475242f},
    {characterOdd, 0.5f, 0.333333333f},
    {characterOdd, -2.0f, -0.666666667f},
    {6, -2.0f, -2.0f},
    {-1, 0.75f, 0.75f},
};

// The fundamental of a shaped sine, measured over many more points than the table uses.
double measuredFundamental (int character, double amplitude)
{
    constexpr int points = 16384;
    auto sum = 0.0;

    for (int k = 0; k < points; ++k)
    {
        const auto s = std::sin (2.0 * pi * k / points);
        sum += (double)saturate (character, (float)(amplitude * s)) * s;
    }

    return 2.0 * sum / points;
}

// A hard clip at 1 keeps this much of a sine of amplitude a.
double clippedFundamental (double a)
{
    if (a <= 1.0)
        return a;

    const auto theta = std::asin (1.0 / a);
    return 2.0 / pi * (a * theta + std::cos (theta));
}
} // namespace

TEST (Saturation, CharactersFollowTheirCurves)
{
    for (const auto& point : curvePoints)
        EXPECT_NEAR (saturate (point.character, point.x), point.expected, 2.0e-6f)
            << "character " << point.character << " at " << point.x;
}

TEST (Saturation, EvenAndOddCharactersKeepTheirParity)
{
    // Even adds only an even part to x; Odd is an odd function.
    for (const auto x : {0.1f, 0.7f, 1.3f, 4.0f})
    {
        EXPECT_NEAR (saturate (characterEven, x) - x, saturate (characterEven, -x) + x, 1.0e-6f) << x;
        EXPECT_FLOAT_EQ (saturate (characterOdd, -x), -saturate (characterOdd, x)) << x;
    }
}

TEST (Saturation, FundamentalTableMatchesADirectMeasurement)
{
    const auto engine = std::make_unique<BandEngine>();
    const auto& table = engine->fundamentalGainTable;

    for (int c = 0; c < numCharacters; ++c)
    {
        for (const auto j : {0, 1, 7, 10, 11, 31, 62, 63})
        {
            const auto amplitude = std::max (6.0 * j / 63.0, 0.001);
            const auto measured = measuredFundamental (c, amplitude);
            EXPECT_NEAR (table[c][j], measured, 2.0e-5 * std::max (1.0, std::abs (measured)))
                << "character " << c << " drive index " << j;
        }
    }
}

TEST (Saturation, FundamentalTableMatchesClosedForms)
{
    const auto engine = std::make_unique<BandEngine>();
    const auto& table = engine->fundamentalGainTable;

    for (int j = 0; j < fundamentalGainPoints; ++j)
    {
        const auto amplitude = std::max (6.0 * j / 63.0, 0.001);
        // The even part of the Even character makes no fundamental.
        EXPECT_NEAR (table[characterEven][j], amplitude, 1.0e-5 * amplitude) << j;
        EXPECT_NEAR (table[characterDigital][j], clippedFundamental (amplitude), 2.0e-4) << j;
    }
}

TEST (Saturation, FundamentalGainInterpolatesAndHoldsItsInputs)
{
    const auto engine = std::make_unique<BandEngine>();
    const auto& table = engine->fundamentalGainTable;
    const auto step = 6.0f / 63.0f;

    EXPECT_FLOAT_EQ (fundamentalGain (table, characterTape, 10.0f * step), table[characterTape][10]);
    EXPECT_NEAR (fundamentalGain (table, characterTape, 10.5f * step),
                 0.5f * (table[characterTape][10] + table[characterTape][11]), 1.0e-5f);

    // Characters are held in 0..5 and drives in 0..6.
    EXPECT_FLOAT_EQ (fundamentalGain (table, -3, 2.0f), fundamentalGain (table, characterTube, 2.0f));
    EXPECT_FLOAT_EQ (fundamentalGain (table, 9, 2.0f), fundamentalGain (table, characterOdd, 2.0f));
    EXPECT_FLOAT_EQ (fundamentalGain (table, characterAnalog, 60.0f), table[characterAnalog][63]);
    EXPECT_FLOAT_EQ (fundamentalGain (table, characterAnalog, -1.0f), table[characterAnalog][0]);

    // Never so small that its reciprocal blows up.
    FundamentalGainTable silent{};
    EXPECT_FLOAT_EQ (fundamentalGain (silent, characterOdd, 3.0f), 0.000001f);
}
