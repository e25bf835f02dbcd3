/*
 * Checks the filter design maths against closed-form answers and against the real sample-by-sample
 * filters. Most response tests follow one path: a design is built, a sine runs through the
 * matching runner, and the gain read from the output is compared with the magnitude predicted from
 * the same coefficients. The prediction is itself tied down by Butterworth formulas and known
 * shelf, bell and notch levels, so the two cannot drift together unnoticed. Filter state lives in
 * the test objects and carries over from sample to sample, so each measurement starts with fresh
 * state. Later tests cover the bell bank, harmonic weights, the band gain law and the scalar
 * helpers.
 */
#include "engine/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

/** A band filter with its own state, run through the real cascade tick. */
struct Cascade
{
    explicit Cascade (const FilterDesign& d)
        : design (d)
    {
    }

    float tick (int channel, float x)
    {
        // The runner is rebuilt on every tick and refers to the members here, so the filter memory
        // survives between calls and a copied Cascade never points into the one it was copied
        // from.
        const FilterRunner runner{design, design.sections, state, onePoleState, design.onePoleG, design.outputGain};
        return runner.tick (channel, x);
    }

    FilterDesign design;
    CascadeState state{};
    OnePoleState onePoleState{};
};

/** Complex response of `process` to a unit sine, measured by projecting input and output
    onto the test tone over a whole number of cycles after the filter has settled. */
std::complex<double> measureResponse (const std::function<float (float)>& process, double frequency, double sampleRate)
{
    // Half a second is discarded so that the start-up transient has died away before anything is
    // summed. A narrower or lower filter than those tested here rings longer and may need more.
    const auto settle = (int)(sampleRate * 0.5);
    const auto window = (int)sampleRate; // integer frequencies give whole cycles
    std::complex<double> in, out;

    for (int n = 0; n < settle + window; ++n)
    {
        // Phase comes from the absolute sample index rather than a running sum, so rounding does
        // not build up over the 72000 samples of a 48 kHz run.
        const auto phase = twoPi * frequency * n / sampleRate;
        const auto x = (float)std::sin (phase);
        const auto y = (double)process (x);

        // The filter has already been ticked for this sample; during settling its output is
        // dropped, but its state still advances.
        if (n >= settle)
        {
            // Over whole cycles a sine projected on sin + i cos sums to N/2, and an output A
            // sin(phase + theta) sums to N/2 times A(cos theta + i sin theta). The quotient is
            // therefore gain and phase shift in one complex number, with N/2 cancelled.
            const std::complex<double> tone{std::sin (phase), std::cos (phase)};
            in += (double)x * tone;
            out += y * tone;
        }
    }

    return out / in;
}

double measureGainDb (const std::function<float (float)>& process, double frequency, double sampleRate)
{
    // Complete silence gives minus infinity here, which still satisfies an upper bound but would
    // fail a near comparison.
    return 20.0 * std::log10 (std::abs (measureResponse (process, frequency, sampleRate)));
}

double butterworthDb (int order, double ratio)
{
    return -10.0 * std::log10 (1.0 + std::pow (ratio, 2.0 * order));
}

double warpedRatio (double f, double fc, double fs)
{
    return std::tan (pi * f / fs) / std::tan (pi * fc / fs);
}

//==============================================================================
struct ResponseCase
{
    int type;
    float frequency;
    float gainDb;
    float q;
    // An index into the slope table, not a steepness in dB per octave. Types other than the two
    // cuts pass 0.
    int slope;
    double sampleRate;
    // Frequency in Hz at which the gain is read. It must be a whole number, or the one-second
    // window would hold a partial cycle and the projection would leak.
    double probe;
};

// Builds the test name, which must be unique within the suite, so every field that varies is part
// of it. Q is written in hundredths: 0.7071 becomes q71.
std::string describe (const ResponseCase& c)
{
    // Indexed directly by the type without a range check, so the order must follow the numeric
    // values of the filter type constants.
    static const char* const names[] = {"Bell", "LowShelf", "HighShelf", "LowCut", "HighCut", "Notch", "BandPass", "Tilt"};
    auto text = std::string (names[c.type]) + "_" + std::to_string ((int)c.frequency) + "Hz_slope" + std::to_string (c.slope) + "_q" + std::to_string ((int)std::lround (c.q * 100)) + "_gain" + std::to_string ((int)std::lround (c.gainDb)) + "_fs" + std::to_string ((int)c.sampleRate) + "_at" + std::to_string ((int)c.probe);

    // GoogleTest accepts only letters, digits and underscores in parameter names, so a gain of -9
    // is written as m9.
    for (auto& ch : text)
        if (ch == '-')
            ch = 'm';

    return text;
}

// GoogleTest finds this by argument-dependent lookup and prints the readable name in place of the
// raw bytes of the struct.
void PrintTo (const ResponseCase& c, std::ostream* os)
{
    *os << describe (c);
}

