/*
 * Synthetic signals are rendered through a ResonanceSuppressor, and the output, along with some of
 * its internal state, is checked against computed expectations. Signal builders make sines and
 * seeded noise, a Renderer feeds copies of them through the suppressor chunk by chunk and in
 * place, and amplitude or RMS measurements turn the result into dB. Output lags input by one FFT
 * length, so comparisons with the input shift its window back by that much. Level measurements use
 * the later half of a render, once the gains have settled. A suppressor keeps its audio and gains
 * from one run to the next, so cases that must not influence each other each build their own
 * Renderer.
 */
#include "engine/ResonanceSuppressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

using Signal = std::vector<float>;

// The plug-in's defaults, with the focus opened wide so that only the case under test matters.
ResonanceSettings defaultSettings()
{
    // Lift and listen are left at the values ResonanceSettings gives them; tests that depend on
    // either one being active set it themselves.
    ResonanceSettings s;
    s.depth = 0.5f;
    s.sharpness = 0.5f;
    s.selectivity = 0.3f;
    s.focusLow = 20.0f;
    s.focusHigh = 20000.0f;
    s.attackMs = 5.0f;
    s.releaseMs = 80.0f;
    return s;
}

// The phase is computed from the sample index rather than accumulated, so long signals do not
// drift away from the frequency that amplitudeAt later looks for.
Signal sine (double frequency, double fs, float amplitude, int length)
{
    Signal x ((size_t)length);
    for (int i = 0; i < length; ++i)
        x[(size_t)i] = amplitude * (float)std::sin (twoPi * frequency * i / fs);
    return x;
}

// Uniform noise between -amplitude and +amplitude. The fixed seed gives the same samples on each
// run, so the dB limits in the tests are not subject to chance.
Signal noise (float amplitude, int length, juce::int64 seed)
{
    juce::Random random (seed);
    Signal x ((size_t)length);
    for (auto& v : x)
        v = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return x;
}

// Takes `a` by value and sums into that copy, so the caller's signal is unchanged. The result has
// the length of `a`, and `b` must be at least as long.
Signal add (Signal a, const Signal& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        a[i] += b[i];
    return a;
}

// Amplitude of the component at `frequency` in x[start, end), by least squares on sine and cosine.
double amplitudeAt (const Signal& x, double frequency, double fs, int start, int end)
{
    // For A sin(wt + p) over m samples the two sums come to about A m/2 cos p and A m/2 sin p, so
    // scaling by 2/m and taking the hypotenuse gives A whatever the phase. That is why a delayed
    // output can be compared with its input. The window should span many periods: 1 kHz over 48000
    // samples at 48 kHz is exactly 1000 of them.
    double s = 0.0, c = 0.0;
    for (int i = start; i < end; ++i)
    {
        s += x[(size_t)i] * std::sin (twoPi * frequency * i / fs);
        c += x[(size_t)i] * std::cos (twoPi * frequency * i / fs);
    }
    const auto m = (double)(end - start);
    return std::hypot (2.0 * s / m, 2.0 * c / m);
}

// Covers x[start, end); the range must not be empty, as its length is the divisor.
double rms (const Signal& x, int start, int end)
{
    double sum = 0.0;
    for (int i = start; i < end; ++i)
        sum += (double)x[(size_t)i] * x[(size_t)i];
    return std::sqrt (sum / (end - start));
}

// For amplitude ratios, not power ratios: 10 gives 20 dB and 0.5 gives about -6 dB.
double toDb (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

struct Rendered
{
    Signal left, right;
};

// Runs a suppressor over the signals in chunks, as the engine does.
class Renderer
{
public:
    // Prepares for two channels even when a later run processes one. The displays start at -1, so
    // a check that demands a positive cut fails if nothing was ever written to them.
    explicit Renderer (double fs)
        : suppressor (std::make_unique<ResonanceSuppressor>())
    {
        suppressor->prepare (fs, 2);
        for (auto& c : cut)
            c.store (-1.0f);
    }

    // The inputs are copied into `out` and processed in place there, so the caller's signals stay
    // available for comparison. `right` must be at least as long as `left`, which sets the length.
    // State carries over from an earlier run on the same Renderer.
    Rendered run (const Signal& left, const Signal& right, const ResonanceSettings& s, int chunk = 512, int channels = 2)
    {
        Rendered out{left, right};
        const auto length = (int)left.size();

        for (int pos = 0; pos < length; pos += chunk)
        {
            float* ptrs[] = {out.left.data() + pos, out.right.data() + pos};
            // The last chunk may be short: 24000 samples in chunks of 512 make 46 full chunks and
            // one of 448.
            suppressor->process (ptrs, channels, std::min (chunk, length - pos), s, cut, &averageCut);
        }
        return out;
    }

    Rendered run (const Signal& mono, const ResonanceSettings& s) { return run (mono, mono, s); }

    std::unique_ptr<ResonanceSuppressor> suppressor;
    std::atomic<float> cut[numResonanceBands];
    std::atomic<float> averageCut{-1.0f};
};
} // namespace

