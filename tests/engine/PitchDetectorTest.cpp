#include "engine/PitchDetector.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

using Signal = std::vector<float>;

// Sum of the first `harmonics` partials of f0 at amplitudes 1/n, scaled to `amplitude`.
Signal tone (double f0, int harmonics, double fs, float amplitude, int length, int start = 0)
{
    Signal x ((size_t)length, 0.0f);
    for (int i = 0; i < length; ++i)
    {
        auto v = 0.0;
        for (int h = 1; h <= harmonics; ++h)
            v += std::sin (twoPi * f0 * h * (start + i) / fs) / h;
        x[(size_t)i] = amplitude * (float)v;
    }
    return x;
}

double cents (double measured, double expected)
{
    return 1200.0 * std::log2 (measured / expected);
}

void feed (PitchDetector& d, const Signal& x, int chunk = 512)
{
    for (size_t pos = 0; pos < x.size(); pos += (size_t)chunk)
        d.push (x.data() + pos, (int)std::min ((size_t)chunk, x.size() - pos));
}

// Input samples that make up exactly one analysis hop.
int hopInputSamples (const PitchDetector& d)
{
    return d.hopSize * d.decimation;
}
} // namespace

//==============================================================================
struct SizeCase
{
    double fs;
    int decimation, minLag, maxLag, windowSize, hopSize;
};

class PitchSizeTest : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P (PitchSizeTest, SizesFollowTheDecimatedRate)
{
    const auto& c = GetParam();
    PitchDetector d;
    d.prepare (c.fs);
    EXPECT_EQ (d.decimation, c.decimation);
    EXPECT_DOUBLE_EQ (d.decimatedRate, c.fs / c.decimation);
    EXPECT_EQ (d.minLag, c.minLag);
    EXPECT_EQ (d.maxLag, c.maxLag);
    EXPECT_EQ (d.windowSize, c.windowSize);
    EXPECT_EQ (d.hopSize, c.hopSize);
}

INSTANTIATE_TEST_SUITE_P (SampleRates, PitchSizeTest,
                          ::testing::Values (SizeCase{44100.0, 4, 11, 367, 352, 88},
                                             SizeCase{48000.0, 4, 12, 400, 384, 96},
                                             SizeCase{96000.0, 8, 12, 400, 384, 96},
                                             SizeCase{192000.0, 16, 12, 400, 384, 96}),
                          [] (const auto& testInfo)
                          { return std::to_string ((int)testInfo.param.fs) + "Hz"; });

//==============================================================================
// Steady sines and harmonic tones across the range, at the three common rates.
struct ToneCase
{
    double f0;
    int harmonics;
};

class PitchToneTest : public ::testing::TestWithParam<std::tuple<double, ToneCase>>
{
};

TEST_P (PitchToneTest, DetectsKnownPitchWithinFiveCents)
{
    const auto fs = std::get<0> (GetParam());
    const auto [f0, harmonics] = std::get<1> (GetParam());

    PitchDetector d;
    d.prepare (fs);
    feed (d, tone (f0, harmonics, fs, 0.3f, (int)(0.5 * fs)));

    EXPECT_NEAR (cents (d.pitch, f0), 0.0, 5.0);
    EXPECT_GT (d.confidence, 0.9f);
}

INSTANTIATE_TEST_SUITE_P (Tones, PitchToneTest,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 96000.0),
                                              ::testing::Values (ToneCase{32.7, 1}, ToneCase{55.0, 1},
                                                                 ToneCase{110.0, 1}, ToneCase{220.0, 1},
                                                                 ToneCase{440.0, 1}, ToneCase{659.3, 1},
                                                                 ToneCase{932.3, 1}, ToneCase{41.2, 8},
                                                                 ToneCase{98.0, 6}, ToneCase{196.0, 6},
                                                                 ToneCase{523.3, 4})),
                          [] (const auto& testInfo)
                          {
                              const auto& toneCase = std::get<1> (testInfo.param);
                              return std::to_string ((int)std::get<0> (testInfo.param)) + "Hz_f0_" + std::to_string (std::lround (toneCase.f0)) + "Hz_" + std::to_string (toneCase.harmonics) + "partials";
                          });

