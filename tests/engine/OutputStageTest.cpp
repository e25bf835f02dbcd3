/*
 * Checks the last stage of BandEngine from outside: each test sets parameters on a Rig, renders a
 * known signal and measures what comes back. Where the result can be derived, as for the level
 * ramp, the blend weights or the listen filters, it is compared with that figure; elsewhere two
 * rigs that differ in one setting are compared, or one rig before and after a switch. A Rig keeps
 * its engine between render calls, so the order of renderings within a test matters: later ones
 * build on the level, gain or delay contents that earlier ones left.
 */
#include "engine/BandEngine.h"
#include "tests/engine/EngineTestRig.h"
#include "tests/helpers/AllocationCounter.h"

#include <gtest/gtest.h>

// The output stage measured through the whole engine: level and ramp, mix, delta, auto gain,
// solo listening, and the alignment of dry and wet with the resonance suppressor's latency.

using namespace engine_rig;

namespace
{
// Writes only the fields given here and switches the band on; its other fields keep the rig's
// values unless a test sets them itself.
void setBand (EngineParams& p, int b, int kind, int type, float freq, float gain, float q = 1.0f)
{
    auto& band = p.bands[b];
    band.on = true;
    band.kind = kind;
    band.type = type;
    band.freq = freq;
    band.gain = gain;
    band.q = q;
}

// Compares a from offset on with b from its start: with an offset of 2, a[2] is held against b[0].
// b needs at least a.size() - offset samples. A failed ASSERT leaves this helper only, so the
// calling test goes on.
void expectIdentical (const Stereo& a, const Stereo& b, int offset = 0)
{
    for (int i = offset; i < a.size(); ++i)
    {
        ASSERT_EQ (a.left[(size_t)i], b.left[(size_t)(i - offset)]) << "left " << i;
        ASSERT_EQ (a.right[(size_t)i], b.right[(size_t)(i - offset)]) << "right " << i;
    }
}
} // namespace

//==============================================================================
TEST (OutputStage, DefaultsPassAudioBitIdentical)
{
    const auto input = noise (0.5f, 3000, 1);

    for (const auto channels : {1, 2})
    {
        Rig rig;
        // Odd block sizes put chunk edges everywhere.
        const auto out = rig.render (input, channels, 700);
        auto expected = input;

        // In mono the rig is expected to hand back the left channel on both sides.
        if (channels == 1)
            expected.right = expected.left;

        expectIdentical (out, expected);
        // With default settings both meters must read exactly zero, not merely a small value.
        EXPECT_EQ (rig.engine->autoGainDb.load(), 0.0f);
        EXPECT_EQ (rig.engine->layerLevel.load(), 0.0f);
    }
}

TEST (OutputStage, OutputLevelRampsLinearlyOver30Ms)
{
    Rig rig;
    Stereo dc;
    // A constant input makes the output trace the gain itself, and different values left and right
    // would show swapped channels.
    dc.left.assign (4000, 0.5f);
    dc.right.assign (4000, -0.25f);
    // Set before the first rendering, yet the ramp is expected to start from unity: the engine
    // begins at 0 dB and moves to the level asked for.
    rig.params.out = -6.0f;

    const auto out = rig.render (dc);
    const auto target = std::pow (10.0f, 0.05f * -6.0f);
    const auto rampLength = 1440; // 30 ms at 48 kHz

    for (const auto i : {0, 100, 719, 1438})
    {
        // The first sample is already one step down, hence i + 1. The target is about 0.5012, so
        // at i = 719, half way, the gain should be about 0.7506, and at 1438 one step is still
        // left.
        const auto expected = 1.0f + (target - 1.0f) * (float)(i + 1) / (float)rampLength;
        EXPECT_NEAR (out.left[(size_t)i], 0.5f * expected, 2.0e-5f) << i;
        EXPECT_NEAR (out.right[(size_t)i], -0.25f * expected, 2.0e-5f) << i;
    }

    // From sample 1439 on the level must equal the target exactly, so the ramp has to land on it
    // without leftover rounding from its steps.
    for (int i = rampLength - 1; i < dc.size(); ++i)
        ASSERT_EQ (out.left[(size_t)i], 0.5f * target) << i;

    // A new level ramps from where the old one stood.
    rig.params.out = 6.0f;
    const auto louder = rig.render (dc);
    // The same rig still stands at 0.5012. One step towards 1.9953 adds 1.4941 / 1440, about
    // 0.00104, so the first sample is about 0.2511; a restart from unity would give about 0.5.
    EXPECT_NEAR (louder.left[0], 0.5f * (target + (std::pow (10.0f, 0.3f) - target) / rampLength), 2.0e-5f);
    EXPECT_NEAR (louder.left[3999], 0.5f * std::pow (10.0f, 0.3f), 1.0e-6f);
}

