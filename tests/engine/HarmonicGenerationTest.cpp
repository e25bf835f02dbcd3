#include "engine/BandEngine.h"
#include "engine/FilterDesign.h"
#include "engine/Saturation.h"
#include "tests/helpers/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// Harmonic generation measured on the engine's harmonics bus: sines go through real bands and
// the bus spectrum is compared with levels worked out from the shaping laws and the post
// filters' responses. Tones sit exactly on analysis bins, so a plain DFT has no leakage.

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double fs = 48000.0;
constexpr int chunk = 512;
constexpr int analysisLength = 16384;
constexpr double binHz = fs / analysisLength;
constexpr float postDamping = 1.4142271f;
// Enough chunks for the filters to settle, then one analysis length.
constexpr int settleChunks = analysisLength / chunk + 8;

double binFrequency (int bin)
{
    return bin * binHz;
}

double toDb (double x)
{
    return 20.0 * std::log10 (std::max (x, 1.0e-12));
}

// Amplitude of the component at an exact bin.
double amplitudeAt (const std::vector<float>& x, int bin)
{
    auto re = 0.0;
    auto im = 0.0;

    for (int i = 0; i < analysisLength; ++i)
    {
        const auto phase = 2.0 * pi * (double)bin * i / analysisLength;
        re += x[(size_t)i] * std::cos (phase);
        im += x[(size_t)i] * std::sin (phase);
    }

    return 2.0 * std::hypot (re, im) / analysisLength;
}

// Magnitude of the post high-pass (trapezoidal SVF, bilinear with prewarping) at f.
double postHighPassGain (double f, double cutoff)
{
    const auto r = std::tan (pi * f / fs) / std::tan (pi * std::clamp (cutoff, 5.0, 0.4999 * fs) / fs);
    return r * r / std::hypot (1.0 - r * r, (double)postDamping * r);
}

// Magnitude of the post one-pole low-pass at f.
double postLowPassGain (double f, double cutoff)
{
    const auto p = std::exp (-2.0 * pi * cutoff / fs);
    const auto w = 2.0 * pi * f / fs;
    return (1.0 - p) / std::sqrt (1.0 - 2.0 * p * std::cos (w) + p * p);
}

// The h-th Fourier amplitude of a character's distortion products for a unit cosine driven
// by d, with the input scaled to the character's own fundamental taken away.
double distortionProduct (int character, double d, double fundamental, int h)
{
    constexpr int points = 8192;
    auto re = 0.0;
    auto im = 0.0;

    for (int k = 0; k < points; ++k)
    {
        const auto phase = 2.0 * pi * k / points;
        const auto x = std::cos (phase);
        const auto y = saturate (character, (float)(x * d)) / fundamental - x;
        re += y * std::cos (h * phase);
        im += y * std::sin (h * phase);
    }

    return 2.0 * std::hypot (re, im) / points;
}

BandParams harmonicsBand (float frequency, float gainDb, int flavour)
{
    BandParams p;
    p.on = true;
    p.kind = kindHarmonics;
    p.type = filterBell;
    p.freq = frequency;
    p.gain = gainDb;
    p.q = 1.0f;
    p.hmode = flavour;
    return p;
}

BandParams saturationBand (float frequency, float gainDb, int character)
{
    auto p = harmonicsBand (frequency, gainDb, 0);
    p.kind = kindSaturation;
    p.character = character;
    return p;
}

// An engine with the harmonic layer on, fed with a signal chunk by chunk, that keeps what
// each chunk leaves on the harmonics bus.
struct HarmonicsRig
{
    std::unique_ptr<BandEngine> engine = std::make_unique<BandEngine>();
    EngineParams params;
    int numChannels = 2;
    long long position = 0;

    explicit HarmonicsRig (int quality = 1, int channels = 2)
        : numChannels (channels)
    {
        engine->prepare (fs, chunk, quality);
        params.layerOn = true;
    }

    struct Capture
    {
        std::vector<float> left;
        std::vector<float> right;
    };