//==============================================================================
struct SizeCase
{
    double fs;
    int fftSize;
};

class ResonanceSizeTest : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P (ResonanceSizeTest, FftSizeAndHopFollowTheSampleRate)
{
    ResonanceSuppressor suppressor;
    suppressor.prepare (GetParam().fs, 2);
    // The size, the hop and the order must agree with one another: an FFT of 2048 samples means a
    // hop of 512 and an order of 11.
    EXPECT_EQ (suppressor.fftSize, GetParam().fftSize);
    EXPECT_EQ (suppressor.hopSize, GetParam().fftSize / 4);
    EXPECT_EQ (1 << suppressor.fftOrder, GetParam().fftSize);
}

// An impulse comes out exactly fftSize samples later, unchanged, when nothing is cut; the
// odd chunk length makes frames fall in the middle of calls.
TEST_P (ResonanceSizeTest, LatencyIsOneFftLength)
{
    const auto fs = GetParam().fs;
    const auto n = GetParam().fftSize;
    const auto impulseAt = 777;

    // Leaves almost a full FFT length after the delayed impulse, so late echoes would show as
    // well. With n = 2048 the signal has 4873 samples and the impulse is due at index 2825.
    Signal x ((size_t)(impulseAt + 2 * n), 0.0f);
    x[(size_t)impulseAt] = 1.0f;

    auto s = defaultSettings();
    s.depth = 0.0f;

    Renderer r (fs);
    const auto out = r.run (x, x, s, 173);

    // Checking the zeros as well as the peak catches ripple left by imperfect overlap of the
    // frames, before or after the impulse.
    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto expected = (int)i == impulseAt + n ? 1.0f : 0.0f;
        ASSERT_NEAR (out.left[i], expected, 1.0e-5f) << "sample " << i;
        ASSERT_NEAR (out.right[i], expected, 1.0e-5f) << "sample " << i;
    }
}

// The rates of 50 and 100 kHz check that the size does not step up just above 48 and 96 kHz.
INSTANTIATE_TEST_SUITE_P (SampleRates, ResonanceSizeTest,
                          ::testing::Values (SizeCase{44100.0, 2048}, SizeCase{48000.0, 2048},
                                             SizeCase{50000.0, 2048}, SizeCase{96000.0, 4096},
                                             SizeCase{100000.0, 4096}, SizeCase{192000.0, 8192}),
                          [] (const auto& testInfo)
                          { return std::to_string ((int)testInfo.param.fs) + "Hz"; });

TEST (ResonanceSuppressor, DisplayBandsCoverTheirBins)
{
    ResonanceSuppressor s48;
    s48.prepare (48000.0, 2);
    // The expected bins are the band's edge frequencies divided by the bin width, rounded
    // outwards, with bin 0 left out. At 48 kHz a bin is 23.4375 Hz wide: band 64 runs from about
    // 632.5 to 667.5 Hz, or 26.98 to 28.48 bins, giving 26 to 29. Band 0 starts at 0.85 bins,
    // which would round down to 0, but 1 is expected.
    EXPECT_EQ (s48.displayBandLo[0], 1);
    EXPECT_EQ (s48.displayBandHi[0], 1);
    EXPECT_EQ (s48.displayBandLo[64], 26);
    EXPECT_EQ (s48.displayBandHi[64], 29);
    EXPECT_EQ (s48.displayBandLo[127], 808);
    EXPECT_EQ (s48.displayBandHi[127], 854);

    ResonanceSuppressor s44;
    s44.prepare (44100.0, 2);
    // The same top band covers higher bin numbers here because the bins are narrower, about 21.53
    // Hz: 20 kHz lies at 928.8, hence 929.
    EXPECT_EQ (s44.displayBandLo[127], 880);
    EXPECT_EQ (s44.displayBandHi[127], 929);
}

