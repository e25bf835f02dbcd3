#include "engine/BandEngine.h"
#include "tests/engine/EngineTestRig.h"

#include <gtest/gtest.h>

#include <functional>

// The whole chunk pipeline at once: band chain, slots, harmonic generation, pitch follow, the
// layer, the suppressor and the output stage. These tests look at what only shows when the
// stages run together: how a mono block travels through all of them, whether any of them
// loses state at a chunk edge, and whether the most extreme settings the parameters allow
// can push any of them off the finite numbers.

using namespace engine_rig;

namespace
{
void setBand (EngineParams& p, int b, int kind, int type, float freq, float gain)
{
    auto& band = p.bands[b];
    band.on = true;
    band.kind = kind;
    band.type = type;
    band.freq = freq;
    band.gain = gain;
    band.q = 1.0f;
}

// Stereo-placed bands of every kind that treats the two sides alike, the layer with all its
// stages, and the output stage off its defaults.
void busyPipeline (EngineParams& p)
{
    setBand (p, 0, kindEq, filterBell, 300.0f, 6.0f);
    p.bands[0].harm = 0.6f;
    setBand (p, 1, kindHarmonics, filterBell, 220.0f, 18.0f);
    setBand (p, 2, kindSaturation, filterLowShelf, 400.0f, 20.0f);
    p.bands[2].character = 1;
    setBand (p, 3, kindTransient, filterBell, 1000.0f, 6.0f);
    p.bands[3].sus = -6.0f;
    setBand (p, 4, kindDelay, filterBell, 1000.0f, -3.0f);
    p.bands[4].dtime = 2;
    p.bands[4].dfb = 0.5f;
    setBand (p, 5, kindEq, filterHighCut, 8000.0f, 0.0f);
    setBand (p, 6, kindSaturation, filterBell, 3000.0f, -6.0f);
    p.layerLow = 100.0f;
    p.layerHigh = 9000.0f;
    p.layerPunch = 0.5f;
    p.layerWidth = 1.5f;
    p.out = -3.0f;
}

double largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    auto worst = 0.0;

    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, std::abs ((double)a[i] - (double)b[i]));

    return worst;
}

struct ModeCase
{
    const char* name;
    std::function<void (EngineParams&)> configure;
};

class EngineSeamsMono : public ::testing::TestWithParam<ModeCase>
{
};
} // namespace

//==============================================================================
// A mono block is one channel handed to every stage; it must sound exactly like its left
// side would in a stereo block whose two sides are equal.
TEST_P (EngineSeamsMono, MonoInputSoundsLikeTheLeftOfAnEqualStereoPair)
{
    const auto& c = GetParam();
    auto input = concat (sine (220.0, 0.5f, 12000, 48000.0), noise (0.3f, 8000, 3));
    input.right = input.left;

    Rig mono, stereo;

    for (auto* rig : {&mono, &stereo})
    {
        busyPipeline (rig->params);
        c.configure (rig->params);
    }

    const auto a = mono.render (input, 1, 700);
    const auto b = stereo.render (input, 2, 700);

    EXPECT_LT (largestDifference (a.left, b.left), 2.0e-6) << c.name;
    EXPECT_GT (rms (b.left, 10000, 10000), 0.01) << c.name;
}

INSTANTIATE_TEST_SUITE_P (
    Modes, EngineSeamsMono,
    ::testing::Values (
        ModeCase{"BandsAndLayer", [] (EngineParams&) {}},
        ModeCase{"PitchFollow", [] (EngineParams& p)
                 { p.pfOn = true; }},
        ModeCase{"SoloedHarmonicsBand", [] (EngineParams& p)
                 { p.soloBand = 1; }},
        ModeCase{"LayerSolo", [] (EngineParams& p)
                 { p.layerSolo = true; }},
        ModeCase{"DeltaAtPartialMix", [] (EngineParams& p)
                 {
                     p.delta = true;
                     p.mix = 0.6f;
                 }},
        ModeCase{"SuppressorAndAutoGain", [] (EngineParams& p)
                 {
                     p.resoOn = true;
                     p.autoGain = true;
                     p.mix = 0.7f;
                 }}),
    [] (const auto& testInfo)
    { return std::string (testInfo.param.name); });