std::vector<ResponseCase> responseCases()
{
    std::vector<ResponseCase> cases;
    // Expands one filter setting into a separate case per probe, so a failure names the exact
    // frequency that is off.
    const auto add = [&cases] (int type, float f, float gain, float q, int slope, double fs, std::initializer_list<double> probes)
    {
        for (const auto p : probes)
            cases.push_back ({type, f, gain, q, slope, fs, p});
    };

    add (filterBell, 1000.0f, 12.0f, 1.0f, 0, 48000.0, {100, 700, 1000, 1500, 8000});
    add (filterBell, 8000.0f, -9.0f, 4.0f, 0, 48000.0, {2000, 7000, 8000, 9000, 20000});
    add (filterBell, 60.0f, 6.0f, 0.5f, 0, 44100.0, {20, 60, 200, 1000});
    add (filterLowShelf, 200.0f, 6.0f, 0.7071f, 0, 48000.0, {30, 150, 200, 300, 5000});
    add (filterLowShelf, 500.0f, -12.0f, 2.0f, 0, 96000.0, {50, 400, 600, 10000});
    add (filterHighShelf, 5000.0f, -8.0f, 1.2f, 0, 48000.0, {500, 4000, 5000, 7000, 20000});
    add (filterTilt, 1000.0f, 6.0f, 0.7071f, 0, 48000.0, {40, 800, 1000, 1200, 16000});
    add (filterNotch, 1000.0f, 0.0f, 2.0f, 0, 48000.0, {300, 800, 990, 1100, 4000});
    add (filterBandPass, 1000.0f, 0.0f, 1.5f, 0, 48000.0, {200, 700, 1000, 1400, 6000});
    add (filterBandPass, 15000.0f, 0.0f, 0.5f, 0, 48000.0, {3000, 15000, 22000});

    // Every slope is probed on both sides of its cutoff as well as on it, which exercises designs
    // with a one-pole, with sections, and with both.
    for (int slope = 0; slope < numFilterSlopes; ++slope)
    {
        add (filterLowCut, 500.0f, 0.0f, 0.7071f, slope, 48000.0, {250, 400, 500, 700, 4000});
        add (filterHighCut, 2000.0f, 0.0f, 0.7071f, slope, 48000.0, {300, 1500, 2000, 3000});
    }

    // Cuts away from the neutral Q, where the last section is damped or resonant. The 18 kHz one
    // also sits close to the 22.05 kHz Nyquist limit, where the frequency warping is strong.
    add (filterLowCut, 120.0f, 0.0f, 3.0f, 3, 48000.0, {60, 110, 120, 140, 1000});
    add (filterHighCut, 18000.0f, 0.0f, 0.3f, 5, 44100.0, {1000, 10000, 18000, 21000});
    add (filterHighCut, 300.0f, 0.0f, 8.0f, 4, 48000.0, {100, 290, 300, 310, 600});
    return cases;
}

class CascadeResponse : public ::testing::TestWithParam<ResponseCase>
{
};

TEST_P (CascadeResponse, MeasuredGainMatchesPredictedMagnitude)
{
    const auto c = GetParam();
    const auto design = designFilter (c.type, c.frequency, c.gainDb, c.q, c.slope, c.sampleRate);
    const auto expected = (double)filterMagnitudeDb (design, (float)c.probe, c.sampleRate);

    // One cascade per channel, each starting from cleared state, so the second measurement is not
    // coloured by the tail of the first.
    Cascade left (design), right (design);
    const auto measuredLeft = measureGainDb ([&] (float x)
                                             { return left.tick (0, x); },
                                             c.probe, c.sampleRate);
    const auto measuredRight = measureGainDb ([&] (float x)
                                              { return right.tick (1, x); },
                                              c.probe, c.sampleRate);

    // The tolerance widens as the output gets quieter, because float rounding noise becomes a
    // larger share of it. A prediction of -60 dB allows 0.5 dB either way; one of -120 dB only
    // requires the reading to be below -80 dB.
    if (expected > -40.0)
        EXPECT_NEAR (measuredLeft, expected, 0.01);
    else if (expected > -90.0)
        EXPECT_NEAR (measuredLeft, expected, 0.5);
    else
        EXPECT_LT (measuredLeft, -80.0);

    // Both channels run the same arithmetic on the same input, so they must agree to within a few
    // units in the last place, far tighter than the match with the prediction.
    EXPECT_DOUBLE_EQ (measuredLeft, measuredRight);
}

INSTANTIATE_TEST_SUITE_P (FilterDesign,
                          CascadeResponse,
                          ::testing::ValuesIn (responseCases()),
                          [] (const auto& testInfo)
                          { return describe (testInfo.param); });

//==============================================================================
struct CutCase
{
    int slope;
    // Total filter order, which equals twice the number of sections plus one if there is a
    // one-pole. Slope 2 is order 3: one section and a one-pole.
    int order;
    int sections;
    bool onePole;
};

void PrintTo (const CutCase& c, std::ostream* os)
{
    *os << "slope " << c.slope << ", order " << c.order;
}

class CutFilters : public ::testing::TestWithParam<CutCase>
{
};

TEST_P (CutFilters, AreButterworthWithTheSlopeTableOrder)
{
    const auto c = GetParam();
    constexpr double fs = 48000.0;
    constexpr double fc = 1000.0;

    for (const auto type : {filterLowCut, filterHighCut})
    {
        SCOPED_TRACE (type == filterLowCut ? "low cut" : "high cut");
        // The 5 dB gain must have no effect on a cut, and Q 0.7071 is the neutral value that
        // leaves the Butterworth sections unscaled.
        const auto design = designFilter (type, (float)fc, 5.0f, 0.7071f, c.slope, fs);

        EXPECT_EQ (design.sectionCount, c.sections);
        EXPECT_EQ (design.hasOnePole, c.onePole);
        EXPECT_EQ (design.onePoleHighPass, c.onePole && type == filterLowCut);
        EXPECT_EQ (design.outputGain, 1.0f);

        for (const auto f : {20.0, 200.0, 700.0, 1000.0, 1400.0, 5000.0, 20000.0})
        {
            const auto ratio = warpedRatio (f, fc, fs);
            // A low cut is the mirror image of a high cut about its cutoff, so the same formula
            // serves with the ratio inverted.
            const auto expected = butterworthDb (c.order, type == filterLowCut ? 1.0 / ratio : ratio);

            // Very deep values are skipped. The order 8 low cut at 20 Hz would be near -272 dB,
            // well beyond the -180 dB floor that the notch test relies on.
            if (expected > -150.0)
            {
                EXPECT_NEAR (filterMagnitudeDb (design, (float)f, fs), expected, 2.0e-3) << f << " Hz";
            }
        }

        // Half power at the cutoff, whatever the order; this catches a cutoff that has shifted
        // even if the slope is right.
        EXPECT_NEAR (filterMagnitudeDb (design, (float)fc, fs), -3.0103, 1.0e-3);
    }
}