    // Runs numChunks chunks of left/right input given per sample index and returns the last
    // analysisLength samples of the bus.
    Capture run (int numChunks, const std::function<float (long long)>& left, const std::function<float (long long)>& right)
    {
        juce::AudioBuffer<float> buffer (2, chunk);
        Capture capture;

        for (int c = 0; c < numChunks; ++c)
        {
            for (int i = 0; i < chunk; ++i)
            {
                buffer.setSample (0, i, left (position + i));
                buffer.setSample (1, i, right (position + i));
            }

            engine->process (buffer.getArrayOfWritePointers(), numChannels, chunk, nullptr, 0, params, {});
            position += chunk;

            const auto* busLeft = engine->harmonicsBus.getReadPointer (0);
            const auto* busRight = engine->harmonicsBus.getReadPointer (1);
            capture.left.insert (capture.left.end(), busLeft, busLeft + chunk);
            capture.right.insert (capture.right.end(), busRight, busRight + chunk);
        }

        if ((int)capture.left.size() > analysisLength)
        {
            capture.left.erase (capture.left.begin(), capture.left.end() - analysisLength);
            capture.right.erase (capture.right.begin(), capture.right.end() - analysisLength);
        }

        return capture;
    }

    // A settled capture of a sine at an exact bin on both channels.
    Capture runSine (int bin, float amplitude)
    {
        const auto sine = [bin, amplitude] (long long i)
        { return amplitude * (float)std::sin (2.0 * pi * (double)bin * (double)(i % analysisLength) / analysisLength); };
        return run (settleChunks, sine, sine);
    }
};

//==============================================================================
struct FlavourCase
{
    const char* name;
    int flavour;
    int bin;         // the sine's (and the band's) frequency, as an analysis bin
    float amplitude; // of the sine
    float gainDb;    // of the band: amount = gain / 24
};

class HarmonicsFlavours : public testing::TestWithParam<FlavourCase>
{
};

// A Harmonics band turns a sine at its centre into H2..H6 at 0.9 x amount x amplitude x the
// flavour's own weight (faded out between 14 and 17 kHz), through the post high-pass at
// 1.41 f and the one-pole low-pass at 7 f held in [3, 18] kHz.
TEST_P (HarmonicsFlavours, MakeEachHarmonicAtItsWeight)
{
    const auto& c = GetParam();
    const auto f = binFrequency (c.bin);
    HarmonicsRig rig;
    rig.params.bands[0] = harmonicsBand ((float)f, c.gainDb, c.flavour);

    const auto bus = rig.runSine (c.bin, c.amplitude);
    const auto amount = c.gainDb / 24.0;
    const auto& row = flavourRows[(size_t)c.flavour];
    const auto lowPassHz = std::clamp (7.0 * f, 3000.0, 18000.0);
    double expected[7]{};
    auto strongest = 0.0;

    for (int h = 2; h <= 6; ++h)
    {
        const auto hf = h * f;
        const auto fade = std::clamp ((17000.0 - hf) / 3000.0, 0.0, 1.0);
        expected[h] = 0.9 * amount * c.amplitude * row[(size_t)(h - 2)] * fade * postHighPassGain (hf, 1.41 * f) * postLowPassGain (hf, lowPassHz);
        strongest = std::max (strongest, expected[h]);
    }

    // The envelope of the Hilbert pair ripples a little (its quadrature is off by up to
    // 0.7 degrees), which leaves a trace of the missing harmonics and of the fundamental.
    for (const auto* channel : {&bus.left, &bus.right})
    {
        for (int h = 2; h <= 6 && h * f < 0.5 * fs; ++h)
        {
            const auto measured = amplitudeAt (*channel, h * c.bin);

            if (expected[h] > 0.0)
                EXPECT_NEAR (toDb (measured), toDb (expected[h]), 0.5) << "H" << h;
            else
                EXPECT_LT (toDb (measured), toDb (strongest) - 40.0) << "H" << h;
        }

        EXPECT_LT (toDb (amplitudeAt (*channel, c.bin)), toDb (strongest) - 35.0);
    }
}