//==============================================================================
// While the parameters hold still, where the host cuts its blocks (and so where the chunks
// begin) must not be heard: every stage carries its state across chunk edges.
TEST (EngineSeams, HostBlockSizeIsNotHeardWhileParametersHold)
{
    auto configure = [] (EngineParams& p)
    {
        busyPipeline (p);
        setBand (p, 7, kindReverb, filterBell, 1000.0f, -3.0f);
        p.bands[7].rsize = 0.5f;
        p.bands[7].rpre = 12.0f;
        setBand (p, 8, kindWidth, filterBell, 2000.0f, 4.0f);
        p.bands[8].haas = 5.0f;

        // The transient follower is read once per sub-block, so it does hear where the
        // sub-blocks fall; it is left out here.
        p.bands[3].on = false;
        p.autoGain = true;
        p.mix = 0.7f;
        p.resoOn = true;
    };

    const auto input = concat (sine (220.0, 0.5f, 12000, 48000.0), noise (0.3f, 12000, 3));

    Rig reference;
    configure (reference.params);
    const auto expected = reference.render (input, 2, maxChunkSize);

    for (const auto blockSize : {100, 37, 1000})
    {
        Rig rig;
        configure (rig.params);
        const auto out = rig.render (input, 2, blockSize);

        EXPECT_LT (largestDifference (out.left, expected.left), 1.0e-6) << blockSize;
        EXPECT_LT (largestDifference (out.right, expected.right), 1.0e-6) << blockSize;
    }
}

//==============================================================================
// Every parameter at random inside its legal range, each often pinned to one of its ends,
// changing every few blocks at several sample rates and qualities, with and without a
// sidechain, in stereo and mono: the output and every display value stay finite.
namespace
{
float anyOf (juce::Random& r, float lo, float hi, bool logarithmic = false)
{
    switch (r.nextInt (4))
    {
        case 0:
            return lo;
        case 1:
            return hi;
        default:
            return logarithmic ? lo * std::pow (hi / lo, r.nextFloat()) : lo + (hi - lo) * r.nextFloat();
    }
}

void randomSettings (EngineParams& p, juce::Random& r)
{
    for (auto& band : p.bands)
    {
        band.on = r.nextInt (3) != 0;
        band.type = r.nextInt (numFilterTypes);
        band.freq = anyOf (r, 20.0f, 20000.0f, true);
        band.gain = anyOf (r, -30.0f, 30.0f);
        band.q = anyOf (r, 0.1f, 18.0f, true);
        band.slope = r.nextInt (numFilterSlopes);
        band.place = r.nextInt (5);
        band.target = r.nextInt (3);
        band.dyn = anyOf (r, -24.0f, 24.0f);
        band.thr = anyOf (r, -60.0f, 0.0f);
        band.att = anyOf (r, 0.1f, 200.0f, true);
        band.rel = anyOf (r, 5.0f, 2000.0f, true);
        band.sc = r.nextBool();
        band.harm = anyOf (r, 0.0f, 1.0f);
        band.character = r.nextInt (numCharacters);
        band.mot = anyOf (r, 0.0f, 1.0f);
        band.track = r.nextInt (6);
        band.kind = r.nextInt (7);
        band.hmode = r.nextInt (numFlavours);
        band.sus = anyOf (r, -24.0f, 24.0f);
        band.byp = r.nextInt (8) == 0;
        band.tmode = r.nextInt (2);
        band.tatk = anyOf (r, 0.1f, 50.0f, true);
        band.tdec = anyOf (r, 5.0f, 1000.0f, true);
        band.haas = anyOf (r, 0.0f, 20.0f);
        band.dtime = r.nextInt (12);
        band.dfb = anyOf (r, 0.0f, 0.95f);
        band.dpp = r.nextBool();
        band.rsize = anyOf (r, 0.0f, 1.0f);
        band.rdamp = anyOf (r, 0.0f, 1.0f);
        band.rpre = anyOf (r, 0.0f, 150.0f);
        band.ownPattern = r.nextBool();

        for (auto& step : band.steps)
            step = anyOf (r, 0.0f, 1.0f);
    }

    p.out = anyOf (r, -24.0f, 24.0f);
    p.mix = anyOf (r, 0.0f, 1.0f);
    p.autoGain = r.nextBool();
    p.delta = r.nextInt (4) == 0;
    p.resoOn = r.nextBool();
    p.resoListen = r.nextInt (4) == 0;
    p.resoDepth = anyOf (r, 0.0f, 1.0f);
    p.resoSharp = anyOf (r, 0.0f, 1.0f);
    p.resoSelect = anyOf (r, 0.0f, 1.0f);
    p.resoLo = anyOf (r, 20.0f, 20000.0f, true);
    p.resoHi = anyOf (r, 20.0f, 20000.0f, true);
    p.resoAtt = anyOf (r, 0.5f, 100.0f, true);
    p.resoRel = anyOf (r, 5.0f, 500.0f, true);
    p.resoLift = anyOf (r, 0.0f, 1.0f);
    p.layerOn = r.nextInt (4) != 0;
    p.layerSolo = r.nextInt (6) == 0;
    p.layerDb = anyOf (r, -24.0f, 12.0f);
    p.layerLow = anyOf (r, 20.0f, 2000.0f, true);
    p.layerHigh = anyOf (r, 1000.0f, 20000.0f, true);
    p.layerWidth = anyOf (r, 0.0f, 2.0f);
    p.layerPunch = anyOf (r, -1.0f, 1.0f);
    p.pfOn = r.nextBool();
    p.pfAmount = anyOf (r, 0.0f, 1.0f);

    for (auto& h : p.pfH)
        h = anyOf (r, 0.0f, 1.0f);

    p.pfLow = anyOf (r, 20.0f, 500.0f, true);
    p.pfHigh = anyOf (r, 60.0f, 2000.0f, true);
    p.motRate = r.nextInt (5);
    p.motSmooth = anyOf (r, 0.0f, 1.0f);

    for (auto& step : p.steps)
        step = anyOf (r, 0.0f, 1.0f);

    p.soloBand = r.nextInt (6) == 0 ? r.nextInt (numBands) : -1;
}

bool displaysAreFinite (const BandEngine& e)
{
    for (int b = 0; b < numBands; ++b)
        for (const auto* value : {&e.bandGainDb[b], &e.bandFreqHz[b], &e.bandHarmonicsLevel[b], &e.bandTransient[b], &e.bandLevel[b], &e.bandMotion[b]})
            if (!std::isfinite (value->load()))
                return false;

    for (const auto& cut : e.resonanceCut)
        if (!std::isfinite (cut.load()))
            return false;

    for (const auto* value : {&e.resonanceAverageCut, &e.pitchHz, &e.pitchConfidence, &e.layerLevel, &e.sidechainPeak, &e.autoGainDb, &e.motionValue})
        if (!std::isfinite (value->load()))
            return false;

    return true;
}
} // namespace

