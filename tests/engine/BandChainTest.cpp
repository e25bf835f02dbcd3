/*
 * Feeds sines and seeded noise through a BandEngine in host blocks and judges its bands by the
 * gain at one frequency, by exact equality with the input or by the values the engine publishes. A
 * test sets fields of params, calls render and then measures. The engine keeps its state between
 * render calls, so tests that need a fresh start call reset or build another engine. Expected
 * figures come from the filter design functions or from the test's own arithmetic. The
 * parameterised suites derive from the same fixture and add their cases to it.
 */
#include "engine/BandEngine.h"
#include "engine/FilterDesign.h"
#include "tests/helpers/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double fs = 48000.0;
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

// A stereo (or mono) signal held as plain vectors, rendered through the engine in host blocks.
struct Signal
{
    // Both channels have the same length, which size() relies on when it reads the left one alone.
    std::vector<float> left;
    std::vector<float> right;

    explicit Signal (int numSamples)
        : left ((size_t)numSamples, 0.0f)
        , right ((size_t)numSamples, 0.0f)
    {
    }

    int size() const { return (int)left.size(); }
};

// The phase counts from the end of the silent lead, so the tone starts at zero without a step. The
// lead itself keeps the zeros the constructor wrote.
Signal sines (int numSamples, double frequency, float leftAmp, float rightAmp, int silentLead = 0)
{
    Signal s (numSamples);

    for (int i = silentLead; i < numSamples; ++i)
    {
        const auto v = std::sin (twoPi * frequency * (double)(i - silentLead) / fs);
        s.left[(size_t)i] = leftAmp * (float)v;
        s.right[(size_t)i] = rightAmp * (float)v;
    }

    return s;
}

// A fixed seed gives the same samples on each run. Left and right take alternate draws from one
// generator, so the channels differ and the signal has both mid and side content.
Signal noise (int numSamples, float amplitude, int seed)
{
    Signal s (numSamples);
    juce::Random random (seed);

    for (int i = 0; i < numSamples; ++i)
    {
        s.left[(size_t)i] = amplitude * (2.0f * random.nextFloat() - 1.0f);
        s.right[(size_t)i] = amplitude * (2.0f * random.nextFloat() - 1.0f);
    }

    return s;
}

// Amplitude of one frequency in x[start, end), by correlation with a sine and a cosine.
// Windows of a whole number of periods make it exact for a steady sine.
double amplitudeAt (const std::vector<float>& x, int start, int end, double frequency)
{
    // The two sums are the sine and cosine parts of the tone, and hypot joins them into a
    // magnitude that does not depend on its phase.
    double s = 0.0, c = 0.0;

    for (int i = start; i < end; ++i)
    {
        const auto phase = twoPi * frequency * (double)i / fs;
        s += (double)x[(size_t)i] * std::sin (phase);
        c += (double)x[(size_t)i] * std::cos (phase);
    }

    // A sine of amplitude A gives a sum of A x N / 2 over N samples, hence the factor 2 / N.
    return 2.0 * std::hypot (s, c) / (double)(end - start);
}

// Root mean square over [start, end), used where the signal is not one steady sine. The range must
// not be empty, since its length is the divisor.
double rms (const std::vector<float>& x, int start, int end)
{
    double sum = 0.0;

    for (int i = start; i < end; ++i)
        sum += (double)x[(size_t)i] * (double)x[(size_t)i];

    return std::sqrt (sum / (double)(end - start));
}