//==============================================================================
// A strong 1 kHz sine over quiet noise stands about 30 dB above its neighbourhood, so it takes
// nearly the most a bin is cut at each depth: 6 + 18 x depth dB (none at depth 0).
struct DepthCase
{
    float depth;
    double minCutDb;
    double maxCutDb;
};

class ResonanceDepthTest : public ::testing::TestWithParam<DepthCase>
{
};

TEST_P (ResonanceDepthTest, ResonantSineOverNoiseIsCut)
{
    const auto fs = 48000.0;
    const auto length = (int)fs * 2;
    const auto x = add (sine (1000.0, fs, 0.5f, length), noise (0.05f, length, 1));

    auto s = defaultSettings();
    s.depth = GetParam().depth;
    // Zero selectivity lets the cut come close to its limit, which the expected ranges rely on.
    s.selectivity = 0.0f;

    Renderer r (fs);
    const auto out = r.run (x, s);

    // Steady state: the last second, compared with the input it came from.
    const auto n = r.suppressor->fftSize;
    // Input over output, so a cut comes out positive. With n = 2048 the input window is 45952 to
    // 93952 and the output window 48000 to 96000, which hold the same stretch of sound.
    const auto cutDb = toDb (amplitudeAt (x, 1000.0, fs, length / 2 - n, length - n) / amplitudeAt (out.left, 1000.0, fs, length / 2, length));
    EXPECT_GE (cutDb, GetParam().minCutDb);
    EXPECT_LE (cutDb, GetParam().maxCutDb);
}

// The upper limits are the formula's maximum plus 0.1 dB of tolerance: depth 0.25 allows 6 + 4.5 =
// 10.5 dB, 0.5 allows 15 and 1 allows 24.
INSTANTIATE_TEST_SUITE_P (Depths, ResonanceDepthTest,
                          ::testing::Values (DepthCase{0.0f, -0.01, 0.01},
                                             DepthCase{0.25f, 8.0, 10.6},
                                             DepthCase{0.5f, 11.0, 15.1},
                                             DepthCase{1.0f, 20.0, 24.1}),
                          [] (const auto& testInfo)
                          { return "Depth" + std::to_string ((int)(testInfo.param.depth * 100.0f)); });

// White noise has no resonance: at full selectivity it passes nearly untouched; at the
// default selectivity only its random peaks are trimmed, by a fraction of a dB on the whole.
struct NoiseCase
{
    float selectivity;
    double maxLevelChangeDb;
    // Level of output minus delayed input, relative to the input: -30 dB is a residue of about 3
    // %, -12 dB about 25 %.
    double maxDifferenceDb;
};

class ResonanceNoiseTest : public ::testing::TestWithParam<NoiseCase>
{
};

TEST_P (ResonanceNoiseTest, FlatNoisePassesNearlyUnchanged)
{
    const auto fs = 48000.0;
    const auto length = (int)fs * 2;
    const auto x = noise (0.3f, length, 7);

    auto s = defaultSettings();
    s.selectivity = GetParam().selectivity;

    Renderer r (fs);
    const auto out = r.run (x, s);

    const auto n = r.suppressor->fftSize;
    // Subtracting the aligned input exposes changes that leave the overall level alone, which the
    // first check below cannot see. The first n entries stay zero and lie outside the measured
    // half.
    Signal difference ((size_t)length, 0.0f);
    for (int i = n; i < length; ++i)
        difference[(size_t)i] = out.left[(size_t)i] - x[(size_t)(i - n)];

    const auto inputRms = rms (x, length / 2 - n, length - n);
    EXPECT_LT (std::abs (toDb (rms (out.left, length / 2, length) / inputRms)), GetParam().maxLevelChangeDb);
    EXPECT_LT (toDb (rms (difference, length / 2, length) / inputRms), GetParam().maxDifferenceDb);
}

INSTANTIATE_TEST_SUITE_P (Selectivities, ResonanceNoiseTest,
                          ::testing::Values (NoiseCase{1.0f, 0.2, -30.0}, NoiseCase{0.3f, 2.0, -12.0}),
                          [] (const auto& testInfo)
                          { return "Selectivity" + std::to_string ((int)(testInfo.param.selectivity * 100.0f)); });