INSTANTIATE_TEST_SUITE_P (FilterDesign,
                          CutFilters,
                          ::testing::Values (CutCase{0, 1, 0, true},
                                             CutCase{1, 2, 1, false},
                                             CutCase{2, 3, 1, true},
                                             CutCase{3, 4, 2, false},
                                             CutCase{4, 6, 3, false},
                                             CutCase{5, 8, 4, false}),
                          [] (const auto& testInfo)
                          { return "slope" + std::to_string (testInfo.param.slope); });

// The table runs from 0 to 5, so 9 must act as 5 (four sections) and -3 as 0 (a one-pole).
TEST (FilterDesign, CutSlopeIndexOutsideTableIsHeld)
{
    const auto steep = designFilter (filterLowCut, 100.0f, 0.0f, 0.7071f, 5, 48000.0);
    const auto gentle = designFilter (filterLowCut, 100.0f, 0.0f, 0.7071f, 0, 48000.0);

    EXPECT_EQ (designFilter (filterLowCut, 100.0f, 0.0f, 0.7071f, 9, 48000.0).sectionCount, steep.sectionCount);
    EXPECT_EQ (designFilter (filterLowCut, 100.0f, 0.0f, 0.7071f, -3, 48000.0).hasOnePole, gentle.hasOnePole);
}

// An order 4 Butterworth has section Qs of 0.5412 and 1.3066, stored inverted as k. The requested
// Q scales the last one by Q / 0.7071, so Q 4 turns 1.3066 into about 7.39. At the cutoff the
// section Qs multiply to 4, or about 12 dB, which is why the peak is expected above 10 dB.
TEST (FilterDesign, CutQRaisesOnlyTheLastSection)
{
    const auto plain = designFilter (filterLowCut, 200.0f, 0.0f, 0.70710677f, 3, 48000.0);
    const auto resonant = designFilter (filterLowCut, 200.0f, 0.0f, 4.0f, 3, 48000.0);

    EXPECT_NEAR (1.0f / plain.sections[0].k, 0.5412f, 1.0e-4f);
    EXPECT_NEAR (1.0f / plain.sections[1].k, 1.3066f, 1.0e-4f);
    EXPECT_FLOAT_EQ (resonant.sections[0].k, plain.sections[0].k);
    EXPECT_NEAR (1.0f / resonant.sections[1].k, 1.3066f * 4.0f / 0.70710677f, 1.0e-3f);

    // The resonance shows as a peak above the cutoff level and above unity.
    EXPECT_GT (filterMagnitudeDb (resonant, 200.0f, 48000.0), 10.0f);
    EXPECT_NEAR (filterMagnitudeDb (resonant, 20000.0f, 48000.0), 0.0f, 1.0e-3f);
}

TEST (FilterDesign, PassbandsKeepThePolarityOfTheInput)
{
    // Magnitude alone cannot tell a filter from its inverted twin; in each passband the
    // output must stay in phase with the input.
    struct Case
    {
        int type;
        float frequency, gainDb, q;
        int slope;
        // Chosen where the filter is flat or at its centre, so that its own phase shift is close
        // to zero and only a sign flip could move it far.
        double probe;
    };

    std::vector<Case> cases{
        {filterBell, 1000.0f, 9.0f, 2.0f, 0, 1000.0},
        {filterBell, 1000.0f, -9.0f, 2.0f, 0, 1000.0},
        {filterLowShelf, 300.0f, 6.0f, 0.7071f, 0, 10.0},
        {filterHighShelf, 300.0f, -6.0f, 0.7071f, 0, 20000.0},
        {filterTilt, 300.0f, 6.0f, 0.7071f, 0, 20000.0},
        {filterNotch, 1000.0f, 0.0f, 1.0f, 0, 20.0},
        {filterBandPass, 1000.0f, 0.0f, 3.0f, 0, 1000.0},
    };

    // Cutoffs sit far from the probes, since even a correct order 8 cut turns the phase strongly
    // near its cutoff.
    for (int slope = 0; slope < numFilterSlopes; ++slope)
    {
        cases.push_back ({filterLowCut, 20.0f, 0.0f, 0.7071f, slope, 12000.0});
        cases.push_back ({filterHighCut, 15000.0f, 0.0f, 0.7071f, slope, 30.0});
    }

    for (const auto& c : cases)
    {
        Cascade cascade (designFilter (c.type, c.frequency, c.gainDb, c.q, c.slope, 48000.0));
        const auto response = measureResponse ([&] (float x)
                                               { return cascade.tick (0, x); },
                                               c.probe, 48000.0);
        // An inverted output would have an argument near plus or minus pi, so a limit of 0.2
        // radians, about 11 degrees, separates the two clearly.
        EXPECT_LT (std::abs (std::arg (response)), 0.2) << "type " << c.type << " slope " << c.slope;
    }
}

//==============================================================================
TEST (FilterDesign, ZeroGainBellShelvesAndTiltAreExactlyTransparent)
{
    for (const auto type : {filterBell, filterLowShelf, filterHighShelf, filterTilt})
    {
        for (const auto q : {0.1f, 0.7071f, 10.0f})
        {
            SCOPED_TRACE (std::to_string (type) + " q " + std::to_string (q));
            const auto design = designFilter (type, 1000.0f, 0.0f, q, 0, 48000.0);

            for (const auto f : {1.0f, 20.0f, 999.0f, 1000.0f, 5000.0f, 23990.0f})
                EXPECT_NEAR (filterMagnitudeDb (design, f, 48000.0), 0.0f, 1.0e-5f);

            Cascade cascade (design);
            auto x = 0.3f;

            for (int n = 0; n < 2000; ++n)
            {
                // A repeatable, irregular sequence that needs no random generator. Since fmod
                // keeps the sign of its first argument, values lie between -3 and 1; the first one
                // fed in is 0.22.
                x = std::fmod (x * 3.7f + 0.11f, 2.0f) - 1.0f;
                // Exact equality, not closeness: at 0 dB the parts of the mix that come from the
                // filter state must contribute nothing at all.
                ASSERT_EQ (cascade.tick (0, x), x);
            }
        }
    }
}

