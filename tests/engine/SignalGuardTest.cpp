#include "engine/SignalGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
struct SampleCase
{
    const char* name;
    float value;
    bool sound;
};

const SampleCase sampleCases[] = {
    {"zero", 0.0f, true},
    {"negative zero", -0.0f, true},
    {"full scale", 1.0f, true},
    {"smallest subnormal", std::numeric_limits<float>::denorm_min(), true},
    {"the bound", maxSoundMagnitude, true},
    {"minus the bound", -maxSoundMagnitude, true},
    {"just above the bound", std::nextafter (maxSoundMagnitude, std::numeric_limits<float>::max()), false},
    {"just below minus the bound", -std::nextafter (maxSoundMagnitude, std::numeric_limits<float>::max()), false},
    {"3e38", 3.0e38f, false},
    {"-3e38", -3.0e38f, false},
    {"largest float", std::numeric_limits<float>::max(), false},
    {"infinity", std::numeric_limits<float>::infinity(), false},
    {"minus infinity", -std::numeric_limits<float>::infinity(), false},
    {"quiet NaN", std::numeric_limits<float>::quiet_NaN(), false},
    {"negative NaN", -std::numeric_limits<float>::quiet_NaN(), false},
};
} // namespace

// Each value at every position of a block of audio: it alone decides whether the block is sound,
// and silencing replaces it (and nothing else) exactly when it is not.
TEST (SignalGuard, TellsAndSilencesExactlyTheUnsoundSamples)
{
    constexpr int length = 37; // not a multiple of any vector width

    for (const auto& c : sampleCases)
    {
        for (const auto position : {0, 17, length - 1})
        {
            SCOPED_TRACE (std::string (c.name) + " at " + std::to_string (position));

            std::vector<float> block (length);
            for (int i = 0; i < length; ++i)
                block[(size_t)i] = 0.5f * std::sin (0.3f * (float)i);

            const auto original = block;
            block[(size_t)position] = c.value;

            EXPECT_EQ (allSound (block.data(), length), c.sound);
            EXPECT_EQ (silenceUnsound (block.data(), length), !c.sound);

            for (int i = 0; i < length; ++i)
            {
                if (i != position)
                    EXPECT_EQ (block[(size_t)i], original[(size_t)i]);
            }

            if (c.sound)
                EXPECT_EQ (std::memcmp (&block[(size_t)position], &c.value, sizeof (float)), 0);
            else
                EXPECT_EQ (block[(size_t)position], 0.0f);
        }
    }
}

// A window of a ring that runs over its end: the samples inside it are mended on both sides of
// the wrap, and those outside it are left as they are, however unsound.
TEST (SignalGuard, MendsAWindowOfARingAcrossItsEnd)
{
    constexpr int length = 10;
    const auto bad = std::numeric_limits<float>::infinity();
    std::vector<float> ring (length, bad);

    EXPECT_TRUE (silenceUnsoundInRing (ring.data(), length, 8, 4)); // 8, 9, 0, 1
    const std::vector<float> expected{0.0f, 0.0f, bad, bad, bad, bad, bad, bad, 0.0f, 0.0f};
    EXPECT_EQ (ring, expected);

    EXPECT_FALSE (silenceUnsoundInRing (ring.data(), length, 8, 4));
    EXPECT_FALSE (silenceUnsoundInRing (ring.data(), length, 3, 0));
    EXPECT_EQ (ring, expected);
}