INSTANTIATE_TEST_SUITE_P (HarmonicGeneration, HarmonicsFlavours,
                          testing::Values (FlavourCase{"Warm", 0, 341, 0.5f, 12.0f},
                                           FlavourCase{"Even", 1, 341, 0.5f, 12.0f},
                                           FlavourCase{"Odd", 2, 341, 0.5f, 24.0f},
                                           FlavourCase{"Octave", 3, 341, 0.5f, 12.0f},
                                           FlavourCase{"Rich", 4, 341, 0.5f, 30.0f},
                                           FlavourCase{"RichQuiet", 4, 341, 0.05f, 12.0f},
                                           FlavourCase{"RichLow", 4, 47, 0.5f, 12.0f},
                                           // At 6 kHz only H2 (12 kHz) stays below the fade.
                                           FlavourCase{"RichAt6k", 4, 2048, 0.5f, 12.0f}),
                          [] (const testing::TestParamInfo<FlavourCase>& caseInfo)
                          { return std::string (caseInfo.param.name); });

//==============================================================================
class SaturationCharacters : public testing::TestWithParam<int>
{
};

// A Saturation band leaves only the distortion products of its character: each harmonic
// matches the character's own Fourier series of the normalised sine, with the fundamental
// taken away through the fundamental-gain table.
TEST_P (SaturationCharacters, LeaveOnlyTheirDistortionProducts)
{
    const auto character = GetParam();
    const auto bin = 341;
    const auto f = binFrequency (bin);
    const auto amplitude = 0.4f;

    for (const auto gainDb : {24.0f, 9.0f})
    {
        HarmonicsRig rig;
        rig.params.bands[0] = saturationBand ((float)f, gainDb, character);
        const auto bus = rig.runSine (bin, amplitude);

        const auto d = std::pow (std::min (gainDb / 24.0, 1.0), 1.5) * 6.0;
        const auto fundamental = fundamentalGain (rig.engine->fundamentalGainTable, character, (float)d);
        auto strongest = 0.0;

        for (int h = 2; h <= 5; ++h)
        {
            auto expected = amplitude * distortionProduct (character, d, fundamental, h) * postHighPassGain (h * f, 0.5 * f);

            if (character == characterTape)
                expected *= postLowPassGain (h * f, 9000.0);

            strongest = std::max (strongest, expected);
            const auto measured = amplitudeAt (bus.left, h * bin);

            if (expected > 1.0e-3 * amplitude)
                EXPECT_NEAR (toDb (measured), toDb (expected), 0.5) << "H" << h << " gain " << gainDb;
            else
                EXPECT_LT (measured, 2.0e-3 * amplitude) << "H" << h << " gain " << gainDb;
        }

        // The table scales the shaped signal so that its fundamental cancels the input's.
        EXPECT_LT (toDb (amplitudeAt (bus.left, bin)), toDb (strongest) - 30.0) << "gain " << gainDb;
    }
}

INSTANTIATE_TEST_SUITE_P (HarmonicGeneration, SaturationCharacters,
                          testing::Values (characterTube, characterTape, characterAnalog, characterDigital, characterEven, characterOdd));

TEST (HarmonicGeneration, EvenAndOddCharactersKeepTheirParity)
{
    const auto bin = 341;

    for (const auto character : {characterEven, characterOdd})
    {
        HarmonicsRig rig;
        rig.params.bands[0] = saturationBand ((float)binFrequency (bin), 18.0f, character);
        const auto bus = rig.runSine (bin, 0.5f);
        const auto h2 = amplitudeAt (bus.left, 2 * bin);
        const auto h3 = amplitudeAt (bus.left, 3 * bin);

        if (character == characterEven)
            EXPECT_LT (toDb (h3), toDb (h2) - 60.0);
        else
            EXPECT_LT (toDb (h2), toDb (h3) - 60.0);
    }
}

//==============================================================================
// Sum of the power at every bin that is not a multiple of the tone's bin: with a periodic
// steady state, that is what folded back from above the base rate's Nyquist.
double aliasToHarmonicDb (const std::vector<float>& x, int bin)
{
    juce::dsp::FFT fft (14);
    std::vector<float> data ((size_t)(2 * analysisLength), 0.0f);
    std::copy (x.begin(), x.end(), data.begin());
    fft.performFrequencyOnlyForwardTransform (data.data());

    auto alias = 0.0;
    auto harmonic = 0.0;

    for (int k = 1; k < analysisLength / 2; ++k)
    {
        const auto power = (double)data[(size_t)k] * data[(size_t)k];
        (k % bin == 0 ? harmonic : alias) += power;
    }

    return 10.0 * std::log10 (std::max (alias, 1.0e-30) / harmonic);
}