TEST (FilterDesign, BellPeaksAtItsGain)
{
    const auto design = designFilter (filterBell, 1000.0f, 12.0f, 1.0f, 0, 48000.0);
    EXPECT_NEAR (filterMagnitudeDb (design, 1000.0f, 48000.0), 12.0f, 1.0e-4f);
    EXPECT_LT (filterMagnitudeDb (design, 900.0f, 48000.0), 12.0f);
    EXPECT_LT (filterMagnitudeDb (design, 1100.0f, 48000.0), 12.0f);
}

// At its corner frequency a shelf has reached half its gain in dB, so a 9 dB shelf reads 4.5 dB
// there from either side.
TEST (FilterDesign, ShelvesReachTheirGainOnTheirSide)
{
    const auto low = designFilter (filterLowShelf, 1000.0f, 9.0f, 0.7071f, 0, 48000.0);
    const auto high = designFilter (filterHighShelf, 1000.0f, 9.0f, 0.7071f, 0, 48000.0);

    EXPECT_NEAR (filterMagnitudeDb (low, 5.0f, 48000.0), 9.0f, 0.01f);
    EXPECT_NEAR (filterMagnitudeDb (low, 23000.0f, 48000.0), 0.0f, 0.01f);
    EXPECT_NEAR (filterMagnitudeDb (low, 1000.0f, 48000.0), 4.5f, 0.01f);
    EXPECT_NEAR (filterMagnitudeDb (high, 5.0f, 48000.0), 0.0f, 0.01f);
    EXPECT_NEAR (filterMagnitudeDb (high, 23990.0f, 48000.0), 9.0f, 0.01f);
    EXPECT_NEAR (filterMagnitudeDb (high, 1000.0f, 48000.0), 4.5f, 0.01f);
}

// The gain is the whole span between the two ends: 6 dB means -3 dB in the lows, +3 dB in the
// highs and 0 dB at the pivot.
TEST (FilterDesign, TiltSplitsItsGainAroundTheFrequency)
{
    const auto design = designFilter (filterTilt, 1000.0f, 6.0f, 0.7071f, 0, 48000.0);
    EXPECT_NEAR (filterMagnitudeDb (design, 10.0f, 48000.0), -3.0f, 0.01f);
    EXPECT_NEAR (filterMagnitudeDb (design, 23900.0f, 48000.0), 3.0f, 0.01f);
    EXPECT_NEAR (filterMagnitudeDb (design, 1000.0f, 48000.0), 0.0f, 0.01f);
}

TEST (FilterDesign, BandPassIsUnityAtCentreAndNotchCutsDeep)
{
    for (const auto q : {0.3f, 1.0f, 12.0f})
    {
        const auto bandPass = designFilter (filterBandPass, 2500.0f, 10.0f, q, 0, 48000.0);
        const auto notch = designFilter (filterNotch, 2500.0f, 10.0f, q, 0, 48000.0);

        EXPECT_NEAR (filterMagnitudeDb (bandPass, 2500.0f, 48000.0), 0.0f, 1.0e-4f);
        EXPECT_LT (filterMagnitudeDb (notch, 2500.0f, 48000.0), -80.0f);
        // A perfect notch has zero output at its centre. The level must stop at the -180 dB floor
        // instead of becoming minus infinity.
        EXPECT_GE (filterMagnitudeDb (notch, 2500.0f, 48000.0), -180.0f);
        // Even the widest notch here, Q 0.3, loses only about 0.003 dB at 20 Hz, so the tolerance
        // holds for each Q.
        EXPECT_NEAR (filterMagnitudeDb (notch, 20.0f, 48000.0), 0.0f, 0.01f);
    }
}

TEST (FilterDesign, GainIsIgnoredByCutNotchAndBandPass)
{
    for (const auto type : {filterLowCut, filterHighCut, filterNotch, filterBandPass})
    {
        // Slope 2 gives the cuts both a section and a one-pole, so a gain leaking into either
        // would show up. The comparison is exact because the coefficients should not depend on
        // gain at all.
        const auto a = designFilter (type, 700.0f, 0.0f, 1.3f, 2, 48000.0);
        const auto b = designFilter (type, 700.0f, -18.0f, 1.3f, 2, 48000.0);

        for (const auto f : {50.0f, 700.0f, 9000.0f})
            EXPECT_EQ (filterMagnitudeDb (a, f, 48000.0), filterMagnitudeDb (b, f, 48000.0));
    }
}