// Amplitude ratio to decibels: 2 gives about 6.02, and 1 gives 0.
double toDb (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

// Holds an engine together with the parameters and transport that render passes on with each
// block. Google Test builds a new fixture for each test, so what one test sets here does not reach
// the next.
class BandChain : public ::testing::Test
{
protected:
    std::unique_ptr<BandEngine> engine = std::make_unique<BandEngine>();
    EngineParams params;
    TransportInfo transport;

    void SetUp() override { engine->prepare (fs, 512, 0); }

    // Switches a band on, sets its kind and returns it for further edits. Other fields keep what
    // they had, so a second call for the same band does not restore defaults.
    BandParams& band (int b, int kind = kindEq)
    {
        auto& p = params.bands[b];
        p.on = true;
        p.kind = kind;
        return p;
    }

    // Runs the signal through the engine in place, in host blocks of the given size.
    void render (Signal& s, int numChannels = 2, int blockSize = 512, Signal* sidechain = nullptr)
    {
        for (int offset = 0; offset < s.size(); offset += blockSize)
        {
            // The last block is whatever remains: 6000 samples in blocks of 333 give 18 full
            // blocks and one of 6.
            const auto n = std::min (blockSize, s.size() - offset);
            // Pointers into the signal's own vectors make the engine overwrite it, so tests keep a
            // copy when they need the input later. Both channels are listed even for a mono run,
            // and numChannels tells the engine how many to use.
            float* channels[] = {s.left.data() + offset, s.right.data() + offset};
            const float* sc[] = {nullptr, nullptr};

            if (sidechain != nullptr)
            {
                // The sidechain is read at the same offsets as the signal, so it must be at least
                // as long.
                sc[0] = sidechain->left.data() + offset;
                sc[1] = sidechain->right.data() + offset;
            }

            // Without a sidechain the engine gets a null pointer and a count of 0, which is a
            // different case from passing a silent one.
            engine->process (channels, numChannels, n, sidechain != nullptr ? sc : nullptr,
                             sidechain != nullptr ? 2 : 0, params, transport);
        }
    }

    // Steady-state gain in dB of a sine through the chain, measured on the left channel over
    // the second half second of one second.
    double measureGainDb (double frequency, float amplitude = 0.25f)
    {
        auto s = sines (48000, frequency, amplitude, amplitude);
        render (s);
        // Dividing by the input amplitude leaves the chain's own gain. The first half second is
        // left out, so that filter onsets and glides do not count.
        return toDb (amplitudeAt (s.left, 24000, 48000, frequency) / amplitude);
    }
};

//==============================================================================
struct EqCase
{
    int type;
    float freq;
    float gain;
    float q;
    int slope;
    // Frequency of the test sine, which may lie off the band's own: one bell at 1000 Hz is
    // measured on its flank at 1300 Hz.
    double testFreq;
};

// Joins the fixture with the parameter interface, so that the TEST_P body has both the engine and
// GetParam().
class BandChainEq : public BandChain, public ::testing::WithParamInterface<EqCase>
{
};

TEST_P (BandChainEq, SteadyStateGainMatchesTheDesign)
{
    const auto c = GetParam();
    auto& p = band (4);
    p.type = c.type;
    p.freq = c.freq;
    p.gain = c.gain;
    p.q = c.q;
    p.slope = c.slope;

    // Cut, notch and band-pass bands take no gain.
    const auto hasGain = c.type == filterBell || c.type == filterLowShelf || c.type == filterHighShelf || c.type == filterTilt;
    // The expected gain is the designed filter's magnitude at the test frequency, so this checks
    // that the running chain realises the design, not that the design itself is right.
    const auto design = designFilter (c.type, c.freq, hasGain ? c.gain : 0.0f, c.q, c.slope, fs);
    const auto expected = filterMagnitudeDb (design, (float)c.testFreq, fs);

    EXPECT_NEAR (measureGainDb (c.testFreq), expected, 0.02);
    EXPECT_FLOAT_EQ (engine->bandGainDb[4].load(), hasGain ? c.gain : 0.0f);
    EXPECT_NEAR (engine->bandFreqHz[4].load(), c.freq, c.freq * 1.0e-5f);
}

// The low cut with gain 12 and the band-pass with gain 5 show that the gain field has no effect on
// those types.
INSTANTIATE_TEST_SUITE_P (Designs, BandChainEq,
                          ::testing::Values (EqCase{filterBell, 1000.0f, 6.0f, 1.0f, 1, 1000.0},
                                             EqCase{filterBell, 1000.0f, -9.0f, 2.0f, 1, 1300.0},
                                             EqCase{filterLowShelf, 200.0f, 6.0f, 0.7f, 1, 100.0},
                                             EqCase{filterHighShelf, 5000.0f, -6.0f, 0.7f, 1, 8000.0},
                                             EqCase{filterTilt, 1000.0f, 6.0f, 0.7f, 1, 200.0},
                                             EqCase{filterLowCut, 500.0f, 12.0f, 0.7071f, 3, 300.0},
                                             EqCase{filterLowCut, 500.0f, 0.0f, 0.7071f, 0, 500.0},
                                             EqCase{filterHighCut, 2000.0f, 0.0f, 1.5f, 5, 2500.0},
                                             EqCase{filterHighCut, 2000.0f, 0.0f, 0.7071f, 2, 3000.0},
                                             EqCase{filterNotch, 1000.0f, 0.0f, 4.0f, 1, 1100.0},
                                             EqCase{filterBandPass, 1000.0f, 5.0f, 2.0f, 1, 600.0}));

// Two 6 dB bells at one frequency must add up to 12 dB, as they do when the later one filters the
// output of the earlier. The bands are not neighbours, so the idle ones between them must pass the
// signal on.
TEST_F (BandChain, BandsActInSeries)
{
    for (const auto b : {2, 9})
    {
        auto& p = band (b);
        p.freq = 1000.0f;
        p.gain = 6.0f;
        p.q = 1.0f;
    }

    EXPECT_NEAR (measureGainDb (1000.0), 12.0, 0.02);
}

TEST_F (BandChain, HostBlockSizeDoesNotChangeSteadyParameters)
{
    auto& p = band (0);
    p.type = filterHighShelf;
    p.freq = 3000.0f;
    p.gain = 8.0f;
    auto& cut = band (1);
    cut.type = filterLowCut;
    cut.freq = 150.0f;
    cut.slope = 4;

    const auto input = noise (6000, 0.3f, 1);
    auto reference = input;
    render (reference, 2, 512);

    // None of these sizes is a multiple of the 16-sample sub-block, so the host blocks do not
    // divide evenly into sub-blocks.
    for (const auto blockSize : {7, 15, 333})
    {
        // Starts from a cleared state as the reference did, or the tail of the previous run would
        // count as a difference.
        engine->reset();
        auto s = input;
        render (s, 2, blockSize);

        for (int i = 0; i < s.size(); ++i)
            ASSERT_NEAR (s.left[(size_t)i], reference.left[(size_t)i], 1.0e-5f) << blockSize << " at " << i;
    }
}

TEST_F (BandChain, BandsAtZeroGainPassAudioBitExactly)
{
    for (int b = 0; b < numBands; ++b)
    {
        // The kind repeats after two bands and the placement after three, so six neighbouring
        // bands cover the six combinations.
        auto& p = band (b, b % 2 == 0 ? kindEq : kindTransient);
        p.freq = 40.0f * (float)(b + 1);
        // Mid and Side placements round when they split and rebuild the image, so they are
        // left out of a bit-exact comparison.
        constexpr int channelPlacements[] = {0, 3, 4};
        p.place = channelPlacements[b % 3];
    }

    const auto input = noise (2000, 0.5f, 2);
    auto s = input;
    render (s);

    EXPECT_EQ (s.left, input.left);
    EXPECT_EQ (s.right, input.right);
}

//==============================================================================
// Left carries the sine at amplitude 1, right at 0.25; a +12 dB bell at the sine's frequency
// has no phase shift there, so every output part is its input part, times the bell's gain
// where the placement acts.
struct PlacementCase
{
    // 0 is stereo, 1 mid, 2 side, 3 left and 4 right, as the expected parts in the test show.
    int place;
    bool onMid, onSide;   // for the Mid and Side placements
    bool onLeft, onRight; // for the others
};

class BandChainPlacement : public BandChain, public ::testing::WithParamInterface<PlacementCase>
{
};

TEST_P (BandChainPlacement, ActsOnlyOnItsPartOfTheImage)
{
    const auto c = GetParam();
    auto& p = band (0);
    p.freq = 1000.0f;
    p.gain = 12.0f;
    p.q = 1.0f;
    p.place = c.place;

    const auto g = std::pow (10.0, 12.0 / 20.0);
    auto expectedLeft = (c.onLeft ? g : 1.0);
    auto expectedRight = 0.25 * (c.onRight ? g : 1.0);

    if (c.place == 1 || c.place == 2)
    {
        // The input's mid is (1 + 0.25) / 2 = 0.625 and its side (1 - 0.25) / 2 = 0.375. With the
        // side raised by 12 dB, left becomes 0.625 + 1.493 = 2.118 and right 0.625 - 1.493 =
        // -0.868.
        const auto mid = 0.625 * (c.onMid ? g : 1.0);
        const auto side = 0.375 * (c.onSide ? g : 1.0);
        expectedLeft = mid + side;
        expectedRight = mid - side;
    }

    auto s = sines (48000, 1000.0, 1.0f, 0.25f);
    render (s);

    std::vector<float> mid (s.left.size()), side (s.left.size());

    for (size_t i = 0; i < mid.size(); ++i)
    {
        mid[i] = (s.left[i] + s.right[i]) * 0.5f;
        side[i] = (s.left[i] - s.right[i]) * 0.5f;
    }

    // amplitudeAt returns a magnitude, so the sign of the expected values has to go; the right
    // channel of the side case is negative.
    EXPECT_NEAR (amplitudeAt (s.left, 24000, 48000, 1000.0), std::abs (expectedLeft), 1.0e-3);
    EXPECT_NEAR (amplitudeAt (s.right, 24000, 48000, 1000.0), std::abs (expectedRight), 1.0e-3);
    EXPECT_NEAR (amplitudeAt (mid, 24000, 48000, 1000.0), std::abs (expectedLeft + expectedRight) * 0.5, 1.0e-3);
    EXPECT_NEAR (amplitudeAt (side, 24000, 48000, 1000.0), std::abs (expectedLeft - expectedRight) * 0.5, 1.0e-3);
}

INSTANTIATE_TEST_SUITE_P (Placements, BandChainPlacement,
                          ::testing::Values (PlacementCase{0, false, false, true, true},
                                             PlacementCase{1, true, false, false, false},
                                             PlacementCase{2, false, true, false, false},
                                             PlacementCase{3, false, false, true, false},
                                             PlacementCase{4, false, false, false, true}));

TEST_F (BandChain, LeftAndRightPlacementsLeaveTheOtherChannelUntouched)
{
    for (const auto place : {3, 4})
    {
        engine->reset();
        auto& p = band (0);
        p.freq = 1000.0f;
        p.gain = 12.0f;
        p.place = place;

        const auto input = noise (3000, 0.5f, 3);
        auto s = input;
        render (s);

        // The idle channel must match bit for bit. The other one must differ, or the first check
        // would also pass with a band that does nothing.
        EXPECT_EQ (place == 3 ? s.right : s.left, place == 3 ? input.right : input.left) << place;
        EXPECT_NE (place == 3 ? s.left : s.right, place == 3 ? input.left : input.right) << place;
    }
}

struct MonoCase
{
    int kind;
    int place;
    bool acts;
};

class BandChainMono : public BandChain, public ::testing::WithParamInterface<MonoCase>
{
};

// Runs the engine with one channel. Stereo, mid, left and right placements raise it by 12 dB,
// while a side placement and the width kind have nothing to act on in a single channel and must
// leave it bit-exact.
TEST_P (BandChainMono, OneChannelInput)
{
    const auto c = GetParam();
    auto& p = band (0, c.kind);
    p.freq = 1000.0f;
    p.gain = 12.0f;
    p.q = 1.0f;
    p.place = c.place;
    p.haas = 8.0f;

    auto s = sines (48000, 1000.0, 0.25f, 0.0f);
    const auto input = s.left;
    render (s, 1);

    if (c.acts)
        EXPECT_NEAR (toDb (amplitudeAt (s.left, 24000, 48000, 1000.0) / 0.25), 12.0, 0.02);
    else
        EXPECT_EQ (s.left, input);

    // The right vector was handed over as well, and the engine must not write to it in a mono run.
    EXPECT_TRUE (std::all_of (s.right.begin(), s.right.end(), [] (float v)
                              { return v == 0.0f; }));
}

INSTANTIATE_TEST_SUITE_P (Placements, BandChainMono,
                          ::testing::Values (MonoCase{kindEq, 0, true}, MonoCase{kindEq, 1, true},
                                             MonoCase{kindEq, 2, false}, MonoCase{kindEq, 3, true},
                                             MonoCase{kindEq, 4, true}, MonoCase{kindWidth, 0, false},
                                             MonoCase{kindTransient, 2, false}));

TEST_F (BandChain, WidthBandRaisesTheSideWhateverItsPlacement)
{
    auto& p = band (0, kindWidth);
    p.freq = 1000.0f;
    p.gain = 6.0f;
    p.q = 1.0f;
    // Left placement, yet the side must rise by 6 dB with the mid unchanged. If the placement were
    // obeyed, the mid would move too.
    p.place = 3;

    auto s = sines (48000, 1000.0, 1.0f, 0.25f);
    render (s);

    std::vector<float> mid (s.left.size()), side (s.left.size());

    for (size_t i = 0; i < mid.size(); ++i)
    {
        mid[i] = (s.left[i] + s.right[i]) * 0.5f;
        side[i] = (s.left[i] - s.right[i]) * 0.5f;
    }

    EXPECT_NEAR (toDb (amplitudeAt (mid, 24000, 48000, 1000.0) / 0.625), 0.0, 0.01);
    EXPECT_NEAR (toDb (amplitudeAt (side, 24000, 48000, 1000.0) / 0.375), 6.0, 0.02);
}

//==============================================================================
struct DynamicsCase
{
    float amplitude;
    float threshold;
    bool sidechainOn;
    float sidechainAmplitude; // 0: no sidechain given
    double expectedDb;
};

class BandChainDynamics : public BandChain, public ::testing::WithParamInterface<DynamicsCase>
{
};

TEST_P (BandChainDynamics, RangeAppliesAboveTheThresholdOnly)
{
    const auto c = GetParam();
    auto& p = band (0);
    p.freq = 1000.0f;
    p.gain = 0.0f;
    p.q = 1.0f;
    // dyn is the range in dB that comes in above the threshold. The static gain stays at 0, so the
    // measured gain is the range alone.
    p.dyn = -12.0f;
    p.thr = c.threshold;
    p.sc = c.sidechainOn;

    auto s = sines (48000, 1000.0, c.amplitude, c.amplitude);
    const auto input = s.left;
    auto sidechain = sines (48000, 1000.0, c.sidechainAmplitude, c.sidechainAmplitude);
    render (s, 2, 512, c.sidechainAmplitude > 0.0f ? &sidechain : nullptr);

    if (c.expectedDb == 0.0)
        EXPECT_EQ (s.left, input); // a 0 dB bell is an exact identity
    else
        EXPECT_NEAR (toDb (amplitudeAt (s.left, 24000, 48000, 1000.0) / c.amplitude), c.expectedDb, 0.02);
}

// 0.5 is about -6 dB and 0.01 is -40 dB. In the third case the input is 10 dB below the threshold
// but the sidechain 24 dB above it, so the full -12 dB applies. The fourth has the same signals
// with the sidechain switched off and stays at 0.
INSTANTIATE_TEST_SUITE_P (Levels, BandChainDynamics,
                          ::testing::Values (DynamicsCase{0.5f, -40.0f, false, 0.0f, -12.0},
                                             DynamicsCase{0.01f, -10.0f, false, 0.0f, 0.0},
                                             DynamicsCase{0.01f, -30.0f, true, 0.5f, -12.0},
                                             DynamicsCase{0.01f, -30.0f, false, 0.5f, 0.0},
                                             DynamicsCase{0.01f, -30.0f, true, 0.0f, 0.0}));

// First compares the published gain with bandGain at the published level, then sets the threshold
// relative to that level, so the second check does not depend on the envelope's exact reading.
TEST_F (BandChain, PartialRangeFollowsTheSmoothStepOfTheLevel)
{
    auto& p = band (0);
    p.freq = 1000.0f;
    p.q = 1.0f;
    p.dyn = -12.0f;
    p.att = 5.0f;
    p.rel = 2000.0f; // a slow release keeps the envelope nearly flat on the sine

    auto s = sines (48000, 1000.0, 0.25f, 0.25f);
    render (s);

    const auto level = levelToDb (engine->bandLevel[0].load());
    const auto expectedGain = bandGain (0.0f, -12.0f, level, p.thr, 0.0f, 1.0f, 0);
    EXPECT_NEAR (engine->bandGainDb[0].load(), expectedGain, 1.0e-4);

    // Place the threshold 6 dB under the measured level: half the range.
    p.thr = level - 6.0f;
    // Carries on with the same engine, whose envelope has already settled. The first second held
    // 1000 whole periods, so the new sine joins it without a jump.
    s = sines (9600, 1000.0, 0.25f, 0.25f);
    render (s);
    // The range comes in over 12 dB above the threshold. At 6 dB the smooth step stands at one
    // half, which gives half of -12.
    EXPECT_NEAR (engine->bandGainDb[0].load(), -6.0f, 0.1f);
}

TEST_F (BandChain, DetectorsReadTheUnprocessedInput)
{
    // The first band cuts 30 dB; the second band's detector still hears the full input and
    // takes its whole range, though the signal it filters is far below its threshold.
    auto& cut = band (0);
    cut.freq = 1000.0f;
    cut.gain = -30.0f;
    cut.q = 1.0f;
    auto& dynamic = band (1);
    dynamic.freq = 1000.0f;
    dynamic.q = 1.0f;
    dynamic.dyn = -12.0f;
    dynamic.thr = -20.0f;

    // -30 from the first band and -12 from the second. The input at about -6 dB is 14 dB above the
    // threshold; after the cut it would be at about -36 dB, below the threshold, and the total
    // would stay at -30.
    EXPECT_NEAR (measureGainDb (1000.0, 0.5f), -42.0, 0.03);
}

TEST_F (BandChain, DetectorsListenWhileNothingReadsThem)
{
    // A static band's level and transient decide nothing, but the moment its dynamics or its
    // target come on they do: from then on it must sound exactly as a band whose detector was
    // read all along. The reference reads both (range with a threshold the noise never reaches,
    // target on the attacks at 0 dB), which sounds the same as the static band until the switch.
    const auto input = noise (48000, 0.1f, 11);
    // Must be a multiple of blockSize, because the switch is made where a block's offset equals
    // it: here after 48 blocks of 500.
    constexpr int switchAt = 24000;
    constexpr int blockSize = 500;

    // Renders the same noise through an engine of its own, so the two runs share no band state.
    // The flag affects the settings before the switch; from there on both runs have the same ones.
    const auto renderWith = [&] (bool readAllAlong)
    {
        auto output = input;
        auto engineUnderTest = std::make_unique<BandEngine>();
        engineUnderTest->prepare (fs, blockSize, 0);
        EngineParams p;

        for (int b = 0; b < 3; ++b)
        {
            auto& band = p.bands[b];
            band.on = true;
            band.kind = kindEq;
            band.type = filterBell;
            band.freq = 300.0f * (float)(b + 1) * (float)(b + 1);
            band.q = 1.0f;
            band.gain = 0.0f;
            band.place = b == 2 ? (int)placeSide : (int)placeStereo;
            band.att = 5.0f;
            band.rel = 80.0f;
            band.dyn = readAllAlong ? -6.0f : 0.0f;
            band.thr = 0.0f;
            band.target = readAllAlong ? 1 : 0;
        }

        for (int offset = 0; offset < input.size(); offset += blockSize)
        {
            if (offset == switchAt)
            {
                for (int b = 0; b < 3; ++b)
                {
                    p.bands[b].gain = 6.0f;
                    p.bands[b].dyn = -12.0f;
                    p.bands[b].thr = -45.0f; // inside the range's 12 dB for these bands' levels
                    p.bands[b].target = 1;
                }
            }

            float* channels[] = {output.left.data() + offset, output.right.data() + offset};
            engineUnderTest->process (channels, 2, blockSize, nullptr, 0, p, transport);
        }

        return output;
    };

    const auto quiet = renderWith (false);
    const auto read = renderWith (true);

    // The switch must be heard, or the comparison proves nothing.
    std::vector<float> change ((size_t)input.size());

    for (int i = 0; i < input.size(); ++i)
        change[(size_t)i] = read.left[(size_t)i] - input.left[(size_t)i];

    ASSERT_GT (rms (change, switchAt, 48000), 0.1 * rms (input.left, switchAt, 48000));

    for (int i = 0; i < input.size(); ++i)
    {
        // Compared without tolerance over the whole length. Before the switch this shows that the
        // reference's settings are inaudible, and after it that the unread detectors had kept the
        // same state.
        ASSERT_EQ (quiet.left[(size_t)i], read.left[(size_t)i]) << i;
        ASSERT_EQ (quiet.right[(size_t)i], read.right[(size_t)i]) << i;
    }
}

//==============================================================================
struct ShapeCase
{
    float gain;
    float sustain;
    double onsetAtLeastDb; // gain over the first 10 ms of the note
    double lateDb;         // steady gain long after the onset
};

class BandChainTransientShape : public BandChain, public ::testing::WithParamInterface<ShapeCase>
{
};

TEST_P (BandChainTransientShape, AttackAndSustainGains)
{
    const auto c = GetParam();
    auto& p = band (0, kindTransient);
    p.type = filterBell;
    p.freq = 1000.0f;
    p.q = 0.5f;
    p.gain = c.gain;
    p.sus = c.sustain;
    p.tatk = 1.0f;
    p.tdec = 80.0f;

    // 100 ms of silence, so the detector starts from rest and the beginning of the note counts as
    // an attack.
    constexpr int lead = 4800;
    auto s = sines (lead + 48000, 1000.0, 0.5f, 0.5f, lead);
    const auto input = s.left;
    render (s);

    // 480 samples are 10 ms, or ten periods at 1 kHz. Both RMS values cover the same stretch, so
    // their ratio is the gain over the onset.
    const auto onset = toDb (rms (s.left, lead, lead + 480) / rms (input, lead, lead + 480));
    const auto late = toDb (amplitudeAt (s.left, lead + 24000, lead + 48000, 1000.0) / 0.5);

    EXPECT_GT (onset, c.onsetAtLeastDb);
    EXPECT_NEAR (late, c.lateDb, 0.5);

    // Late in the note the bell sits at the gain the shape law gives for the transient shown.
    const auto t = engine->bandTransient[0].load();
    // A transient of 1 gives the attack gain and 0 the sustain gain, with a straight blend in dB
    // between them: 0.25 with gains 12 and 0 gives 3.
    EXPECT_NEAR (engine->bandGainDb[0].load(), (1.0f - t) * c.sustain + t * c.gain, 1.0e-4f);
    EXPECT_NEAR (late, engine->bandGainDb[0].load(), 0.02);
}

// The cases move one gain each. Attack +12 must lift the onset by more than 3 dB and fade to 0;
// sustain -12 must leave the onset above -6 dB and then settle at -12.
INSTANTIATE_TEST_SUITE_P (Shape, BandChainTransientShape,
                          ::testing::Values (ShapeCase{12.0f, 0.0f, 3.0, 0.0},
                                             ShapeCase{0.0f, -12.0f, -6.0, -12.0}));

TEST_F (BandChain, PunchKeepsTheAverageLevelOfASteadyTone)
{
    auto& p = band (0, kindTransient);
    // With tmode 1 the mean gain is removed. Without that, a steady tone would settle near the
    // sustain gain of -12 dB, as in the shape test.
    p.tmode = 1;
    p.freq = 1000.0f;
    p.q = 0.5f;
    p.gain = 12.0f;
    p.sus = -12.0f;
    p.tatk = 1.0f;
    p.tdec = 80.0f;

    // Four seconds with only the last one measured, since the mean has to settle first.
    auto s = sines (4 * 48000, 1000.0, 0.5f, 0.5f);
    render (s);

    // The mean gain is taken away, so a tone without attacks ends near 0 dB.
    EXPECT_NEAR (toDb (amplitudeAt (s.left, 3 * 48000, 4 * 48000, 1000.0) / 0.5), 0.0, 0.1);
    EXPECT_NEAR (engine->bandGainDb[0].load(), 0.0f, 0.1f);
}

//==============================================================================
TEST_F (BandChain, BypassedAndSwitchedOffBandsAreIdentities)
{
    auto& p = band (6);
    p.freq = 700.0f;
    p.gain = 12.0f;
    p.dyn = -6.0f;

    auto warmUp = noise (2048, 0.5f, 4);
    // render works in place, so warmUp holds processed noise from here on. Its later use is just
    // to get the band running again.
    render (warmUp);
    const auto freqShown = engine->bandFreqHz[6].load();
    const auto levelShown = engine->bandLevel[6].load();
    ASSERT_GT (engine->bandGainDb[6].load(), 0.0f);

    // Bypass: the audio passes untouched, the gain reads 0, the rest of the display freezes.
    p.byp = true;
    const auto input = noise (2048, 0.5f, 5);
    auto s = input;
    render (s);
    EXPECT_EQ (s.left, input.left);
    EXPECT_EQ (s.right, input.right);
    EXPECT_EQ (engine->bandGainDb[6].load(), 0.0f);
    EXPECT_EQ (engine->bandFreqHz[6].load(), freqShown);
    EXPECT_EQ (engine->bandLevel[6].load(), levelShown);
    // Bypass keeps the band's running state but drops its filter design, so a design has to be
    // made again when the band returns.
    EXPECT_TRUE (engine->bands[6].initialised);
    EXPECT_FALSE (engine->bands[6].hasDesign);

    // Off: untouched audio, display frozen, the state reset once.
    p.byp = false;
    // Gets the band running again with a gain on display, so that the frozen value can be told
    // from the 0 that bypass showed.
    render (warmUp);
    const auto gainShown = engine->bandGainDb[6].load();
    p.on = false;
    s = input;
    render (s);
    EXPECT_EQ (s.left, input.left);
    EXPECT_EQ (s.right, input.right);
    // Unlike bypass, switching off leaves the last gain on display instead of 0.
    EXPECT_EQ (engine->bandGainDb[6].load(), gainShown);
    EXPECT_FALSE (engine->bands[6].initialised);
    EXPECT_EQ (engine->bands[6].envelope, 0.0f);
    // The reset clears the running state but keeps the oversampler, so the band still has one when
    // it comes on again.
    EXPECT_NE (engine->bands[6].oversampler, nullptr);
}

TEST_F (BandChain, BandThatComesOnStartsAtItsValuesWithoutGlide)
{
    auto& p = band (0);
    p.freq = 2000.0f;
    p.gain = 9.0f;
    p.q = 2.0f;

    // 16 samples are a single sub-block. A glide from 0 dB would have covered about 1.7 % of the
    // way by then, or 0.15 dB, instead of the full 9.
    auto s = sines (16, 1000.0, 0.1f, 0.1f);
    render (s);

    EXPECT_FLOAT_EQ (engine->bandGainDb[0].load(), 9.0f);
    EXPECT_NEAR (engine->bandFreqHz[0].load(), 2000.0f, 0.02f);
    EXPECT_FLOAT_EQ (engine->bands[0].q, 2.0f);
}

TEST_F (BandChain, ParameterChangesGlideWithTheSmoothingLaw)
{
    auto& p = band (0);
    p.gain = 0.0f;
    // This first run at 0 dB gives the band a state to glide from; a band that has just come on
    // would take its new values at once.
    auto s = sines (16, 1000.0, 0.1f, 0.1f);
    render (s);

    // One sub-block moves 1 - exp (-16 / (0.02 fs)) of the way.
    p.gain = 12.0f;
    render (s);
    const auto a = 1.0 - std::exp (-16.0 / (0.02 * fs));
    // a is about 0.0165, so the gain has moved from 0 to about 0.198 dB.
    EXPECT_NEAR (engine->bandGainDb[0].load(), 12.0 * a, 1.0e-4);
}

//==============================================================================
struct MotionCase
{
    bool playing;
    double position; // host position, or the engine's own clock when stopped
    int motRate;
    int expectedStep;
};

class BandChainMotionStep : public BandChain, public ::testing::WithParamInterface<MotionCase>
{
};

TEST_P (BandChainMotionStep, StepFollowsTheClock)
{
    const auto c = GetParam();
    params.motRate = c.motRate;
    transport.isPlaying = c.playing;
    // The clock that must not be read gets a different value: 999 for the host while it is
    // stopped, 0 for the engine's own clock while the host plays.
    transport.ppqPosition = c.playing ? c.position : 999.0;
    engine->beatClock = c.playing ? 0.0 : c.position;

    auto s = sines (16, 1000.0, 0.1f, 0.1f);
    render (s);
    EXPECT_EQ (engine->motionStep.load(), c.expectedStep);
}

// A pattern has 16 steps, and rates 0, 2, 3 and 4 span 1, 4, 8 and 16 beats. Position 5.3 at rate
// 2 lies 1.3 beats into its pattern, and 1.3 / 4 x 16 = 5.2 gives step 5. Negative positions wrap,
// so -0.25 gives 12. Rates out of range are held at the ends: 9 acts as 4 and -3 as 0.
INSTANTIATE_TEST_SUITE_P (Positions, BandChainMotionStep,
                          ::testing::Values (MotionCase{true, 0.0, 0, 0},
                                             MotionCase{true, 0.5, 0, 8},
                                             MotionCase{true, -0.25, 0, 12},
                                             MotionCase{true, -16.01, 4, 15},
                                             MotionCase{true, 5.3, 2, 5},
                                             MotionCase{true, 17.0, 9, 1},
                                             MotionCase{true, 0.99, -3, 15},
                                             MotionCase{false, 0.3, 0, 4},
                                             MotionCase{false, 7.0, 3, 14}));

TEST_F (BandChain, BandMotionFollowsThePatternStepByStep)
{
    // One beat per pattern at 120 bpm: a step lasts 1500 samples.
    params.motRate = 0;
    params.motSmooth = 0.0f;
    transport.isPlaying = true;

    // The values run 1, 0.25, 0.5 and repeat, so within the pattern a reading from a neighbouring
    // step does not match.
    for (int k = 0; k < numSteps; ++k)
        params.steps[k] = (k % 3 == 0) ? 1.0f : 0.25f * (float)(k % 3);

    auto& p = band (0);
    p.gain = 6.0f;
    p.mot = 1.0f;

    for (int k = 0; k < numSteps; ++k)
    {
        // Half a step in, then 512 samples: the whole block stays inside step k.
        transport.ppqPosition = ((double)k + 0.5) / numSteps - 256.0 / fs * 2.0;
        // At 2 beats a second, the 512 samples are centred on the middle of the step and run from
        // sample 494 to 1006 of its 1500.
        auto s = sines (512, 1000.0, 0.1f, 0.1f);
        render (s);

        EXPECT_EQ (engine->motionStep.load(), k);
        EXPECT_NEAR (engine->bandMotion[0].load(), params.steps[k], 1.0e-3) << k;
        // The motion value scales the band's gain: steps of 1, 0.25 and 0.5 give 6, 1.5 and 3 dB.
        EXPECT_NEAR (engine->bandGainDb[0].load(), 6.0f * params.steps[k], 1.0e-2) << k;
    }
}

TEST_F (BandChain, AllZeroPatternNeutralisesABandUnlessItHasItsOwn)
{
    auto& p = band (0);
    p.freq = 1000.0f;
    p.gain = 12.0f;
    p.q = 1.0f;
    // Full motion depth on the shared pattern, whose steps are still zero here, so the gain is
    // scaled to nothing.
    p.mot = 1.0f;

    const auto input = noise (3000, 0.5f, 6);
    auto s = input;
    render (s);
    EXPECT_EQ (s.left, input.left);
    EXPECT_EQ (engine->bandMotion[0].load(), 0.0f);

    engine->reset();
    // The band now takes its own steps instead of the shared ones, and with those at 1 the full 12
    // dB returns.
    p.ownPattern = true;
    std::fill (std::begin (p.steps), std::end (p.steps), 1.0f);
    EXPECT_NEAR (measureGainDb (1000.0), 12.0, 0.02);
}

//==============================================================================
TEST_F (BandChain, TrackingFollowsAConfidentNote)
{
    auto& p = band (0);
    p.freq = 1000.0f;
    p.track = 2;

    struct Case
    {
        // With track at 2 the band goes to twice the pitch. Low confidence or a pitch of 0 leaves
        // it at its own 1000 Hz, and 2 x 15000 = 30000 is held at 20000.
        float pitch, confidence, expectedHz;
    };

    // A short block, so the detector cannot run an analysis of its own in between.
    for (const auto c : {Case{220.0f, 0.9f, 440.0f}, Case{220.0f, 0.2f, 1000.0f}, Case{0.0f, 0.9f, 1000.0f},
                         Case{15000.0f, 0.9f, 20000.0f}})
    {
        // Makes the band start at its target without a glide from the previous case. It comes
        // before the detector is written, so that it cannot wipe the values planted there.
        engine->reset();
        engine->pitchDetector.pitch = c.pitch;
        engine->pitchDetector.confidence = c.confidence;

        auto s = sines (16, 1000.0, 0.1f, 0.1f);
        render (s);
        EXPECT_NEAR (engine->bandFreqHz[0].load(), c.expectedHz, c.expectedHz * 1.0e-5f) << c.pitch << " " << c.confidence;
        EXPECT_EQ (engine->pitchHz.load(), engine->pitchDetector.pitch);
    }

    // A tracking band glides with the 6 ms law even without a note.
    engine->reset();
    auto s = sines (16, 1000.0, 0.1f, 0.1f);
    render (s);
    p.freq = 2000.0f;
    render (s);
    // a is about 0.054. The glide runs in the logarithm of the frequency, so one sub-block takes
    // the band from 1000 to about 1038 Hz.
    const auto a = 1.0 - std::exp (-16.0 / (0.006 * fs));
    EXPECT_NEAR (std::log (engine->bandFreqHz[0].load()), std::log (1000.0) + (std::log (2000.0) - std::log (1000.0)) * a, 1.0e-4);
}

TEST_F (BandChain, TrackingBandFollowsAPlayedNote)
{
    auto& p = band (0);
    p.freq = 1000.0f;
    p.track = 2;

    // Half a second of a real tone, so the detector has to find the pitch itself. The band must
    // then land an octave above it, at 440 Hz.
    auto s = sines (24000, 220.0, 0.5f, 0.5f);
    render (s);

    EXPECT_NEAR (engine->pitchHz.load(), 220.0f, 2.0f);
    EXPECT_GT (engine->pitchConfidence.load(), 0.3f);
    EXPECT_NEAR (engine->bandFreqHz[0].load(), 440.0f, 4.0f);
}

TEST_F (BandChain, PitchValuesArePublishedOnlyWhileSomethingUsesThem)
{
    // A plain band without tracking uses no pitch, so the values planted in the detector must not
    // be published.
    band (0);
    engine->pitchDetector.pitch = 330.0f;
    engine->pitchDetector.confidence = 0.8f;

    auto s = sines (64, 1000.0, 0.1f, 0.1f);
    render (s);
    EXPECT_EQ (engine->pitchHz.load(), 0.0f);

    params.pfOn = true;
    params.layerOn = true;
    params.pfAmount = 0.5f;
    render (s);
    // Compared with what the detector holds now, not with the planted 330, because its own
    // processing may have changed it.
    EXPECT_EQ (engine->pitchHz.load(), engine->pitchDetector.pitch);
    EXPECT_EQ (engine->pitchConfidence.load(), engine->pitchDetector.confidence);
}

TEST_F (BandChain, SidechainPeakHoldsAndFalls)
{
    auto s = sines (512, 1000.0, 0.1f, 0.1f);
    auto sidechain = sines (512, 1000.0, 0.2f, 0.8f);
    render (s, 2, 512, &sidechain);
    EXPECT_NEAR (engine->sidechainPeak.load(), 0.8f, 1.0e-3f);

    Signal silence (512);
    render (s, 2, 512, &silence);
    // The peak takes the louder channel, 0.8, and falls by a factor of 0.97 over one silent block
    // of 512.
    EXPECT_NEAR (engine->sidechainPeak.load(), 0.8f * 0.97f, 1.0e-3f);

    render (s);
    // With no sidechain at all the peak drops to 0 at once instead of falling.
    EXPECT_EQ (engine->sidechainPeak.load(), 0.0f);
}

//==============================================================================
TEST_F (BandChain, HaasReplacesTheBandsShareWithADelayedCopy)
{
    // At the centre of the band-pass the share is the whole sine, with no phase shift, so
    // the right channel becomes the input 5 ms late.
    auto& p = band (0, kindWidth);
    p.freq = 1000.0f;
    p.q = 1.0f;
    p.haas = 5.0f;

    auto s = sines (24000, 1000.0, 0.5f, 0.5f);
    const auto input = s.right;
    render (s);

    constexpr int delay = 240;

    for (int i = 12000; i < 24000; ++i)
        ASSERT_NEAR (s.right[(size_t)i], input[(size_t)(i - delay)], 2.0e-4f) << i;

    // Left and right had the same input, so the saved right channel also serves as the reference
    // for the left, which must pass bit-exact.
    EXPECT_EQ (s.left, input);
}

// Each case stops the Haas step for one block in a different way, then starts it again on
// silence: nothing of the earlier noise may come back.
enum class HaasPause
{
    otherKind,
    switchedOff,
    haasDown,
    monoBlock
};

class BandChainHaasRestart : public BandChain, public ::testing::WithParamInterface<HaasPause>
{
};

TEST_P (BandChainHaasRestart, RestartDoesNotReplayStaleAudio)
{
    auto& p = band (3, kindWidth);
    p.freq = 800.0f;
    p.haas = 15.0f;

    auto loud = noise (4800, 0.8f, 7);
    render (loud);

    Signal silence (512);
    // Keeps the settings, so that one assignment puts them back after the pause, whichever field
    // the case changes.
    auto paused = p;

    switch (GetParam())
    {
        case HaasPause::otherKind:
            p.kind = kindEq;
            break;
        case HaasPause::switchedOff:
            p.on = false;
            break;
        case HaasPause::haasDown:
            p.haas = 0.0f;
            break;
        case HaasPause::monoBlock:
            break;
    }

    render (silence, GetParam() == HaasPause::monoBlock ? 1 : 2);

    if (GetParam() == HaasPause::switchedOff)
    {
        // The reset of the band clears its line at once, not only when the step restarts.
        const auto* line = engine->haasLines.data() + 3 * engine->haasLength;
        // The delay lines lie end to end in one buffer, haasLength samples per band, so the line
        // of band 3 starts at 3 x haasLength.
        EXPECT_TRUE (std::all_of (line, line + engine->haasLength, [] (float v)
                                  { return v == 0.0f; }));
    }

    p = paused;

    // Longer than the 15 ms delay, which is 720 samples, so anything left within the delay would
    // reach the output.
    Signal after (1024);
    render (after);

    EXPECT_TRUE (std::all_of (after.right.begin(), after.right.end(), [] (float v)
                              { return v == 0.0f; }));
    EXPECT_TRUE (std::all_of (after.left.begin(), after.left.end(), [] (float v)
                              { return v == 0.0f; }));
}

INSTANTIATE_TEST_SUITE_P (Pauses, BandChainHaasRestart,
                          ::testing::Values (HaasPause::otherKind, HaasPause::switchedOff, HaasPause::haasDown, HaasPause::monoBlock));

//==============================================================================
struct BellCase
{
    int kind;
    int hmode;
    int character;
    float freq;
    // Picks the harmonic region to measure: 3000 Hz with a band at 1000 Hz looks at the third
    // harmonic.
    double testFreq;
};

class BandChainBells : public BandChain, public ::testing::WithParamInterface<BellCase>
{
};

TEST_P (BandChainBells, HarmonicCutBellsShapeTheHarmonicRegions)
{
    const auto c = GetParam();
    auto& p = band (0, c.kind);
    p.freq = c.freq;
    p.gain = -12.0f;
    p.q = 1.0f;
    p.hmode = c.hmode;
    p.character = c.character;

    // The bank's response: one bell per harmonic that is in range and weighted.
    const auto weights = harmonicWeights (c.kind, c.hmode, c.character);
    // The bells work in series, so their gains in dB add up, including what the skirts of
    // neighbouring bells contribute.
    auto expected = 0.0;

    for (int h = 2; h <= 6; ++h)
    {
        const auto w = weights[(size_t)(h - 2)];

        // The limit is 0.45 x 48000 = 21600 Hz. For a band at 4000 Hz the fifth harmonic at 20000
        // is kept and the sixth at 24000 is left out.
        if ((double)h * c.freq > 0.45 * fs || w < 0.01f)
            continue;

        // A weight of 1 gives a bell of 0.6 x -12 = -7.2 dB with a Q of 4; smaller weights scale
        // the dB figure down.
        const auto bell = designFilter (filterBell, (float)h * c.freq, -12.0f * 0.6f * w, 4.0f, 0, fs);
        expected += filterMagnitudeDb (bell, (float)c.testFreq, fs);
    }

    EXPECT_NEAR (measureGainDb (c.testFreq), expected, 0.02);
}

INSTANTIATE_TEST_SUITE_P (Weights, BandChainBells,
                          ::testing::Values (BellCase{kindSaturation, 0, 0, 1000.0f, 2000.0},
                                             BellCase{kindSaturation, 0, 5, 1000.0f, 3000.0},
                                             BellCase{kindSaturation, 0, 5, 1000.0f, 2000.0},
                                             BellCase{kindHarmonics, 2, 0, 1000.0f, 5000.0},
                                             BellCase{kindHarmonics, 2, 0, 1000.0f, 4000.0},
                                             BellCase{kindHarmonics, 0, 0, 4000.0f, 16000.0},
                                             BellCase{kindHarmonics, 0, 0, 4000.0f, 20000.0}));

TEST_F (BandChain, HarmonicBandsNearZeroGainLeaveTheInputAlone)
{
    for (const auto kind : {kindHarmonics, kindSaturation})
    {
        auto& p = band (0, kind);
        // Close to 0 but not 0: an exact match with the input needs such a small gain to be
        // skipped altogether.
        p.gain = -0.04f;

        const auto input = noise (2000, 0.5f, 8);
        auto s = input;
        render (s);
        EXPECT_EQ (s.left, input.left);
        EXPECT_EQ (s.right, input.right);
    }
}

//==============================================================================
TEST_F (BandChain, AllBandsOnAllocateNothing)
{
    for (int b = 0; b < numBands; ++b)
    {
        auto& p = band (b, b % 7);
        p.type = b % numFilterTypes;
        p.slope = b % numFilterSlopes;
        p.freq = 60.0f * (float)(b + 1);
        p.gain = (b % 2 == 0) ? 4.0f : -4.0f;
        p.dyn = -6.0f;
        p.place = b % 5;
        p.track = b % 3;
        p.sc = b % 4 == 0;
        p.haas = 10.0f;
        p.mot = 0.5f;
        p.tmode = b % 2;
    }

    params.layerOn = true;
    params.soloBand = 5;
    transport.isPlaying = true;

    auto s = noise (4096, 0.5f, 9);
    auto sidechain = noise (4096, 0.5f, 10);
    render (s, 2, 512, &sidechain); // the first pass settles every band

    // Made before the counter starts, because the signal's vectors allocate; render itself uses
    // just pointers on the stack.
    auto again = noise (4096, 0.5f, 11);
    testing_helpers::ScopedAllocationCounter counter;
    // Blocks of 1000 are larger than the 512 given to prepare, and the pass after this one is
    // mono; neither may allocate.
    render (again, 2, 1000, &sidechain);
    render (again, 1);
    EXPECT_EQ (counter.getCount(), 0u);
}
} // namespace