TEST (HarmonicGeneration, OversamplingKeepsAliasingLow)
{
    // A Tube band driven hard at 6.8 kHz: its products reach far above 24 kHz, while none of
    // the first ones sits in the down-sampler's transition band around 24 kHz.
    const auto bin = 2321;
    double aliasDb[3]{};

    for (int quality = 0; quality < 3; ++quality)
    {
        HarmonicsRig rig (quality);
        rig.params.bands[0] = saturationBand ((float)binFrequency (bin), 24.0f, characterTube);
        aliasDb[quality] = aliasToHarmonicDb (rig.runSine (bin, 0.5f).left, bin);
    }

    EXPECT_LT (aliasDb[2], -60.0);
    EXPECT_LT (aliasDb[2], aliasDb[0] - 40.0);
    EXPECT_LT (aliasDb[1], aliasDb[0] - 20.0);
}

//==============================================================================
struct SilentCase
{
    const char* name;
    BandParams band;
    bool layerOn;
    int numChannels;
};

BandParams withPlace (BandParams p, int place)
{
    p.place = place;
    return p;
}

BandParams eqBand (int type, float harm)
{
    BandParams p;
    p.on = true;
    p.kind = kindEq;
    p.type = type;
    p.freq = 1000.0f;
    p.harm = harm;
    return p;
}

class SilentBands : public testing::TestWithParam<SilentCase>
{
};

TEST_P (SilentBands, AddNothingToTheBus)
{
    const auto& c = GetParam();
    HarmonicsRig rig (1, c.numChannels);
    rig.params.layerOn = c.layerOn;
    rig.params.bands[0] = c.band;

    const auto bus = rig.runSine (341, 0.5f);
    auto peak = 0.0f;

    for (size_t i = 0; i < bus.left.size(); ++i)
        peak = std::max ({peak, std::abs (bus.left[i]), std::abs (bus.right[i])});

    EXPECT_LT (peak, 1.0e-7f);
}

INSTANTIATE_TEST_SUITE_P (HarmonicGeneration, SilentBands,
                          testing::Values (SilentCase{"HarmonicsAtZeroGain", harmonicsBand (1000.0f, 0.0f, 4), true, 2},
                                           SilentCase{"HarmonicsCutting", harmonicsBand (1000.0f, -9.0f, 4), true, 2},
                                           SilentCase{"SaturationAtZeroGain", saturationBand (1000.0f, 0.0f, 0), true, 2},
                                           SilentCase{"EqWithoutHarm", eqBand (filterBell, 0.0f), true, 2},
                                           SilentCase{"EqLowCut", eqBand (filterLowCut, 1.0f), true, 2},
                                           SilentCase{"EqHighCut", eqBand (filterHighCut, 1.0f), true, 2},
                                           SilentCase{"EqNotch", eqBand (filterNotch, 1.0f), true, 2},
                                           SilentCase{"LayerOff", harmonicsBand (1000.0f, 24.0f, 4), false, 2},
                                           SilentCase{"SideOnMono", withPlace (harmonicsBand (1000.0f, 24.0f, 4), 2), true, 1}),
                          [] (const testing::TestParamInfo<SilentCase>& caseInfo)
                          { return std::string (caseInfo.param.name); });

TEST (HarmonicGeneration, EqBandsCarryHarmonicsOnTheirRegion)
{
    const auto bin = 341;
    HarmonicsRig rig;
    rig.params.bands[0] = eqBand (filterBell, 0.5f);
    rig.params.bands[0].freq = (float)binFrequency (bin);
    const auto bus = rig.runSine (bin, 0.5f);

    // Amount 0.5 drives the Tube character at 6 x 0.5^1.5.
    const auto d = std::pow (0.5, 1.5) * 6.0;
    const auto fundamental = fundamentalGain (rig.engine->fundamentalGainTable, characterTube, (float)d);
    const auto f = binFrequency (bin);
    const auto expected = 0.5 * distortionProduct (characterTube, d, fundamental, 2) * postHighPassGain (2 * f, 0.5 * f);
    EXPECT_NEAR (toDb (amplitudeAt (bus.left, 2 * bin)), toDb (expected), 0.5);
}