//==============================================================================
TEST (FilterDesign, FrequencyIsHeldToTheDesignableRange)
{
    // Worked out in double and narrowed last; the exact comparisons below depend on the design
    // code rounding in the same way.
    const auto tan32 = [] (double f, double fs)
    { return (float)std::tan (pi * f / fs); };

    // Design frequencies are held between 5 Hz and 0.4999 of the sample rate, which is 23995.2 Hz
    // at 48 kHz. Staying below Nyquist keeps the tangent finite.
    EXPECT_EQ (designFilter (filterBell, 2.0f, 6.0f, 1.0f, 0, 48000.0).sections[0].g, tan32 (5.0, 48000.0));
    EXPECT_EQ (designFilter (filterBell, 30000.0f, 6.0f, 1.0f, 0, 48000.0).sections[0].g, tan32 (0.4999 * 48000.0, 48000.0));
    // NaN must land on the lower limit; passed through, it would spread into the coefficients and
    // from there into the filter state.
    EXPECT_EQ (designFilter (filterBell, std::numeric_limits<float>::quiet_NaN(), 6.0f, 1.0f, 0, 48000.0).sections[0].g,
               tan32 (5.0, 48000.0));
    // Slope 2 is used because it has a one-pole, whose coefficient must obey the same limit as the
    // sections.
    EXPECT_EQ (designFilter (filterHighCut, 1e9f, 0.0f, 0.7071f, 2, 44100.0).onePoleG, tan32 (0.4999 * 44100.0, 44100.0));

    // The magnitude query limits its own frequency too: anything below 1 Hz, even a negative
    // value, reads as 1 Hz, and values above Nyquist all read alike.
    const auto design = designFilter (filterLowCut, 100.0f, 0.0f, 0.7071f, 3, 48000.0);
    EXPECT_EQ (filterMagnitudeDb (design, 0.5f, 48000.0), filterMagnitudeDb (design, 1.0f, 48000.0));
    EXPECT_EQ (filterMagnitudeDb (design, -10.0f, 48000.0), filterMagnitudeDb (design, 1.0f, 48000.0));
    EXPECT_EQ (filterMagnitudeDb (design, 40000.0f, 48000.0), filterMagnitudeDb (design, 30000.0f, 48000.0));
    EXPECT_TRUE (std::isfinite (filterMagnitudeDb (design, 0.5f, 48000.0)));
}

TEST (FilterDesign, QIsHeldToTheDesignableRange)
{
    // The notch exposes Q directly as k = 1/Q. Q is held from 0.025 to 40, so k runs from 40 down
    // to 0.025; NaN goes to the low end and infinity to the high end.
    const auto k = [] (float q)
    { return designFilter (filterNotch, 1000.0f, 0.0f, q, 0, 48000.0).sections[0].k; };

    EXPECT_EQ (k (0.0f), 1.0f / 0.025f);
    EXPECT_EQ (k (-3.0f), 1.0f / 0.025f);
    EXPECT_EQ (k (std::numeric_limits<float>::quiet_NaN()), 1.0f / 0.025f);
    EXPECT_EQ (k (100.0f), 1.0f / 40.0f);
    EXPECT_EQ (k (std::numeric_limits<float>::infinity()), 1.0f / 40.0f);
}

TEST (FilterDesign, UnknownTypeGivesTheFlatDefaultDesign)
{
    // The valid types are 0 to 7, so -1 and 8 test both edges. The gain, Q and slope passed along
    // must leave no trace in the result.
    for (const auto type : {-1, 8, 9, 1000})
    {
        const auto design = designFilter (type, 1000.0f, 12.0f, 2.0f, 3, 48000.0);
        EXPECT_EQ (design.sectionCount, 0);
        EXPECT_FALSE (design.hasOnePole);
        EXPECT_EQ (design.outputGain, 1.0f);

        for (const auto f : {10.0f, 1000.0f, 20000.0f})
            EXPECT_EQ (filterMagnitudeDb (design, f, 48000.0), 0.0f);
    }
}

TEST (FilterDesign, DefaultRecordsAreIdentity)
{
    const SvfSection section;
    EXPECT_EQ (section.g, 0.0f);
    EXPECT_EQ (section.k, 1.0f);
    EXPECT_EQ (section.m0, 1.0f);
    EXPECT_EQ (section.m1, 0.0f);
    EXPECT_EQ (section.m2, 0.0f);

    const FilterDesign design;
    EXPECT_EQ (design.sectionCount, 0);
    EXPECT_FALSE (design.hasOnePole);
    EXPECT_EQ (design.outputGain, 1.0f);

    // Both the bare section and a cascade that runs all four identity sections pass
    // every sample through untouched.
    auto allIdentity = design;
    // Raising the count makes the cascade really run the default sections, where a count of 0
    // would skip them.
    allIdentity.sectionCount = maxFilterSections;
    Cascade empty (design), full (allIdentity);
    float ic1 = 0.0f, ic2 = 0.0f;

    for (int n = 0; n < 1000; ++n)
    {
        // A sine on a slow ramp, so the input also exceeds full scale and carries an offset.
        const auto x = (float)std::sin (n * 0.37) * 0.8f + 1.0e-3f * (float)n;
        ASSERT_EQ (SvfSection::tick (section, ic1, ic2, x), x);
        ASSERT_EQ (empty.tick (1, x), x);
        ASSERT_EQ (full.tick (0, x), x);
    }
}

//==============================================================================
TEST (FilterRunner, ChannelsKeepSeparateState)
{
    // Slope 2 has a section and a one-pole, so both kinds of state are checked for leaks between
    // channels.
    const auto design = designFilter (filterLowCut, 300.0f, 0.0f, 2.0f, 2, 48000.0);
    Cascade shared (design), alone (design);

    for (int n = 0; n < 4000; ++n)
    {
        const auto x = (float)std::sin (n * 0.05);
        const auto other = (n % 7 == 0) ? 1.0f : -0.2f;
        // Channel 1 runs first with an unrelated signal, so any shared state would already be
        // disturbed when channel 0 is ticked.
        shared.tick (1, other);
        ASSERT_EQ (shared.tick (0, x), alone.tick (0, x));
    }
}