//==============================================================================
// Mix and delta against a rendering of the wet signal alone, with a band that changes the sound.
struct MixDeltaCase
{
    float mix;
    bool delta;
    float dryWeight; // output = dryWeight x dry + wetWeight x wet
    float wetWeight;
};

class OutputMixDelta : public ::testing::TestWithParam<MixDeltaCase>
{
};

TEST_P (OutputMixDelta, BlendsDryAndWetAsTheControlsSay)
{
    const auto c = GetParam();
    const auto input = noise (0.3f, 4096, 7);

    // Mix and delta stay at their defaults here, which give the wet signal alone. Both rigs start
    // fresh with the same band, so their filters run through the same states and can be compared
    // sample by sample.
    Rig wetRig;
    setBand (wetRig.params, 0, kindEq, filterBell, 1000.0f, 9.0f);
    const auto wet = wetRig.render (input);

    Rig rig;
    setBand (rig.params, 0, kindEq, filterBell, 1000.0f, 9.0f);
    rig.params.mix = c.mix;
    rig.params.delta = c.delta;
    const auto out = rig.render (input);

    for (int i = 0; i < input.size(); ++i)
    {
        ASSERT_NEAR (out.left[(size_t)i], c.dryWeight * input.left[(size_t)i] + c.wetWeight * wet.left[(size_t)i], 1.0e-6f) << i;
        ASSERT_NEAR (out.right[(size_t)i], c.dryWeight * input.right[(size_t)i] + c.wetWeight * wet.right[(size_t)i], 1.0e-6f) << i;
    }
}

// Without delta the weights are 1 - mix and mix; with it the output is mix x (wet - dry), so the
// dry weight turns negative: mix 0.5 gives -0.5 and 0.5, and mix 0 gives silence.
INSTANTIATE_TEST_SUITE_P (Cases, OutputMixDelta,
                          ::testing::Values (MixDeltaCase{1.0f, false, 0.0f, 1.0f},
                                             MixDeltaCase{0.0f, false, 1.0f, 0.0f},
                                             MixDeltaCase{0.3f, false, 0.7f, 0.3f},
                                             MixDeltaCase{1.0f, true, -1.0f, 1.0f},
                                             MixDeltaCase{0.5f, true, -0.5f, 0.5f},
                                             MixDeltaCase{0.0f, true, 0.0f, 0.0f}));

TEST (OutputStage, MixZeroGivesTheDryInputExactly)
{
    const auto input = noise (0.3f, 2000, 3);
    Rig rig;
    setBand (rig.params, 0, kindEq, filterBell, 1000.0f, 9.0f);
    // A nonlinear band joins the EQ, so any trace of the wet path would show; the comparison has
    // no tolerance.
    setBand (rig.params, 1, kindSaturation, filterBell, 500.0f, 18.0f);
    rig.params.mix = 0.0f;
    expectIdentical (rig.render (input), input);
}

TEST (OutputStage, DeltaIsSilentWhenNothingChangesTheSound)
{
    const auto input = noise (0.5f, 2000, 4);
    Rig rig;
    // No band is set, so wet and dry must agree to the last bit for their difference to be exactly
    // zero.
    rig.params.delta = true;
    const auto out = rig.render (input);

    for (int i = 0; i < input.size(); ++i)
    {
        ASSERT_EQ (out.left[(size_t)i], 0.0f) << i;
        ASSERT_EQ (out.right[(size_t)i], 0.0f) << i;
    }
}

//==============================================================================
TEST (AutoGain, BringsABoostBackToTheInputLoudness)
{
    Rig rig;
    setBand (rig.params, 0, kindEq, filterBell, 1000.0f, 9.0f);
    rig.params.autoGain = true;

    // The correction follows slow averages, so the signal runs for 8 s and only its last 0.1 s is
    // measured.
    const auto seconds = 8;
    const auto input = sine (1000.0, 0.1f, seconds * 48000, rig.fs);
    const auto out = rig.render (input);

    const auto last = input.size() - 4800;
    const auto changeDb = toDb (rms (out.left, last, 4800) / rms (input.left, last, 4800));
    EXPECT_NEAR (changeDb, 0.0, 0.5);
    // The tone sits at the centre of the bell and is raised by the full 9 dB. autoGainDb holds the
    // correction, not the boost, hence the minus sign.
    EXPECT_NEAR (rig.engine->autoGainDb.load(), -9.0f, 0.5f);
}