// Listen mode plays only what the suppressor changes: normal output minus listen output is
// the input, delayed.
TEST (ResonanceSuppressor, ListenModeOutputsWhatIsRemoved)
{
    const auto fs = 48000.0;
    const auto length = (int)fs;
    const auto x = add (sine (1000.0, fs, 0.5f, length), noise (0.05f, length, 3));

    auto s = defaultSettings();
    s.depth = 1.0f;
    s.selectivity = 0.0f;

    // Two separate suppressors, so that both start from the same cleared state and their gains
    // develop alike; only the listen flag differs.
    Renderer normal (fs), listening (fs);
    const auto kept = normal.run (x, s);
    s.listen = true;
    const auto removed = listening.run (x, s);

    const auto n = normal.suppressor->fftSize;
    auto worst = 0.0f;
    // Starts at n because earlier output has no input sample to pair with. The sign convention
    // makes the removed signal output minus input, so a cut sine appears inverted in it;
    // amplitudeAt ignores polarity.
    for (int i = n; i < length; ++i)
        worst = std::max (worst, std::abs (kept.left[(size_t)i] - removed.left[(size_t)i] - x[(size_t)(i - n)]));
    EXPECT_LT (worst, 1.0e-4f);

    // What is removed is mostly the sine.
    EXPECT_GT (amplitudeAt (removed.left, 1000.0, fs, length / 2, length), 0.3);
}

TEST (ResonanceSuppressor, ListenModeWithNothingToChangeIsSilent)
{
    const auto fs = 48000.0;
    const auto x = add (sine (1000.0, fs, 0.5f, 24000), noise (0.05f, 24000, 4));

    auto s = defaultSettings();
    s.depth = 0.0f;
    s.listen = true;

    Renderer r (fs);
    const auto out = r.run (x, s);
    // Measured from sample 0, so the start-up stretch must be silent too, not just the steady
    // state.
    EXPECT_LT (rms (out.left, 0, 24000), 1.0e-6);
}

//==============================================================================
// The 1 kHz sine against focus edges placed around it.
struct FocusCase
{
    const char* name;
    // Both edges are multiples of the sine's frequency, not Hz: 4.0 puts the edge at 4125 Hz for
    // the 1031.25 Hz sine.
    float focusLow;
    float focusHigh;
    double expectedWeight;
    double minCutDb;
    double maxCutDb; // neighbouring bins nearer the edge still take part of the sine
};

class ResonanceFocusTest : public ::testing::TestWithParam<FocusCase>
{
};

TEST_P (ResonanceFocusTest, CutFadesOutsideTheFocusRange)
{
    const auto fs = 48000.0;
    const auto length = (int)fs;
    // 1031.25 Hz sits on bin 44, so the cut is the weight of one bin times the full cut.
    const auto frequency = 44.0 * fs / 2048.0;
    const auto x = add (sine (frequency, fs, 0.5f, length), noise (0.05f, length, 5));

    auto s = defaultSettings();
    s.depth = 1.0f;
    s.selectivity = 0.0f;
    s.focusLow = GetParam().focusLow * (float)frequency;
    s.focusHigh = GetParam().focusHigh * (float)frequency;

    Renderer r (fs);
    const auto out = r.run (x, s);
    // Checks the weight itself at the sine's bin, apart from the audible cut, which neighbouring
    // bins also influence.
    EXPECT_NEAR (r.suppressor->focusWeight[44], GetParam().expectedWeight, 1.0e-4);

    const auto n = r.suppressor->fftSize;
    const auto cutDb = toDb (amplitudeAt (x, frequency, fs, length / 2 - n, length - n) / amplitudeAt (out.left, frequency, fs, length / 2, length));
    EXPECT_GE (cutDb, GetParam().minCutDb);
    EXPECT_LE (cutDb, GetParam().maxCutDb);
}