TEST (FilterRunner, FollowsCoefficientsChangedBehindIt)
{
    // The band chain interpolates coefficients each sample into arrays the runner refers to;
    // the runner must read them live rather than copy them at construction.
    const auto from = designFilter (filterHighCut, 8000.0f, 0.0f, 0.7071f, 2, 48000.0);
    const auto to = designFilter (filterHighCut, 500.0f, 0.0f, 0.7071f, 2, 48000.0);

    auto sections = from.sections;
    auto onePoleG = from.onePoleG;
    auto gain = 1.0f;
    CascadeState state{};
    OnePoleState onePole{};
    // The target design supplies the structure, which is the same for both ends because type and
    // slope match. The coefficients come from the separate variables, which must outlive the
    // runner.
    const FilterRunner runner{to, sections, state, onePole, onePoleG, gain};

    const auto steps = 64;
    auto step = 0;
    const auto measured = measureGainDb (
        [&] (float x)
        {
            // The glide ends after 64 samples, far inside the 24000 samples discarded for
            // settling, so the measurement sees just the final coefficients.
            if (step < steps)
            {
                ++step;
                const auto t = (float)step / (float)steps;

                for (size_t i = 0; i < sections.size(); ++i)
                    sections[i] = lerpSection (from.sections[i], to.sections[i], t);

                onePoleG = lerp (from.onePoleG, to.onePoleG, t);
                gain = lerp (1.0f, 0.5f, t);
            }

            return runner.tick (0, x);
        },
        2000.0,
        48000.0);

    // The gain variable ends at 0.5, which lowers the predicted response by about 6.02 dB.
    EXPECT_NEAR (measured, filterMagnitudeDb (to, 2000.0f, 48000.0) + gainToDb (0.5f), 0.01);
}

//==============================================================================
struct SectionCase
{
    const char* name;
    // Section designer under test, called with frequency, Q and sample rate in that order.
    SvfSection (*make) (float, float, double);
    float frequency;
    float q;
};

void PrintTo (const SectionCase& c, std::ostream* os)
{
    *os << c.name << " " << c.frequency << " Hz, Q " << c.q;
}

class SectionDesigners : public ::testing::TestWithParam<SectionCase>
{
};