TEST (AutoGain, CorrectionStopsAtTwelveDecibels)
{
    Rig rig;
    setBand (rig.params, 0, kindEq, filterBell, 1000.0f, 18.0f);
    rig.params.autoGain = true;
    rig.render (sine (1000.0, 0.05f, 8 * 48000, rig.fs));
    // An 18 dB boost asks for -18 dB, but the gain stops at a factor of 0.25, which is about
    // -12.04 dB.
    EXPECT_NEAR (rig.engine->autoGainDb.load(), 20.0f * std::log10 (0.25f), 0.05f);
}

TEST (AutoGain, HoldsItsGainWhenThereIsNothingToMeasure)
{
    Rig rig;
    setBand (rig.params, 0, kindEq, filterBell, 1000.0f, 9.0f);
    rig.params.autoGain = true;
    rig.render (sine (1000.0, 0.1f, 8 * 48000, rig.fs));
    const auto settledDb = rig.engine->autoGainDb.load();
    // The steps below only mean something if the gain has settled first, so the test ends here if
    // it has not.
    ASSERT_NEAR (settledDb, -9.0f, 0.5f);

    // A tone far below the measuring floor, long enough for both averages to sink under it:
    // it must come out at the corrected level, not boosted by the band.
    const auto quiet = sine (1000.0, 1.0e-5f, 40 * 48000, rig.fs);
    const auto quietOut = rig.render (quiet);
    const auto last = quiet.size() - 4800;
    // Boost and held correction cancel, so the tone leaves at the level it came in. Had the gain
    // drifted back to 0 dB, this would read about 9 dB.
    EXPECT_NEAR (toDb (amplitudeAt (quietOut.left, 1000.0, rig.fs, last, 4800) / 1.0e-5), 0.0, 1.0);
    EXPECT_NEAR (rig.engine->autoGainDb.load(), settledDb, 0.5f);

    // Digital silence, then the tone again: it returns at the level it left with.
    Stereo silence;
    silence.left.assign (5 * 48000, 0.0f);
    silence.right = silence.left;
    rig.render (silence);
    EXPECT_NEAR (rig.engine->autoGainDb.load(), settledDb, 0.5f);

    const auto back = sine (1000.0, 0.1f, 4800, rig.fs);
    const auto backOut = rig.render (back);
    // Only the second half of the 0.1 s is measured, which leaves out the filter's start after
    // silence. The window is far too short for a lost correction to be learned again.
    EXPECT_NEAR (toDb (amplitudeAt (backOut.left, 1000.0, rig.fs, 2400, 2400) / 0.1), 0.0, 1.0);
}

TEST (AutoGain, ASoloedBandFreezesAndBypassesIt)
{
    Rig rig;
    setBand (rig.params, 0, kindEq, filterBell, 1000.0f, 9.0f);
    rig.params.autoGain = true;
    rig.render (sine (1000.0, 0.1f, 6 * 48000, rig.fs));
    const auto settledDb = rig.engine->autoGainDb.load();

    // Soloed on the rig that has just settled near -9 dB, so there is a correction to freeze and
    // to leave out of the output.
    rig.params.soloBand = 0;
    const auto input = sine (1000.0, 0.1f, 4 * 48000, rig.fs);
    const auto out = rig.render (input);
    // Exact equality: even a small update during the 4 s of solo would fail.
    EXPECT_EQ (rig.engine->autoGainDb.load(), settledDb);

    // The soloed band's boost is heard in full: the listen band-pass is unity at its centre.
    const auto last = input.size() - 4800;
    EXPECT_NEAR (toDb (amplitudeAt (out.left, 1000.0, rig.fs, last, 4800) / 0.1), 9.0, 0.3);
}

//==============================================================================
// Solo listening: the soloed band's region of the processed signal. Three partials go through a
// flat-gain band; each comes out shaped by the band's own filter and the listen filter.
struct SoloCase
{
    int type;
    float q;
    SvfSection (*listen) (float g, float q);
};

class SoloListen : public ::testing::TestWithParam<SoloCase>
{
};