// The band split hears a sine outside the band's region only through its filter skirt, and
// the harmonics follow the split's level.
TEST (HarmonicGeneration, ASineAboveTheRegionMakesAlmostNothing)
{
    const auto bandBin = 68;    // 199 Hz
    const auto aboveBin = 1707; // 5 kHz
    double level[2]{};

    for (const auto bin : {bandBin, aboveBin})
    {
        HarmonicsRig rig;
        rig.params.bands[0] = harmonicsBand ((float)binFrequency (bandBin), 24.0f, 3);
        rig.params.bands[0].q = 4.0f;
        level[bin == aboveBin] = amplitudeAt (rig.runSine (bin, 0.5f).left, 2 * bin);
    }

    EXPECT_LT (toDb (level[1]), toDb (level[0]) - 40.0);
}

//==============================================================================
struct PlacementCase
{
    const char* name;
    int place;
    int numChannels;
    float leftScale;  // bus left / the band's left harmonic
    float rightScale; // bus right / the band's left harmonic
};

class HarmonicPlacement : public testing::TestWithParam<PlacementCase>
{
};

// A band placed on one side or on the middle or side signal adds its harmonics where that
// signal lives; a Stereo band on stereo input works on each channel apart.
TEST_P (HarmonicPlacement, SumsIntoTheBusWhereTheBandListens)
{
    const auto& c = GetParam();
    const auto bin = 341;
    HarmonicsRig rig (1, c.numChannels);
    rig.params.bands[0] = withPlace (harmonicsBand ((float)binFrequency (bin), 12.0f, 3), c.place);

    // Left and right differ in level, so each placement hears its own source.
    const auto left = [] (long long i)
    { return 0.5f * (float)std::sin (2.0 * pi * 341.0 * (double)(i % analysisLength) / analysisLength); };
    const auto right = [] (long long i)
    { return 0.1f * (float)std::sin (2.0 * pi * 341.0 * (double)(i % analysisLength) / analysisLength); };
    const auto bus = rig.run (settleChunks, left, c.numChannels > 1 ? std::function<float (long long)> (right) : std::function<float (long long)> (left));

    const auto f = binFrequency (bin);
    const auto perUnit = 0.9 * 0.5 * postHighPassGain (2 * f, 1.41 * f) * postLowPassGain (2 * f, 7 * f);

    // Source amplitude by placement (mono input: right equals left).
    const auto l = 0.5;
    const auto r = c.numChannels > 1 ? 0.1 : 0.5;
    double source = l;

    switch (c.place)
    {
        case 1:
            source = 0.5 * (l + r);
            break;
        case 2:
            source = 0.5 * (l - r);
            break;
        case 4:
            source = r;
            break;
        default:
            break;
    }

    const auto leftExpected = std::abs (c.leftScale) * perUnit * source;
    const auto rightExpected = c.place == 0 && c.numChannels > 1 ? perUnit * r : std::abs (c.rightScale) * perUnit * source;
    const auto leftMeasured = amplitudeAt (bus.left, 2 * bin);
    const auto rightMeasured = amplitudeAt (bus.right, 2 * bin);

    if (leftExpected > 0.0)
        EXPECT_NEAR (toDb (leftMeasured), toDb (leftExpected), 0.5);
    else
        EXPECT_LT (leftMeasured, 1.0e-6);

    if (rightExpected > 0.0)
        EXPECT_NEAR (toDb (rightMeasured), toDb (rightExpected), 0.5);
    else
        EXPECT_LT (rightMeasured, 1.0e-6);

    // Side goes out with opposite signs on the two sides.
    if (c.leftScale * c.rightScale < 0.0f)
    {
        for (size_t i = 0; i < bus.left.size(); ++i)
            ASSERT_FLOAT_EQ (bus.left[i], -bus.right[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P (HarmonicGeneration, HarmonicPlacement,
                          testing::Values (PlacementCase{"StereoOnStereo", 0, 2, 1.0f, 1.0f},
                                           PlacementCase{"MidOnStereo", 1, 2, 1.0f, 1.0f},
                                           PlacementCase{"SideOnStereo", 2, 2, 1.0f, -1.0f},
                                           PlacementCase{"LeftOnStereo", 3, 2, 1.0f, 0.0f},
                                           PlacementCase{"RightOnStereo", 4, 2, 0.0f, 1.0f},
                                           PlacementCase{"StereoOnMono", 0, 1, 1.0f, 1.0f},
                                           PlacementCase{"LeftOnMono", 3, 1, 1.0f, 1.0f},
                                           PlacementCase{"RightOnMono", 4, 1, 1.0f, 1.0f}),
                          [] (const testing::TestParamInfo<PlacementCase>& caseInfo)
                          { return std::string (caseInfo.param.name); });

//==============================================================================
TEST (HarmonicGeneration, MeterFollowsTheBandAlsoWhenAnotherIsSoloed)
{
    const auto bin = 341;
    HarmonicsRig rig;
    rig.params.bands[0] = harmonicsBand ((float)binFrequency (bin), 12.0f, 0);
    rig.params.bands[1] = eqBand (filterBell, 0.0f);
    const auto bus = rig.runSine (bin, 0.5f);

    // One Stereo band alone on the bus: its meter is the RMS of the last chunk.
    auto sum = 0.0;
    for (size_t i = bus.left.size() - chunk; i < bus.left.size(); ++i)
        sum += (double)bus.left[i] * bus.left[i] + (double)bus.right[i] * bus.right[i];

    const auto rms = std::sqrt (sum / (2.0 * chunk));
    EXPECT_NEAR (rig.engine->bandHarmonicsLevel[0].load(), rms, 0.01 * rms);
    EXPECT_EQ (rig.engine->bandHarmonicsLevel[1].load(), 0.0f);

    // Soloing the other band takes band 0 off the bus, not off its meter.
    rig.params.soloBand = 1;
    const auto soloed = rig.runSine (bin, 0.5f);
    EXPECT_EQ (*std::max_element (soloed.left.begin(), soloed.left.end()), 0.0f);
    EXPECT_NEAR (rig.engine->bandHarmonicsLevel[0].load(), rms, 0.05 * rms);

    // With the layer off nothing generates and the meters fall by 0.9 per chunk.
    rig.params.layerOn = false;
    const auto before = rig.engine->bandHarmonicsLevel[0].load();
    rig.run (
        3, [] (long long)
        { return 0.0f; },
        [] (long long)
        { return 0.0f; });
    EXPECT_NEAR (rig.engine->bandHarmonicsLevel[0].load(), before * 0.9f * 0.9f * 0.9f, 1.0e-6f);
}

//==============================================================================
// An EQ band whose harm glides up from 0 crosses the threshold in the chunk's second
// sub-block. The first sub-block then holds what an older chunk left in the band's buffers;
// it must read as silence, and the drive must ramp up from 0.
TEST (HarmonicGeneration, ABandStartingInsideAChunkRampsItsDriveFromZero)
{
    HarmonicsRig rig;
    const auto sine = [] (long long i)
    { return 0.5f * (float)std::sin (2.0 * pi * 1000.0 * (double)i / fs); };
    auto band = eqBand (filterBell, 1.0f);
    rig.params.bands[0] = band;
    rig.run (4, sine, sine);

    // Off (a reset) and on again at harm 0: the buffers keep the old chunk's full drive.
    rig.params.bands[0].on = false;
    rig.run (1, sine, sine);
    rig.params.bands[0] = eqBand (filterBell, 0.0f);
    rig.run (1, sine, sine);
    ASSERT_EQ (rig.engine->bandDrive[0], 1.0f);

    // 20 ms smoothing toward 0.1 gives 0.00165 in the first sub-block and 0.0033 in the second.
    rig.params.bands[0].harm = 0.1f;
    const auto bus = rig.run (1, sine, sine);
    const auto* drive = rig.engine->bandDrive.data();
    const auto* envelope = rig.engine->bandEnvelope.getReadPointer (0);

    for (int i = 0; i < subBlockSize; ++i)
    {
        EXPECT_EQ (drive[i], 0.0f) << i;
        EXPECT_EQ (envelope[i], 1.0f) << i;
        EXPECT_EQ (bus.left[(size_t)i], 0.0f) << i;
        EXPECT_FLOAT_EQ (drive[subBlockSize + i], (float)(i + 1) / (float)subBlockSize) << i;
    }

    EXPECT_NE (bus.left[(size_t)(4 * subBlockSize)], 0.0f);
}

// A band that starts making harmonics while audio runs (switched on, or changed to a kind that
// makes them) makes its first chunk exactly as a band that was there from the start would:
// at its amount, not faded in from nothing. Its harmonic path was idle until then, so the two
// buses match sample for sample.
struct StartCase
{
    const char* name;
    BandParams before, after;
};

std::ostream& operator<< (std::ostream& os, const StartCase& c)
{
    return os << c.name;
}

class BandsComingOn : public testing::TestWithParam<StartCase>
{
};

TEST_P (BandsComingOn, StartAtTheirAmount)
{
    const auto& c = GetParam();
    const auto sine = [] (long long i)
    { return 0.5f * (float)std::sin (2.0 * pi * 1000.0 * (double)i / fs); };
    constexpr int chunksBefore = 6;

    HarmonicsRig running;
    running.params.bands[0] = c.before;
    running.run (chunksBefore, sine, sine);
    running.params.bands[0] = c.after;
    const auto started = running.run (1, sine, sine);

    HarmonicsRig fresh;
    fresh.position = chunksBefore * chunk;
    fresh.params.bands[0] = c.after;
    const auto expected = fresh.run (1, sine, sine);

    auto peak = 0.0f;
    for (const auto v : expected.left)
        peak = std::max (peak, std::abs (v));
    ASSERT_GT (peak, 1.0e-3f);

    for (int i = 0; i < chunk; ++i)
    {
        ASSERT_NEAR (started.left[(size_t)i], expected.left[(size_t)i], 1.0e-4f * peak) << c.name << " sample " << i;
        ASSERT_NEAR (started.right[(size_t)i], expected.right[(size_t)i], 1.0e-4f * peak) << c.name << " sample " << i;
    }
}

BandParams off (BandParams p)
{
    p.on = false;
    return p;
}

BandParams asKind (BandParams p, int kind)
{
    p.kind = kind;
    return p;
}

INSTANTIATE_TEST_SUITE_P (HarmonicGeneration, BandsComingOn,
                          testing::Values (StartCase{"Harmonics switched on", off (harmonicsBand (1000.0f, 12.0f, 0)), harmonicsBand (1000.0f, 12.0f, 0)},
                                           StartCase{"Saturation switched on", off (saturationBand (1000.0f, 12.0f, 0)), saturationBand (1000.0f, 12.0f, 0)},
                                           StartCase{"EQ harm switched on", off (eqBand (filterBell, 0.5f)), eqBand (filterBell, 0.5f)},
                                           StartCase{"EQ made Harmonics", asKind (harmonicsBand (1000.0f, 12.0f, 0), kindEq), harmonicsBand (1000.0f, 12.0f, 0)},
                                           StartCase{"Transient made Saturation", asKind (saturationBand (1000.0f, 12.0f, 0), kindTransient), saturationBand (1000.0f, 12.0f, 0)}));

// Drive follows the motion multiplier: it ramps from the previous sub-block's value to the
// current one across each sub-block, so a band's drive never steps.
TEST (HarmonicGeneration, DriveRampsAcrossSubBlocksWithMotion)
{
    HarmonicsRig rig;
    rig.params.bands[0] = harmonicsBand (1000.0f, 12.0f, 0);
    rig.params.bands[0].mot = 1.0f;
    rig.params.motSmooth = 1.0f;

    for (int s = 0; s < numSteps; ++s)
        rig.params.steps[s] = s % 2 == 0 ? 1.0f : 0.0f;

    const auto sine = [] (long long i)
    { return 0.5f * (float)std::sin (2.0 * pi * 1000.0 * (double)i / fs); };
    rig.run (40, sine, sine);

    const auto* drive = rig.engine->bandDrive.data();
    auto largestStep = 0.0f;
    auto lowest = 1.0f;

    for (int i = 1; i < chunk; ++i)
    {
        largestStep = std::max (largestStep, std::abs (drive[i] - drive[i - 1]));
        lowest = std::min (lowest, drive[i]);
    }

    EXPECT_LT (lowest, 0.95f);
    EXPECT_LT (largestStep, 0.01f);
    EXPECT_FLOAT_EQ (drive[chunk - 1], rig.engine->bandMotion[0].load());
}

//==============================================================================
TEST (HarmonicGeneration, KeepsWorkingAcrossQualityChanges)
{
    const auto bin = 341;
    const auto f = binFrequency (bin);
    HarmonicsRig rig (1);
    rig.params.bands[0] = harmonicsBand ((float)f, 12.0f, 3);
    const auto expected = 0.9 * 0.5 * 0.5 * postHighPassGain (2 * f, 1.41 * f) * postLowPassGain (2 * f, 7 * f);

    for (const auto quality : {1, 2, 0, 2})
    {
        rig.engine->setQuality (quality);
        EXPECT_EQ (rig.engine->bands[0].oversampler->getOversamplingFactor(), (size_t)(2 << quality));

        const auto bus = rig.runSine (bin, 0.5f);
        EXPECT_NEAR (toDb (amplitudeAt (bus.left, 2 * bin)), toDb (expected), 0.5) << "quality " << quality;
    }
}

TEST (HarmonicGeneration, SwitchingABandOffKeepsItsOversampler)
{
    HarmonicsRig rig (2);
    rig.params.bands[0] = harmonicsBand (1000.0f, 12.0f, 0);
    const auto sine = [] (long long i)
    { return 0.5f * (float)std::sin (2.0 * pi * 1000.0 * (double)i / fs); };
    rig.run (2, sine, sine);

    const auto* oversampler = rig.engine->bands[0].oversampler.get();
    rig.params.bands[0].on = false;
    rig.run (1, sine, sine);
    rig.params.bands[0].on = true;
    const auto bus = rig.run (4, sine, sine);

    EXPECT_EQ (rig.engine->bands[0].oversampler.get(), oversampler);
    EXPECT_GT (*std::max_element (bus.left.begin(), bus.left.end()), 0.01f);
}
} // namespace

TEST (HarmonicGeneration, TwentyFourBandsAtEightTimesAllocateNothing)
{
    HarmonicsRig rig (2);
    // The EQ types that carry harmonics.
    constexpr int eqTypes[]{filterBell, filterLowShelf, filterHighShelf, filterBandPass, filterTilt};

    for (int b = 0; b < numBands; ++b)
    {
        auto& p = rig.params.bands[b];
        p = b % 3 == 0 ? harmonicsBand (0.0f, 18.0f, b % numFlavours)
                       : (b % 3 == 1 ? saturationBand (0.0f, 18.0f, b % numCharacters) : eqBand (eqTypes[b % 5], 0.6f));
        p.freq = 60.0f * std::pow (1.25f, (float)b);
        p.place = b % 5;
        p.target = b % 3;
        p.mot = 0.5f;
    }

    juce::AudioBuffer<float> buffer (2, 4 * chunk);
    juce::Random random (3);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.5f * (random.nextFloat() - 0.5f));

    const auto render = [&] (int numChannels)
    { rig.engine->process (buffer.getArrayOfWritePointers(), numChannels, buffer.getNumSamples(), nullptr, 0, rig.params, {}); };

    render (2); // the first pass settles every band

    testing_helpers::ScopedAllocationCounter counter;
    render (2);
    render (1);
    EXPECT_EQ (counter.getCount(), 0u);

    for (int b = 0; b < numBands; ++b)
        EXPECT_GT (rig.engine->bandHarmonicsLevel[b].load(), 0.0f) << b;
}