// The weight falls from 1 at an edge to 0 half an octave outside it. A quarter octave out, at
// ratio 1.189 or 0.841, it is 0.5, so the 24 dB maximum becomes about 12 dB, inside the 9 to 14
// range. The crossed cases expect the same result as if the two edges were given in ascending
// order.
INSTANTIATE_TEST_SUITE_P (Edges, ResonanceFocusTest,
                          ::testing::Values (FocusCase{"TwoOctavesBelowLow", 4.0f, 16.0f, 0.0, 0.0, 0.01},
                                             FocusCase{"HalfOctaveBelowLow", 1.41421356f, 16.0f, 0.0, 0.0, 1.0},
                                             FocusCase{"QuarterOctaveBelowLow", 1.18920712f, 16.0f, 0.5, 9.0, 14.0},
                                             FocusCase{"Inside", 0.5f, 2.0f, 1.0, 15.0, 24.5},
                                             FocusCase{"QuarterOctaveAboveHigh", 0.1f, 0.84089642f, 0.5, 9.0, 14.0},
                                             FocusCase{"TwoOctavesAboveHigh", 0.01f, 0.25f, 0.0, 0.0, 0.01},
                                             FocusCase{"CrossedEdgesAroundIt", 2.0f, 0.5f, 1.0, 15.0, 24.5},
                                             FocusCase{"CrossedEdgesAboveIt", 16.0f, 4.0f, 0.0, 0.0, 0.01}),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

//==============================================================================
// Five partials on bin centres, the middle one 20 dB weaker: its deficit against the mean of
// the five is 16 dB, and the lift it gets is that times lift, capped at 3 + 9 x lift dB.
struct LiftCase
{
    float lift;
    double expectedDb;
};

class ResonanceLiftTest : public ::testing::TestWithParam<LiftCase>
{
};

TEST_P (ResonanceLiftTest, WeakPartialBetweenStrongOnesIsLifted)
{
    const auto fs = 48000.0;
    const auto length = (int)fs * 2;
    const auto bin = fs / 2048.0;

    // The partials sit on bins 40, 48, 56, 64 and 72, eight bins apart. Relative to the strong
    // ones their levels are 0, 0, -20, 0 and 0 dB, a mean of -4 dB, which leaves the middle one 16
    // dB short.
    Signal x ((size_t)length, 0.0f);
    for (const auto b : {40, 48, 64, 72})
        x = add (x, sine (b * bin, fs, 0.2f, length));
    x = add (x, sine (56 * bin, fs, 0.02f, length));

    auto s = defaultSettings();
    // With no depth nothing is cut, so a level change can only come from the lift.
    s.depth = 0.0f;
    s.lift = GetParam().lift;

    Renderer r (fs);
    const auto out = r.run (x, s);

    const auto n = r.suppressor->fftSize;
    // Output over input, the reverse of the cut measurements, so a lift comes out positive.
    const auto liftDb = toDb (amplitudeAt (out.left, 56 * bin, fs, length / 2, length) / amplitudeAt (x, 56 * bin, fs, length / 2 - n, length - n));
    EXPECT_NEAR (liftDb, GetParam().expectedDb, 0.5);

    // The largest value on the lift display must agree with the lift measured in the audio.
    auto shown = 0.0f;
    for (const auto& v : r.suppressor->liftDisplay)
        shown = std::max (shown, v.load());
    EXPECT_NEAR (shown, GetParam().expectedDb, 0.5);

    // The strong partials keep their level.
    for (const auto b : {40, 48, 64, 72})
        EXPECT_NEAR (toDb (amplitudeAt (out.left, b * bin, fs, length / 2, length) / 0.2), 0.0, 0.5) << "bin " << b;
}

// Worked from the 16 dB deficit: lift 0.25 gives 4 dB, under its cap of 5.25; lift 0.5 would give
// 8 but is capped at 7.5; lift 1 would give 16 but is capped at 12.
INSTANTIATE_TEST_SUITE_P (Amounts, ResonanceLiftTest,
                          ::testing::Values (LiftCase{0.0f, 0.0}, LiftCase{0.25f, 4.0},
                                             LiftCase{0.5f, 7.5}, LiftCase{1.0f, 12.0}),
                          [] (const auto& testInfo)
                          { return "Lift" + std::to_string ((int)(testInfo.param.lift * 100.0f)); });

//==============================================================================
TEST (ResonanceSuppressor, CutDisplayShowsTheCutBandAndAverage)
{
    const auto fs = 48000.0;
    const auto length = (int)fs;
    const auto x = add (sine (1000.0, fs, 0.5f, length), noise (0.05f, length, 6));

    auto s = defaultSettings();
    s.depth = 1.0f;
    // Full selectivity leaves the noise nearly untouched, so the display should show the sine's
    // band and little else.
    s.selectivity = 1.0f;

    Renderer r (fs);
    r.run (x, s);

    // Band i spans 20 x 1000^(i/128) Hz upwards: 1 kHz is in band 72.
    EXPECT_GT (r.cut[72].load(), 15.0f);
    // 24 dB is the most that depth 1 permits, 6 + 18. Band 72 spans roughly 974 to 1028 Hz.
    EXPECT_LE (r.cut[72].load(), 24.0f);
    // Band 20 starts near 59 Hz, far below the sine, so only a trace of cut is allowed there.
    EXPECT_LT (r.cut[20].load(), 3.0f);
    EXPECT_GT (r.averageCut.load(), 0.0f);
    EXPECT_LT (r.averageCut.load(), 3.0f);

    // A cut must not leak into the lift display.
    for (const auto& v : r.suppressor->liftDisplay)
        EXPECT_EQ (v.load(), 0.0f);
}

TEST (ResonanceSuppressor, MonoTouchesOnlyTheFirstChannel)
{
    const auto fs = 48000.0;
    Signal left (6000, 0.0f);
    left[100] = 1.0f;
    const auto right = noise (0.5f, 6000, 8);

    auto s = defaultSettings();
    s.depth = 0.0f;

    Renderer r (fs);
    // Both channel pointers are still handed over, but with a channel count of 1. The noise on the
    // right must come back bit for bit, not even delayed, while the left impulse appears 2048
    // samples late.
    const auto out = r.run (left, right, s, 512, 1);
    EXPECT_NEAR (out.left[100 + 2048], 1.0f, 1.0e-5f);
    EXPECT_EQ (out.right, right);
}

TEST (ResonanceSuppressor, AttackAndReleaseBelowOneMillisecondCountAsOne)
{
    const auto fs = 48000.0;
    const auto x = add (sine (1000.0, fs, 0.5f, 24000), noise (0.05f, 24000, 9));

    auto s = defaultSettings();
    s.attackMs = 1.0f;
    s.releaseMs = 1.0f;
    Renderer one (fs);
    const auto reference = one.run (x, s);

    s.attackMs = 0.0f;
    s.releaseMs = 0.2f;
    Renderer below (fs);
    // Compares whole vectors for exact equality, so a single differing sample fails. This works
    // because both renderers start fresh and use the same chunk length.
    EXPECT_EQ (below.run (x, s).left, reference.left);
}

// Switched off, the suppressor is not called and its rings keep their audio; switched on
// again, the engine clears them so that no stale audio comes out.
TEST (ResonanceSuppressor, ClearingTheRingsForgetsOldAudio)
{
    const auto fs = 48000.0;
    const auto x = sine (440.0, fs, 0.5f, 4096);
    const Signal silence (4096, 0.0f);

    // Runs the same sequence with and without clearing; the uncleared pass proves that there
    // really was old audio to forget.
    for (const auto clear : {false, true})
    {
        Renderer r (fs);
        r.run (x, defaultSettings());

        if (clear)
            r.suppressor->clearRings();

        // Continues on the same suppressor. Because of the 2048-sample latency, the start of this
        // output comes from the tail of the sine unless the rings were cleared.
        const auto out = r.run (silence, defaultSettings());
        if (clear)
            EXPECT_EQ (rms (out.left, 0, 4096), 0.0);
        else
            EXPECT_GT (rms (out.left, 0, 4096), 0.1); // the fault the clearing mends
    }
}

TEST (ResonanceSuppressor, ResetClearsGainsAndDisplays)
{
    const auto fs = 48000.0;
    const auto x = add (sine (1000.0, fs, 0.5f, 24000), noise (0.05f, 24000, 10));

    auto s = defaultSettings();
    // Lift and depth are both at full, so that the gains and displays have been driven before the
    // reset.
    s.lift = 1.0f;
    s.depth = 1.0f;

    Renderer r (fs);
    r.run (x, s);
    r.suppressor->reset();

    for (const auto& v : r.suppressor->liftDisplay)
        EXPECT_EQ (v.load(), 0.0f);
    for (const auto v : r.suppressor->smoothedCut)
        EXPECT_EQ (v, 0.0f);
    // The run of 24000 samples ends part-way through a hop, 448 samples past the 46th at a hop of
    // 512, so these positions depend on the reset to return to zero.
    EXPECT_EQ (r.suppressor->writePos, 0);
    EXPECT_EQ (r.suppressor->hopCounter, 0);
}