//==============================================================================
TEST (PitchDetector, SilenceGivesNoPitch)
{
    PitchDetector d;
    d.prepare (48000.0);
    feed (d, Signal (48000, 0.0f));
    EXPECT_EQ (d.pitch, 0.0f);
    EXPECT_EQ (d.confidence, 0.0f);
    EXPECT_EQ (d.historyCount, 0);
}

TEST (PitchDetector, NoiseGivesNoConfidentPitch)
{
    PitchDetector d;
    d.prepare (48000.0);
    juce::Random random (11);
    Signal x (48000);
    for (auto& v : x)
        v = 0.3f * (2.0f * random.nextFloat() - 1.0f);

    auto highest = 0.0f;
    for (size_t pos = 0; pos < x.size(); pos += 512)
    {
        d.push (x.data() + pos, (int)std::min<size_t> (512, x.size() - pos));
        highest = std::max (highest, d.confidence);
    }

    EXPECT_EQ (d.pitch, 0.0f);
    EXPECT_LT (highest, 0.3f); // below the band chain's own threshold
}

// Above fd / minLag a sine can only be taken for a subharmonic; below fd / maxLag for nothing.
TEST (PitchDetector, ReportsNothingOutsideItsRange)
{
    for (const auto fs : {44100.0, 48000.0})
    {
        PitchDetector d;
        d.prepare (fs);
        feed (d, tone (1500.0, 1, fs, 0.3f, (int)fs));
        if (d.pitch != 0.0f)
        {
            EXPECT_LE (d.pitch, d.decimatedRate / d.minLag);
            const auto ratio = 1500.0 / d.pitch;
            EXPECT_NEAR (cents (ratio, std::round (ratio)), 0.0, 10.0) << "not a subharmonic: " << d.pitch;
        }

        d.prepare (fs);
        feed (d, tone (20.0, 1, fs, 0.3f, (int)fs));
        EXPECT_TRUE (d.pitch == 0.0f || d.pitch >= d.decimatedRate / d.maxLag) << d.pitch;
    }
}

// Just above the top of the range the best lag is minLag itself, and the parabola through its
// neighbours would put the peak between minLag - 1 and minLag. No estimate, at any hop, may lie
// above fd / minLag (1000 Hz at 48 kHz, about 1002 Hz at 44.1 kHz).
TEST (PitchDetector, ATonePastTheTopIsNeverReportedAboveIt)
{
    for (const auto fs : {48000.0, 44100.0})
    {
        PitchDetector d;
        d.prepare (fs);
        const auto top = (float)(d.decimatedRate / d.minLag);
        const auto x = tone (1050.0, 1, fs, 0.3f, (int)fs);
        auto highest = 0.0f;

        for (size_t pos = 0; pos < x.size(); pos += 512)
        {
            d.push (x.data() + pos, (int)std::min<size_t> (512, x.size() - pos));
            highest = std::max (highest, d.pitch);
        }

        EXPECT_GT (highest, 0.0f) << fs << ": the tone is so close to the top that it is tracked";
        EXPECT_LE (highest, top) << fs;
    }
}

