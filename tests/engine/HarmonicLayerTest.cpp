/*
 * Checks the harmonic layer by rendering test signals through a fresh engine and reading the
 * result. Most tests call measureLayer twice, once with default settings as a reference and once
 * with a single setting changed, then compare the two as a ratio in dB or amplitude. The
 * parameterized suites hold expected values worked out from the setting itself. The remaining
 * tests drive a Rig directly because they need sample-exact output, gated bursts, or the engine's
 * published meter and mono signal.
 */
#include "engine/BandEngine.h"
#include "tests/engine/EngineTestRig.h"

#include <gtest/gtest.h>

// The harmonic layer measured in the engine's output. An Octave Harmonics band at 1 kHz on a
// 1 kHz sine puts a 2 kHz partial on the harmonics bus and nothing at 2 kHz reaches the output
// any other way, so the output's 2 kHz is the layer.

using namespace engine_rig;

namespace
{
constexpr double fs = 48000.0;
// Half a second at 48 kHz. The window covers the last 0.1 s, samples 19200 to 23999, so 0.4 s pass
// for filters and glides to settle before anything is measured.
constexpr int length = 24000;
constexpr int window = 4800; // whole periods of 1 and 2 kHz
constexpr int windowStart = length - window;

void addOctaveBand (EngineParams& p, int place = 0)
{
    auto& band = p.bands[0];
    band.on = true;
    band.kind = kindHarmonics;
    band.hmode = 3; // Octave: H2 only
    band.freq = 1000.0f;
    band.gain = 12.0f;
    band.q = 1.0f;
    band.place = place;
}

struct Measured
{
    // Peak amplitudes: left and right are read at 2 kHz, fundamentalLeft at 1 kHz.
    double left, right, fundamentalLeft;
};

// Each call builds its own Rig, so no state carries over between a reference and its comparison.
// configure runs after the band is added and can therefore override the band as well as the layer
// settings.
Measured measureLayer (const std::function<void (EngineParams&)>& configure, int numChannels = 2)
{
    Rig rig (fs);
    addOctaveBand (rig.params);
    configure (rig.params);
    const auto out = rig.render (sine (1000.0, 0.25f, length, fs), numChannels);
    return {amplitudeAt (out.left, 2000.0, fs, windowStart, window),
            amplitudeAt (out.right, 2000.0, fs, windowStart, window),
            amplitudeAt (out.left, 1000.0, fs, windowStart, window)};
}

const auto noChange = [] (EngineParams&) {};
} // namespace

// Equality is exact, sample by sample, although two generating bands and pfOn are active: with the
// layer off the signal may not pass through any arithmetic that rounds.
TEST (HarmonicLayer, LayerOffIsAnIdentity)
{
    Rig rig (fs);
    addOctaveBand (rig.params);
    rig.params.bands[1] = rig.params.bands[0];
    rig.params.bands[1].kind = kindSaturation;
    rig.params.pfOn = true;
    rig.params.layerOn = false;

    const auto input = concat (sine (220.0, 0.3f, 12000, fs), noise (0.3f, 12000, 3));
    const auto out = rig.render (input);

    for (int i = 0; i < input.size(); ++i)
    {
        ASSERT_EQ (out.left[(size_t)i], input.left[(size_t)i]) << i;
        ASSERT_EQ (out.right[(size_t)i], input.right[(size_t)i]) << i;
    }

    EXPECT_EQ (rig.engine->layerLevel.load(), 0.0f);
    EXPECT_EQ (*std::max_element (rig.engine->blockLayerMono.begin(), rig.engine->blockLayerMono.end()), 0.0f);
}

struct LevelCase
{
    float layerDb;
};

class HarmonicLayerLevel : public ::testing::TestWithParam<LevelCase>
{
};

TEST_P (HarmonicLayerLevel, ScalesTheLayerByItsLevel)
{
    const auto reference = measureLayer (noChange);
    // Guards the ratios below: without a clearly present 2 kHz partial they would compare noise
    // with noise.
    ASSERT_GT (reference.left, 0.01);

    const auto layerDb = GetParam().layerDb;
    const auto m = measureLayer ([layerDb] (EngineParams& p)
                                 { p.layerDb = layerDb; });
    EXPECT_NEAR (toDb (m.left / reference.left), layerDb, 0.01);
    EXPECT_NEAR (toDb (m.right / reference.right), layerDb, 0.01);
    // The layer level must leave the dry tone alone, here to within 0.1 %.
    EXPECT_NEAR (m.fundamentalLeft, reference.fundamentalLeft, 1.0e-3 * reference.fundamentalLeft);
}

INSTANTIATE_TEST_SUITE_P (Levels, HarmonicLayerLevel, ::testing::Values (LevelCase{-24.0f}, LevelCase{-6.0f}, LevelCase{6.0f}, LevelCase{12.0f}));