TEST_P (SectionDesigners, MeasureAsTheirPrototype)
{
    const auto c = GetParam();
    constexpr double fs = 48000.0;
    const auto section = c.make (c.frequency, c.q, fs);

    EXPECT_EQ (section.g, prewarp (c.frequency, fs));
    EXPECT_EQ (section.k, 1.0f / c.q);

    // Wrapped as a one-section design so that the general magnitude function can predict it;
    // one-pole and output gain keep their neutral defaults.
    FilterDesign design;
    design.sectionCount = 1;
    design.sections[0] = section;

    for (const auto probe : {0.25, 0.8, 1.0, 1.5, 6.0})
    {
        // Rounded to whole Hz to keep whole cycles in the measuring window: a quarter of 150 Hz is
        // 37.5 and becomes 38.
        const auto f = std::round (probe * c.frequency);
        // Fresh integrator state for each probe, captured by reference so that it persists across
        // the calls of one measurement.
        float ic1 = 0.0f, ic2 = 0.0f;
        const auto measured = measureGainDb ([&] (float x)
                                             { return SvfSection::tick (section, ic1, ic2, x); },
                                             f, fs);
        const auto expected = filterMagnitudeDb (design, (float)f, fs);
        EXPECT_NEAR (measured, expected, expected > -40.0f ? 0.01 : 0.5) << f << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (FilterDesign,
                          SectionDesigners,
                          ::testing::Values (SectionCase{"bandPass", bandPassSection, 440.0f, 2.5f},
                                             SectionCase{"lowPass", lowPassSection, 3000.0f, 0.70710677f},
                                             SectionCase{"highPass", highPassSection, 150.0f, 0.70710677f},
                                             SectionCase{"highPassResonant", highPassSection, 2000.0f, 3.0f}),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

TEST (FilterDesign, SectionDesignersHaveTheirFixedShapes)
{
    const auto bp = bandPassSection (1000.0f, 2.5f, 48000.0);
    EXPECT_EQ (bp.m0, 0.0f);
    // The band output is scaled by k = 1/2.5 = 0.4, which gives unity gain at the centre whatever
    // the Q.
    EXPECT_FLOAT_EQ (bp.m1, 0.4f);
    EXPECT_EQ (bp.m2, 0.0f);

    const auto lp = lowPassSection (1000.0f, 0.7071f, 48000.0);
    EXPECT_EQ (lp.m0, 0.0f);
    EXPECT_EQ (lp.m1, 0.0f);
    EXPECT_EQ (lp.m2, 1.0f);

    const auto hp = highPassSection (1000.0f, 0.7071f, 48000.0);
    EXPECT_EQ (hp.m0, 1.0f);
    // The high-pass is the input minus k times the band output minus the low output, hence the mix
    // 1, -k, -1.
    EXPECT_EQ (hp.m1, -hp.k);
    EXPECT_EQ (hp.m2, -1.0f);

    EXPECT_EQ (lowPassSection (1.0f, 1.0f, 48000.0).g, prewarp (5.0f, 48000.0));
}

// At a quarter of the way g is 0.1 + 0.25 * 0.2 = 0.15 and m1 is -1 + 0.25 * 2 = -0.5. The fields
// all differ between the ends, so one left out of the blend would be noticed. At 0 the start
// values must come back exactly.
TEST (FilterDesign, LerpSectionBlendsEveryField)
{
    const SvfSection a{0.1f, 2.0f, 1.0f, -1.0f, 0.5f};
    const SvfSection b{0.3f, 1.0f, 0.0f, 1.0f, -0.5f};
    const auto mid = lerpSection (a, b, 0.25f);

    EXPECT_FLOAT_EQ (mid.g, 0.15f);
    EXPECT_FLOAT_EQ (mid.k, 1.75f);
    EXPECT_FLOAT_EQ (mid.m0, 0.75f);
    EXPECT_FLOAT_EQ (mid.m1, -0.5f);
    EXPECT_FLOAT_EQ (mid.m2, 0.25f);

    const auto start = lerpSection (a, b, 0.0f);
    EXPECT_EQ (start.g, a.g);
    EXPECT_EQ (start.m2, a.m2);
}

//==============================================================================
TEST (BellBank, SwitchedOffBellsPassThroughAndKeepTheirState)
{
    const auto bell1 = designFilter (filterBell, 400.0f, -9.0f, 4.0f, 0, 48000.0).sections[0];
    const auto bell2 = designFilter (filterBell, 1200.0f, -6.0f, 8.0f, 0, 48000.0).sections[0];

    BellBank bank;

    // An m0 of -1 marks a bell as switched off. All are turned off first, then two are filled in
    // with gaps around them.
    for (auto& bell : bank.bells)
        bell.m0 = -1.0f;

    bank.bells[1] = bell1;
    bank.bells[3] = bell2;
    bank.state[0][0][0] = 0.25f; // a parked state must not move while its bell is off

    // The same two bells in a plain cascade, in slot order. Exact agreement shows that the gaps
    // are skipped and that the bank runs its bells in series.
    FilterDesign reference;
    reference.sectionCount = 2;
    reference.sections[0] = bell1;
    reference.sections[1] = bell2;
    Cascade cascade (reference);

    for (int n = 0; n < 3000; ++n)
    {
        // At 48 kHz the two tones lie near 458 Hz and 1199 Hz, close to the bells at 400 and 1200
        // Hz, so both bells do real work.
        const auto x = (float)std::sin (n * 0.06) + 0.3f * (float)std::sin (n * 0.157);
        ASSERT_EQ (bank.tick (0, x), cascade.tick (0, x));
    }

    EXPECT_EQ (bank.state[0][0][0], 0.25f);
    // Bell 1 is on, but only channel 0 was ticked, so its memory for channel 1 must still be zero.
    EXPECT_EQ (bank.state[1][1][0], 0.0f);

    BellBank allOff;

    for (auto& bell : allOff.bells)
        bell.m0 = -1.0f;

    EXPECT_EQ (allOff.tick (1, 0.7f), 0.7f);
}

TEST (BellBank, MeasuredCutMatchesTheSummedBellResponses)
{
    constexpr double fs = 48000.0;
    BellBank bank;
    float sumDb = 0.0f;

    for (int h = 0; h < bellBankSize; ++h)
    {
        // Bells at 600, 900, 1200 Hz and upwards. The probe at 900 Hz takes the full -8 dB of the
        // second one plus the skirts of its neighbours.
        const auto design = designFilter (filterBell, 300.0f * (float)(h + 2), -8.0f, 6.0f, 0, fs);
        bank.bells[(size_t)h] = design.sections[0];
        // Filters in series multiply their gains, so their levels in dB add up.
        sumDb += filterMagnitudeDb (design, 900.0f, fs);
    }

    EXPECT_NEAR (measureGainDb ([&] (float x)
                                { return bank.tick (1, x); },
                                900.0, fs),
                 sumDb, 0.01);
}

//==============================================================================
struct WeightsCase
{
    int kind;
    int flavour;
    int character;
    // Weights start at the second harmonic: entry i belongs to harmonic i + 2.
    std::array<float, numHarmonicWeights> expected;
};

void PrintTo (const WeightsCase& c, std::ostream* os)
{
    *os << "kind " << c.kind << ", flavour " << c.flavour << ", character " << c.character;
}

class HarmonicWeights : public ::testing::TestWithParam<WeightsCase>
{
};

TEST_P (HarmonicWeights, MatchTheTable)
{
    const auto c = GetParam();
    const auto weights = harmonicWeights (c.kind, c.flavour, c.character);

    for (size_t i = 0; i < weights.size(); ++i)
        EXPECT_NEAR (weights[i], c.expected[i], 1.0e-4f) << "harmonic " << i + 2;
}

// Kind 1 picks its weights by flavour, and a negative flavour reads as 0. In the rows for kinds 0
// and 3, harmonic h is weighted (h - 1) to the power -0.6, so the third gets 0.6598; character 4
// keeps the even harmonics and character 5 the odd ones.
INSTANTIATE_TEST_SUITE_P (FilterDesign,
                          HarmonicWeights,
                          ::testing::Values (WeightsCase{1, 0, 0, {1.0f, 0.375f, 0.175f, 0.075f, 0.0375f}},
                                             WeightsCase{1, 1, 0, {1.0f, 0.0f, 0.4444f, 0.0f, 0.1778f}},
                                             WeightsCase{1, 2, 0, {0.0f, 1.0f, 0.0f, 0.4f, 0.0f}},
                                             WeightsCase{1, 3, 5, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
                                             WeightsCase{1, 7, 0, {1.0f, 0.7857f, 0.5714f, 0.4286f, 0.2857f}},
                                             WeightsCase{1, -2, 0, {1.0f, 0.375f, 0.175f, 0.075f, 0.0375f}},
                                             WeightsCase{3, 2, 0, {1.0f, 0.6598f, 0.5173f, 0.4353f, 0.3807f}},
                                             WeightsCase{0, 0, 4, {1.0f, 0.0f, 0.5173f, 0.0f, 0.3807f}},
                                             WeightsCase{3, 0, 5, {0.0f, 0.6598f, 0.0f, 0.4353f, 0.0f}}));

//==============================================================================
struct GainCase
{
    // The expected values follow (gain * weight + range * s) * motion. With x as the level above
    // threshold divided by 12 dB and held from 0 to 1, s is x * x * (3 - 2x). The weight is 1 for
    // target 0, the transient value for target 1 and one minus it for target 2.
    float gainDb, rangeDb, levelDb, thresholdDb, transient, motion;
    int target;
    float expected;
};

void PrintTo (const GainCase& c, std::ostream* os)
{
    *os << "gain " << c.gainDb << ", range " << c.rangeDb << ", level " << c.levelDb << ", threshold " << c.thresholdDb
        << ", transient " << c.transient << ", motion " << c.motion << ", target " << c.target;
}

class BandGain : public ::testing::TestWithParam<GainCase>
{
};

TEST_P (BandGain, FollowsTheGainLaw)
{
    const auto c = GetParam();
    EXPECT_NEAR (bandGain (c.gainDb, c.rangeDb, c.levelDb, c.thresholdDb, c.transient, c.motion, c.target), c.expected, 1.0e-5f);
}

// The fifth row is 3 dB over, so x = 0.25 and s = 0.0625 * 2.5. In the eighth, the weight 1 - 1
// removes the static gain but not the range: half of 4 dB is 2, and motion 0.5 makes it 1.
INSTANTIATE_TEST_SUITE_P (FilterDesign,
                          BandGain,
                          ::testing::Values (GainCase{6.0f, 0.0f, 0.0f, -100.0f, 0.3f, 1.0f, 0, 6.0f},    // range 0 ignores the level
                                             GainCase{6.0f, -12.0f, -14.0f, -20.0f, 0.0f, 1.0f, 0, 0.0f}, // 6 dB over: half the range
                                             GainCase{6.0f, -12.0f, -30.0f, -20.0f, 0.0f, 1.0f, 0, 6.0f}, // below threshold
                                             GainCase{6.0f, -12.0f, 0.0f, -20.0f, 0.0f, 1.0f, 0, -6.0f},  // far above: the whole range
                                             GainCase{0.0f, 10.0f, -17.0f, -20.0f, 0.0f, 1.0f, 0, 10.0f * 0.0625f * 2.5f},
                                             GainCase{8.0f, 0.0f, 0.0f, 0.0f, 0.25f, 1.0f, 1, 2.0f}, // attack
                                             GainCase{8.0f, 0.0f, 0.0f, 0.0f, 0.25f, 1.0f, 2, 6.0f}, // sustain
                                             GainCase{8.0f, 4.0f, 6.0f, 0.0f, 1.0f, 0.5f, 2, 1.0f},  // motion scales all
                                             GainCase{-10.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0, 0.0f}));

//==============================================================================
TEST (EngineScalars, DecibelConversions)
{
    EXPECT_FLOAT_EQ (dbToGain (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (dbToGain (20.0f), 10.0f);
    EXPECT_NEAR (dbToGain (-6.0f), 0.501187f, 1.0e-6f);
    EXPECT_FLOAT_EQ (gainToDb (10.0f), 20.0f);
    // Zero and negative gains have no logarithm, so both return the -180 dB floor.
    EXPECT_FLOAT_EQ (gainToDb (0.0f), -180.0f);
    EXPECT_FLOAT_EQ (gainToDb (-1.0f), -180.0f);

    for (const auto db : {-60.0f, -3.0f, 0.5f, 12.0f})
        EXPECT_NEAR (gainToDb (dbToGain (db)), db, 1.0e-4f);
}

TEST (EngineScalars, MsToCoeffGivesTheOnePoleTimeConstant)
{
    // A time of zero or less gives coefficient 0, which makes a smoother jump straight to its
    // target.
    EXPECT_EQ (msToCoeff (0.0f, 48000.0), 0.0f);
    EXPECT_EQ (msToCoeff (-5.0f, 48000.0), 0.0f);
    EXPECT_FLOAT_EQ (msToCoeff (10.0f, 48000.0), (float)std::exp (-1.0 / 480.0));

    // After one time constant a smoothed step has covered 1 - 1/e of the way.
    const auto c = msToCoeff (20.0f, 44100.0);
    auto y = 0.0f;

    // 882 samples are 20 ms at 44.1 kHz. The gap to 1 shrinks by c each time, leaving 1/e of it,
    // so y ends near 0.632.
    for (int n = 0; n < 882; ++n)
        y = 1.0f + (y - 1.0f) * c;

    EXPECT_NEAR (y, 1.0f - std::exp (-1.0f), 1.0e-4f);
}

TEST (EngineScalars, FastTanhStaysCloseAndSaturatesBelowOne)
{
    // Inputs are held at 4.95 in both directions, so larger values return the same result and the
    // output stays below 1.
    EXPECT_EQ (fastTanh (10.0f), fastTanh (4.95f));
    EXPECT_EQ (fastTanh (-1000.0f), -fastTanh (4.95f));
    EXPECT_LT (fastTanh (4.95f), 1.0f);
    EXPECT_GT (fastTanh (4.95f), 0.9999f);
    EXPECT_EQ (fastTanh (0.0f), 0.0f);

    auto previous = -1.0f;

    // The sweep passes the hold points on both sides, where the curve is flat; the order check
    // therefore allows equal neighbours.
    for (auto x = -6.0f; x <= 6.0f; x += 0.01f)
    {
        const auto y = fastTanh (x);
        EXPECT_NEAR (y, std::tanh (x), 1.0e-4f) << x;
        EXPECT_EQ (fastTanh (-x), -y);
        EXPECT_GE (y, previous);
        previous = y;
    }
}

TEST (EngineScalars, PrewarpAndLerp)
{
    EXPECT_EQ (prewarp (1000.0f, 48000.0), (float)std::tan (pi * 1000.0 / 48000.0));
    EXPECT_EQ (prewarp (1.0f, 48000.0), prewarp (5.0f, 48000.0));
    EXPECT_EQ (prewarp (std::numeric_limits<float>::quiet_NaN(), 48000.0), prewarp (5.0f, 48000.0));
    // 90 kHz is above the 48 kHz Nyquist limit and is held to 0.4999 of the sample rate, 47990.4
    // Hz.
    EXPECT_EQ (prewarp (90000.0f, 96000.0), (float)std::tan (pi * (0.4999 * 96000.0) / 96000.0));
    EXPECT_FLOAT_EQ (lerp (2.0f, 4.0f, 0.25f), 2.5f);
    EXPECT_EQ (lerp (2.0f, 4.0f, 0.0f), 2.0f);
}
} // namespace