// Below the level gate the pitch is held and the confidence falls by 0.8 per hop.
TEST (PitchDetector, QuietInputHoldsPitchAndDecaysConfidence)
{
    PitchDetector d;
    d.prepare (48000.0);
    feed (d, tone (220.0, 1, 48000.0, 0.3f, 24000));
    ASSERT_NEAR (cents (d.pitch, 220.0), 0.0, 5.0);

    // A tone well under the gate, fed one hop at a time; the first hops still see the note.
    const auto hop = hopInputSamples (d);
    const auto quiet = tone (220.0, 1, 48000.0, 0.001f, hop * 20, 24000);

    for (int k = 0; k < 20; ++k)
    {
        const auto before = d.confidence;
        const auto heldPitch = d.pitch;
        const auto count = d.historyCount;
        d.push (quiet.data() + k * hop, hop);

        if (k >= 6)
        {
            EXPECT_EQ (d.historyCount, count);
            EXPECT_FLOAT_EQ (d.confidence, 0.8f * before) << "hop " << k;
            EXPECT_EQ (d.pitch, heldPitch);
        }
    }
    EXPECT_NEAR (cents (d.pitch, 220.0), 0.0, 30.0);
    EXPECT_GT (d.confidence, 0.0f);
}

// The first estimate after a reset is the pitch at once, the second gives the larger of two,
// from the third on the median.
TEST (PitchDetector, MedianBuildsUpAfterReset)
{
    PitchDetector d;
    d.prepare (48000.0);
    const auto hop = hopInputSamples (d);
    const auto x = tone (220.0, 1, 48000.0, 0.3f, hop * 40);

    for (int k = 0; k < 40 && d.historyCount < 3; ++k)
    {
        const auto count = d.historyCount;
        d.push (x.data() + k * hop, hop);
        if (d.historyCount == count)
            continue;

        if (d.historyCount == 1)
            EXPECT_EQ (d.pitch, d.history[0]);
        else if (d.historyCount == 2)
            EXPECT_EQ (d.pitch, std::max (d.history[0], d.history[1]));
        else
            EXPECT_EQ (d.pitch, std::max (std::min (d.history[0], d.history[1]),
                                          std::min (std::max (d.history[0], d.history[1]), d.history[2])));
    }
    EXPECT_EQ (d.historyCount, 3);
}

// After a note change the median follows once three of the last five estimates belong to the
// new note, whichever history slot the change starts in.
TEST (PitchDetector, MedianFollowsANoteChangeAfterThreeEstimates)
{
    const auto fs = 48000.0;
    std::set<int> slotsSeen;

    for (int extraHops = 0; extraHops < 5; ++extraHops)
    {
        PitchDetector d;
        d.prepare (fs);
        const auto hop = hopInputSamples (d);

        feed (d, tone (220.0, 1, fs, 0.3f, hop * (40 + extraHops)), hop);
        feed (d, Signal ((size_t)(hop * 15), 0.0f), hop);
        // The frames that see the note end are a little off; a semitone is 100 cents.
        ASSERT_NEAR (cents (d.pitch, 220.0), 0.0, 30.0);

        slotsSeen.insert (d.historyCount % 5);
        const auto newNote = tone (330.0, 1, fs, 0.3f, hop * 20);
        auto estimates = 0;

        for (int k = 0; k < 20; ++k)
        {
            const auto count = d.historyCount;
            d.push (newNote.data() + k * hop, hop);
            if (d.historyCount == count)
                continue;

            ++estimates;
            const auto expected = estimates < 3 ? 220.0 : 330.0;
            EXPECT_NEAR (cents (d.pitch, expected), 0.0, 30.0)
                << "extra hops " << extraHops << ", estimate " << estimates << ": " << d.pitch;
        }
        EXPECT_GE (estimates, 5);
    }

    EXPECT_EQ (slotsSeen.size(), 5u);
}

TEST (PitchDetector, ResetForgetsThePitch)
{
    PitchDetector d;
    d.prepare (48000.0);
    feed (d, tone (220.0, 1, 48000.0, 0.3f, 24000));
    ASSERT_GT (d.pitch, 0.0f);

    d.reset();
    EXPECT_EQ (d.pitch, 0.0f);
    EXPECT_EQ (d.confidence, 0.0f);
    EXPECT_EQ (d.historyCount, 0);

    // A new note is reported from its first estimate, untouched by the old history values.
    feed (d, tone (440.0, 1, 48000.0, 0.3f, 24000));
    EXPECT_NEAR (cents (d.pitch, 440.0), 0.0, 5.0);
}