TEST (HarmonicLayer, SoloPlaysOnlyTheLayer)
{
    const auto reference = measureLayer (noChange);
    const auto soloed = measureLayer ([] (EngineParams& p)
                                      { p.layerSolo = true; });

    EXPECT_NEAR (toDb (soloed.left / reference.left), 0.0, 0.01);
    // Shows that the dry sine passes at its input amplitude of 0.25, which makes 0.25 the right
    // base for the next check: soloed, the 1 kHz residue must stay below 0.0025.
    EXPECT_NEAR (reference.fundamentalLeft, 0.25, 0.001);
    EXPECT_LT (toDb (soloed.fundamentalLeft / 0.25), -40.0);
}

//==============================================================================
struct FilterCase
{
    float low, high;
    bool highPassOn, lowPassOn;
};

class HarmonicLayerFilters : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P (HarmonicLayerFilters, ShapeTheLayerWithTheirResponse)
{
    const auto c = GetParam();
    const auto reference = measureLayer (noChange);
    const auto m = measureLayer ([c] (EngineParams& p)
                                 {
                                     p.layerLow = c.low;
                                     p.layerHigh = c.high; });

    // Both sections share this damping. The last three coefficients choose the response: 1, -k, -1
    // for the high-pass and 0, 0, 1 for the low-pass. The sections run in series, so their dB
    // values add. With a high-pass corner at 2000 Hz the gain at 2 kHz is 1 / k, about -3 dB.
    const auto k = 1.4142271f;
    auto expectedDb = 0.0f;

    if (c.highPassOn)
        expectedDb += sectionMagnitudeDb ({prewarp (c.low, fs), k, 1.0f, -k, -1.0f}, 2000.0f, fs);

    if (c.lowPassOn)
        expectedDb += sectionMagnitudeDb ({prewarp (c.high, fs), k, 0.0f, 0.0f, 1.0f}, 2000.0f, fs);

    EXPECT_NEAR (toDb (m.left / reference.left), expectedDb, 0.05) << c.low << " " << c.high;
}

// The flags state which filters should count as active: a low corner of 20 or 21 Hz and a high
// corner of 19900 or 20000 Hz are expected off, while 22 Hz and 19899 Hz are expected on.
INSTANTIATE_TEST_SUITE_P (Corners, HarmonicLayerFilters,
                          ::testing::Values (FilterCase{4000.0f, 20000.0f, true, false},
                                             FilterCase{2000.0f, 20000.0f, true, false},
                                             FilterCase{20.0f, 1000.0f, false, true},
                                             FilterCase{1500.0f, 2500.0f, true, true},
                                             FilterCase{21.0f, 19900.0f, false, false}, // both at their off edges
                                             FilterCase{22.0f, 19899.0f, true, true}));

//==============================================================================
// A band placed Left puts the layer in the left channel only; width spreads or narrows it.
struct WidthCase
{
    float width;
    double left, right; // 2 kHz amplitude relative to the left channel at width 1
};

class HarmonicLayerWidth : public ::testing::TestWithParam<WidthCase>
{
};

TEST_P (HarmonicLayerWidth, MovesTheLayerBetweenMidAndSide)
{
    const auto c = GetParam();
    const auto leftOnly = [] (EngineParams& p)
    { p.bands[0].place = 3; };
    // Both channels are later divided by this left amplitude, since the reference's right channel
    // carries next to no layer to divide by.
    const auto reference = measureLayer (leftOnly);
    const auto m = measureLayer ([&] (EngineParams& p)
                                 {
                                     leftOnly (p);
                                     p.layerWidth = c.width; });

    EXPECT_NEAR (m.left / reference.left, c.left, 1.0e-3) << c.width;
    EXPECT_NEAR (m.right / reference.left, c.right, 1.0e-3) << c.width;
}

// A left-only layer of 1 has mid 0.5 and side 0.5, and width scales the side: left is 0.5 + 0.5 *
// width, right is 0.5 - 0.5 * width. Width 2 gives 1.5 and -0.5; the measured amplitude drops the
// sign, hence 0.5.
INSTANTIATE_TEST_SUITE_P (Widths, HarmonicLayerWidth,
                          ::testing::Values (WidthCase{1.0f, 1.0, 0.0},
                                             WidthCase{0.0f, 0.5, 0.5},
                                             WidthCase{0.5f, 0.75, 0.25},
                                             WidthCase{2.0f, 1.5, 0.5}));

// One channel has no side signal, so width must not alter even the last bit.
TEST (HarmonicLayer, WidthLeavesAMonoLayerAlone)
{
    const auto reference = measureLayer (noChange, 1);

    for (const auto width : {0.0f, 2.0f})
    {
        const auto m = measureLayer ([width] (EngineParams& p)
                                     { p.layerWidth = width; },
                                     1);
        EXPECT_EQ (m.left, reference.left) << width;
    }
}