TEST (EngineSeams, ExtremeLegalSettingsKeepEverythingFinite)
{
    constexpr int length = 16000;
    constexpr int blockSize = 700;

    for (const auto fs : {44100.0, 96000.0, 192000.0})
    {
        for (int seed = 0; seed < 8; ++seed)
        {
            juce::Random random (seed * 7919 + (int)fs);
            Rig rig (fs, seed % 3);
            auto audio = concat (sine (110.0, 0.9f, length / 2, fs), noise (0.9f, length / 2, seed));
            const auto sidechain = noise (0.5f, length, seed + 100);
            const auto numChannels = seed % 4 == 0 ? 1 : 2;
            const auto withSidechain = seed % 2 == 1;
            TransportInfo transport{seed % 2 == 0, -3.0, seed % 3 == 0 ? 300.0 : 40.0};

            for (int start = 0; start < length; start += blockSize)
            {
                if (start % (4 * blockSize) == 0)
                    randomSettings (rig.params, random);

                const auto n = std::min (blockSize, length - start);
                float* channels[2]{audio.left.data() + start, audio.right.data() + start};
                const float* sc[2]{sidechain.left.data() + start, sidechain.right.data() + start};
                rig.engine->process (channels, numChannels, n, withSidechain ? sc : nullptr, withSidechain ? 2 : 0,
                                     rig.params, transport);
                transport.ppqPosition += n / fs * 2.0;

                for (int i = 0; i < n; ++i)
                {
                    ASSERT_TRUE (std::isfinite (channels[0][i])) << fs << " Hz, seed " << seed << ", sample " << start + i;
                    ASSERT_TRUE (std::isfinite (channels[1][i])) << fs << " Hz, seed " << seed << ", sample " << start + i;
                    ASSERT_TRUE (std::isfinite (rig.engine->blockLayerMono[(size_t)i])) << fs << " Hz, seed " << seed;
                }

                ASSERT_TRUE (displaysAreFinite (*rig.engine)) << fs << " Hz, seed " << seed << ", block at " << start;
            }
        }
    }
}