SvfSection lowPassListen (float g, float)
{
    // The second value sits where bandPassListen puts 1 / q, so 1.4142271 corresponds to a q of
    // about 0.7071. The last three weight the input, band and low outputs; here the low output
    // alone is taken. The unnamed parameter keeps the signature that SoloCase::listen needs.
    return {g, 1.4142271f, 0.0f, 0.0f, 1.0f};
}
SvfSection highPassListen (float g, float)
{
    // High pass as what is left of the input once the damped band output and the low output are
    // subtracted.
    return {g, 1.4142271f, 1.0f, -1.4142271f, -1.0f};
}
SvfSection bandPassListen (float g, float q)
{
    // Weighting the band output by k makes the gain 1 at the centre whatever the width. A q of 0.1
    // is raised to 0.3, giving k of about 3.33; without the floor it would be 10.
    const auto k = 1.0f / std::max (q, 0.3f);
    return {g, k, 0.0f, k, 0.0f};
}

TEST_P (SoloListen, PassesOnlyTheBandsRegion)
{
    const auto c = GetParam();
    const double fs = 48000.0;
    const float bandHz = 1000.0f;
    const float partials[] = {100.0f, 1000.0f, 10000.0f};

    Stereo input;
    input.left.assign (24000, 0.0f);

    for (const auto f : partials)
    {
        const auto tone = sine (f, 0.2f, 24000, fs);

        for (size_t i = 0; i < input.left.size(); ++i)
            input.left[i] += tone.left[i];
    }

    input.right = input.left;

    Rig rig (fs);
    // Band 3 rather than band 0, so solo has to follow the index. At 0 dB a bell, shelf or tilt is
    // flat, but a notch or cut still shapes the signal, which is why its own response is part of
    // the expectation.
    setBand (rig.params, 3, kindEq, c.type, bandHz, 0.0f, c.q);
    rig.params.soloBand = 3;
    const auto out = rig.render (input);

    const auto band = designFilter (c.type, bandHz, 0.0f, c.q, rig.params.bands[3].slope, fs);
    const auto listen = c.listen (prewarp (bandHz, fs), c.q);

    for (const auto f : partials)
    {
        // The filters run in series, so their decibels add. The 4800 samples measured hold 10, 100
        // and 1000 whole cycles of the partials, which keeps them from leaking into each other.
        const auto expectedDb = filterMagnitudeDb (band, f, fs) + sectionMagnitudeDb (listen, f, fs);
        const auto measuredDb = toDb (amplitudeAt (out.left, f, fs, 19200, 4800) / 0.2);

        // Deep in a stop band, as at the centre of the notch, a close comparison would measure
        // rounding and residue, so only an upper bound is asked for.
        if (expectedDb > -70.0f)
            EXPECT_NEAR (measuredDb, expectedDb, 0.3) << f << " Hz";
        else
            EXPECT_LT (measuredDb, -60.0) << f << " Hz";

        EXPECT_NEAR (toDb (amplitudeAt (out.right, f, fs, 19200, 4800) / 0.2), measuredDb, 0.01) << f << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Types, SoloListen,
                          ::testing::Values (SoloCase{filterBell, 2.0f, bandPassListen},
                                             SoloCase{filterNotch, 0.1f, bandPassListen}, // Q floor 0.3
                                             SoloCase{filterLowShelf, 1.0f, lowPassListen},
                                             SoloCase{filterLowCut, 0.7f, lowPassListen},
                                             SoloCase{filterHighShelf, 1.0f, highPassListen},
                                             SoloCase{filterHighCut, 0.7f, highPassListen},
                                             SoloCase{filterTilt, 1.0f, highPassListen}));

TEST (SoloListen, HarmonicsGoWithASoloedHarmonicsOrSaturationBandOnly)
{
    const double fs = 48000.0;
    const auto input = sine (1000.0, 0.25f, 24000, fs);

    struct Case
    {
        int kind;
        bool hearsHarmonics;
    };

    for (const auto c : {Case{kindHarmonics, true}, Case{kindSaturation, true}, Case{kindEq, false}})
    {
        Rig rig (fs);
        // The EQ band gets no gain, while the other two get 12 dB.
        setBand (rig.params, 0, c.kind, filterBell, 1000.0f, c.kind == kindEq ? 0.0f : 12.0f);
        rig.params.bands[0].harm = 0.8f;   // an EQ band that carries harmonics
        rig.params.bands[0].hmode = 3;     // Octave
        rig.params.bands[0].character = 4; // Even

        const auto normal = rig.render (input);
        const auto h2 = amplitudeAt (normal.left, 2000.0, fs, 19200, 4800);
        // The ratios below divide by h2, so there must be a second harmonic to start with.
        ASSERT_GT (h2, 1.0e-3) << c.kind;

        rig.params.soloBand = 0;
        // Same rig, so the harmonics are already running when solo comes on.
        const auto soloed = rig.render (input);
        const auto soloedH2 = amplitudeAt (soloed.left, 2000.0, fs, 19200, 4800);

        // The host carries nothing at 2 kHz, so what is heard there is the bus alone.
        if (c.hearsHarmonics)
            EXPECT_NEAR (toDb (soloedH2 / h2), 0.0, 0.5) << c.kind;
        else
            EXPECT_LT (toDb (soloedH2 / h2), -40.0) << c.kind;
    }
}

//==============================================================================
// Alignment: with the suppressor on at zero depth it passes the signal unchanged, one FFT length
// late; the dry input and the harmonics bus are delayed to match.
struct AlignmentCase
{
    // latency is in samples and grows with the rate: 2048 at 48 kHz, 4096 at 96 kHz and 8192 at
    // 192 kHz all last about 42.7 ms.
    double fs;
    int channels;
    int latency;
};

class LatencyAlignment : public ::testing::TestWithParam<AlignmentCase>
{
};

TEST_P (LatencyAlignment, OutputIsTheInputOneFftLengthLate)
{
    const auto c = GetParam();
    // Three FFT lengths and a bit more, so the comparison goes on well past the first delayed
    // samples.
    const auto input = noise (0.4f, 3 * c.latency + 1000, 11);

    Rig rig (c.fs);
    rig.params.resoOn = true;
    rig.params.resoDepth = 0.0f;
    // The comparisons index by c.latency, so a different FFT size must stop the test here.
    ASSERT_EQ (rig.engine->resonanceSuppressor.fftSize, c.latency);

    const auto out = rig.render (input, c.channels);

    for (int i = 0; i < c.latency; ++i)
        ASSERT_NEAR (out.left[(size_t)i], 0.0f, 1.0e-6f) << i;

    // The signal has gone through the transform and back, so rounding is allowed for; the dry path
    // below is a pure delay and must match exactly.
    for (int i = c.latency; i < input.size(); ++i)
        ASSERT_NEAR (out.left[(size_t)i], input.left[(size_t)(i - c.latency)], 1.0e-5f) << i;

    if (c.channels == 2)
    {
        for (int i = c.latency; i < input.size(); ++i)
            ASSERT_NEAR (out.right[(size_t)i], input.right[(size_t)(i - c.latency)], 1.0e-5f) << i;
    }

    // Mix 0 plays the delayed dry input itself.
    Rig dryRig (c.fs);
    dryRig.params.resoOn = true;
    // resoDepth keeps its default: at mix 0 the suppressed signal is not heard, whatever the
    // depth.
    dryRig.params.mix = 0.0f;
    const auto dry = dryRig.render (input, c.channels);

    for (int i = 0; i < input.size(); ++i)
        ASSERT_EQ (dry.left[(size_t)i], i < c.latency ? 0.0f : input.left[(size_t)(i - c.latency)]) << i;
}

INSTANTIATE_TEST_SUITE_P (Rates, LatencyAlignment,
                          ::testing::Values (AlignmentCase{44100.0, 2, 2048},
                                             AlignmentCase{48000.0, 1, 2048},
                                             AlignmentCase{96000.0, 2, 4096},
                                             AlignmentCase{192000.0, 2, 8192}));

TEST (LatencyAlignment, DryBandsAndLayerStayInLineUnderMix)
{
    // A band chain, a harmonics band and pitch follow, half mixed and then as delta: switching
    // the suppressor on (at zero depth) must only delay the result.
    const double fs = 48000.0;
    const auto input = concat (sine (220.0, 0.3f, 12000, fs), noise (0.2f, 12000, 5));

    // Shared by both rigs, so the suppressor switch is their only difference.
    auto configure = [] (EngineParams& p)
    {
        setBand (p, 0, kindEq, filterBell, 800.0f, 6.0f);
        setBand (p, 1, kindHarmonics, filterBell, 440.0f, 12.0f);
        p.pfOn = true;
        p.mix = 0.5f;
        p.resoDepth = 0.0f;
    };

    for (const auto delta : {false, true})
    {
        Rig plain (fs);
        configure (plain.params);
        plain.params.delta = delta;
        const auto reference = plain.render (input);

        Rig suppressed (fs);
        configure (suppressed.params);
        suppressed.params.delta = delta;
        suppressed.params.resoOn = true;
        const auto out = suppressed.render (input);

        const auto latency = suppressed.engine->resonanceSuppressor.fftSize;
        auto worst = 0.0;

        // A dry path or bus that was not delayed along with the rest would add at the wrong time,
        // and the error would be about as large as the signal, far above 2.0e-5.
        for (int i = latency; i < input.size(); ++i)
            worst = std::max (worst, (double)std::abs (out.left[(size_t)i] - reference.left[(size_t)(i - latency)]));

        EXPECT_LT (worst, 2.0e-5) << "delta " << delta;
        EXPECT_GT (rms (reference.left, 0, input.size()), 0.01);
    }
}

//==============================================================================
TEST (ResonanceSwitch, SwitchingOnAgainDoesNotReplayOldAudio)
{
    Rig rig;
    rig.params.resoOn = true;
    // Fills the suppressor's buffers with loud noise; that is the audio that must not return.
    rig.render (noise (0.5f, 24000, 2));

    // Off for a while over silence, then on again over silence: nothing may come out.
    Stereo silence;
    silence.left.assign (48000, 0.0f);
    silence.right = silence.left;

    rig.params.resoOn = false;
    rig.render (silence);
    rig.params.resoOn = true;
    // Copied before the counter starts. The blocks are then fed by hand because rig.render returns
    // a new Stereo, whose memory would be counted too.
    auto out = silence;

    {
        // Clearing the rings on the way back in happens on the audio thread.
        testing_helpers::ScopedAllocationCounter counter;

        for (int start = 0; start < silence.size(); start += 512)
        {
            float* channels[2]{out.left.data() + start, out.right.data() + start};
            rig.engine->process (channels, 2, std::min (512, silence.size() - start), nullptr, 0, rig.params, {});
        }

        EXPECT_EQ (counter.getCount(), 0u);
    }

    for (int i = 0; i < silence.size(); ++i)
    {
        ASSERT_EQ (out.left[(size_t)i], 0.0f) << i;
        ASSERT_EQ (out.right[(size_t)i], 0.0f) << i;
    }
}

TEST (ResonanceSwitch, DisplaysHoldAtZeroWhileOff)
{
    Rig rig;
    rig.params.resoOn = true;
    rig.params.resoDepth = 1.0f;
    rig.params.resoSelect = 0.0f;
    rig.params.resoLift = 1.0f;

    // A tone that stands out of a noise floor is cut; partials a little weaker than their
    // neighbours are lifted.
    auto input = noise (0.01f, 48000, 9);
    // The partial at 1500 Hz is about 9.5 dB below its neighbours, a dip for the lift to fill,
    // while the strong ones stand out for the cut.
    for (const auto& [f, a] : {std::pair{1000.0, 0.3f}, std::pair{1250.0, 0.3f}, std::pair{1500.0, 0.1f}, std::pair{1750.0, 0.3f}})
    {
        const auto tone = sine (f, a, input.size(), rig.fs);
        for (size_t i = 0; i < input.left.size(); ++i)
        {
            input.left[i] += tone.left[i];
            input.right[i] += tone.right[i];
        }
    }

    rig.render (input);

    auto largestCut = 0.0f;
    for (const auto& cut : rig.engine->resonanceCut)
        largestCut = std::max (largestCut, cut.load());

    auto largestLift = 0.0f;
    for (const auto& lift : rig.engine->resonanceSuppressor.liftDisplay)
        largestLift = std::max (largestLift, lift.load());

    // Without these the zeros checked below would prove nothing, since the displays might never
    // have moved.
    ASSERT_GT (largestCut, 1.0f);
    ASSERT_GT (largestLift, 0.5f);
    ASSERT_GT (rig.engine->resonanceAverageCut.load(), 0.0f);

    rig.params.resoOn = false;
    Stereo block;
    // A single block of 512 samples is shorter than the 2048-sample FFT, so the displays have to
    // be cleared by the switch itself, not by a next frame.
    block.left.assign (512, 0.1f);
    block.right = block.left;
    rig.render (block);

    for (const auto& cut : rig.engine->resonanceCut)
        ASSERT_EQ (cut.load(), 0.0f);

    for (const auto& lift : rig.engine->resonanceSuppressor.liftDisplay)
        ASSERT_EQ (lift.load(), 0.0f);

    EXPECT_EQ (rig.engine->resonanceAverageCut.load(), 0.0f);
}