//==============================================================================
// On a steady tone the punch detector sees no transient: positive punch lowers the layer to
// 1 - punch, negative punch leaves it.
struct SteadyPunchCase
{
    float punch;
    double lowestDb, highestDb;
};

class HarmonicLayerSteadyPunch : public ::testing::TestWithParam<SteadyPunchCase>
{
};

TEST_P (HarmonicLayerSteadyPunch, SetsTheLevelBetweenTransients)
{
    const auto c = GetParam();
    const auto reference = measureLayer (noChange);
    const auto m = measureLayer ([c] (EngineParams& p)
                                 { p.layerPunch = c.punch; });
    const auto changeDb = toDb (m.left / reference.left);
    EXPECT_GE (changeDb, c.lowestDb) << c.punch;
    EXPECT_LE (changeDb, c.highestDb) << c.punch;
}

// Punch 1 leaves a gain of 0, so only a ceiling of -100 dB matters and -400 is just a wide floor.
// Punch 0.5 halves the layer, 20 * log10 (0.5) = -6.02 dB. Punch -1 may not raise the level at
// all.
INSTANTIATE_TEST_SUITE_P (Amounts, HarmonicLayerSteadyPunch,
                          ::testing::Values (SteadyPunchCase{1.0f, -400.0, -100.0},
                                             SteadyPunchCase{0.5f, -6.03, -6.01},
                                             SteadyPunchCase{-1.0f, -0.01, 0.0}));

TEST (HarmonicLayer, PunchFollowsTheInputsTransients)
{
    // Tone bursts: 100 ms on, 200 ms off. The layer at each onset against its level late in
    // the burst, soloed so the output is the layer itself.
    const auto period = 14400;
    // 4800 samples are 100 ms. The period of 14400 samples holds 300 whole cycles of 1 kHz, so
    // every burst starts at the same phase.
    const auto on = 4800;
    auto input = sine (1000.0, 0.25f, 5 * period, fs);

    for (int i = 0; i < input.size(); ++i)
        if (i % period >= on)
            input.left[(size_t)i] = input.right[(size_t)i] = 0.0f;

    auto onsetOverSustainDb = [&] (float punch)
    {
        Rig rig (fs);
        addOctaveBand (rig.params);
        rig.params.layerSolo = true;
        rig.params.layerPunch = punch;
        const auto out = rig.render (input);
        // Measures the fifth and last burst, after four have settled the detector. The onset
        // window runs from 5 to 15 ms into the burst, the sustain window over its final 20 ms;
        // both hold whole cycles.
        const auto start = 4 * period;
        return toDb (rms (out.left, start + 240, 480) / rms (out.left, start + on - 960, 960));
    };

    // The ratio without punch is subtracted, so the limits below judge just what punch adds: 1
    // must lift the onset over the sustain by more than 12 dB, -1 must pull it down by more than 3
    // dB.
    const auto plain = onsetOverSustainDb (0.0f);
    EXPECT_GT (onsetOverSustainDb (1.0f) - plain, 12.0);
    EXPECT_LT (onsetOverSustainDb (-1.0f) - plain, -3.0);
}

//==============================================================================
TEST (HarmonicLayer, PublishesItsMonoSignalAndMeter)
{
    Rig rig (fs);
    // Left placement at width 0.5 makes the channels differ, about 0.75 to 0.25, so a mono signal
    // copied from one channel would not match their average.
    addOctaveBand (rig.params, 3);
    rig.params.layerSolo = true;
    rig.params.layerWidth = 0.5f;
    const auto block = 480;
    const auto out = rig.render (sine (1000.0, 0.25f, length, fs), 2, block);

    // The last host block was one chunk at offset 0.
    for (int i = 0; i < block; ++i)
    {
        const auto at = (size_t)(length - block + i);
        ASSERT_EQ (rig.engine->blockLayerMono[(size_t)i], (out.left[at] + out.right[at]) * 0.5f) << i;
    }

    // The meter is the chunk's RMS of the layer's left channel.
    const auto lastRms = rms (out.left, length - block, block);
    EXPECT_NEAR (rig.engine->layerLevel.load(), lastRms, 0.02 * lastRms);

    // With the layer off, the meter falls by 0.92 per chunk.
    const auto before = rig.engine->layerLevel.load();
    // Reuses the same rig because the meter has to fall from the value just read. The factor is
    // applied twice since the 1024 samples are expected to run as two chunks, leaving 0.8464 of
    // the earlier level.
    rig.params.layerOn = false;
    rig.render (sine (1000.0, 0.25f, 1024, fs));
    EXPECT_NEAR (rig.engine->layerLevel.load(), before * 0.92f * 0.92f, 1.0e-6f);
}
