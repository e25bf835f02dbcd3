#include "engine/BandEngine.h"
#include "engine/FilterDesign.h"
#include "presets/FactoryPresets.h"
#include "processor/SylvaretProcessor.h"
#include "tests/engine/EngineTestRig.h"
#include "tests/engine/HeavyScenariosFingerprints.h"
#include "tests/helpers/ProgramRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The engine's heaviest settings must keep their sound while the engine gets faster. Each
// scenario renders half a second of stereo pink noise (a tone mixed in where a band follows the
// note) and is compared, host block by host block and channel by channel, with a fingerprint of
// the rendering the engine made when these figures were taken: the block's RMS and its
// projection on a fixed random +-1 sequence. The projection of a difference d on such a sequence
// is about as large as d's norm, so a change of the waveform shows even where the level holds.
//
// Bound: each figure stays within 1e-4 of the block's own RMS (-80 dB), plus 1e-7 absolute for
// near-silent blocks. Float rounding that differs in the last bits (a reciprocal multiplied
// instead of a division, say) stays near -120 dB; a changed coefficient, a skipped glide or a
// state that starts elsewhere shows at -60 dB or more.
//
// SYLVARET_WRITE_FINGERPRINTS=<file> writes the header anew from the current engine instead of
// comparing; do it only for a deliberate change of sound.

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;
constexpr int numBlocks = 48;
constexpr int numSamples = blockSize * numBlocks;
constexpr double relativeBound = 1.0e-4;
constexpr double absoluteBound = 1.0e-7;

engine_rig::Stereo pinkNoise (int seed)
{
    engine_rig::Stereo s;
    juce::Random random (seed);

    for (auto* channel : {&s.left, &s.right})
    {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;
        channel->resize ((size_t)numSamples);

        for (auto& x : *channel)
        {
            const auto white = 2.0 * random.nextDouble() - 1.0;
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            x = (float)(0.05 * (b0 + b1 + b2 + white * 0.1848));
        }
    }

    return s;
}

engine_rig::Stereo pinkNoiseAndTone()
{
    auto s = pinkNoise (3);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto tone = 0.2f * (float)std::sin (2.0 * engine_rig::pi * 196.0 * i / fs);
        s.left[(size_t)i] = 0.5f * s.left[(size_t)i] + tone;
        s.right[(size_t)i] = 0.5f * s.right[(size_t)i] + tone;
    }

    return s;
}

// Per block and channel: RMS and the projection on a +-1 sequence, scaled so that the projection
// of a noise-like difference is about as large as the difference's RMS.
std::vector<double> fingerprintOf (const engine_rig::Stereo& s)
{
    std::vector<double> figures;
    juce::Random signs (2024);

    for (int b = 0; b < numBlocks; ++b)
    {
        for (const auto* channel : {&s.left, &s.right})
        {
            auto sum = 0.0;
            auto projection = 0.0;

            for (int i = b * blockSize; i < (b + 1) * blockSize; ++i)
            {
                const auto x = (double)(*channel)[(size_t)i];
                sum += x * x;
                projection += signs.nextBool() ? x : -x;
            }

            figures.push_back (std::sqrt (sum / blockSize));
            figures.push_back (projection / std::sqrt ((double)blockSize));
        }
    }

    return figures;
}

//==============================================================================
// Engine scenarios: settings on a fresh engine, rendered in 512-sample host blocks.

struct EngineScenario
{
    const char* name;
    int quality;
    int numChannels;
    bool tone;      // pink noise with a 196 Hz tone, for bands that follow the note
    bool sidechain; // a sidechain of other noise, for detectors that listen to it
    std::function<void (EngineParams&)> setUp;
};

BandParams& bandOn (EngineParams& p, int b, int kind, int type, float freq, float gain, float q)
{
    auto& band = p.bands[b];
    band.on = true;
    band.kind = kind;
    band.type = type;
    band.freq = freq;
    band.gain = gain;
    band.q = q;
    return band;
}

float spread (float lowest, float highest, int b)
{
    return lowest * std::pow (highest / lowest, (float)b / (float)(numBands - 1));
}

void staticBells (EngineParams& p)
{
    for (int b = 0; b < numBands; ++b)
        bandOn (p, b, kindEq, filterBell, spread (30.0f, 15000.0f, b), 3.0f, 1.0f);
}

void dynamicBells (EngineParams& p)
{
    for (int b = 0; b < numBands; ++b)
    {
        auto& band = bandOn (p, b, kindEq, filterBell, spread (30.0f, 15000.0f, b), 3.0f, 1.0f);
        band.dyn = b % 2 == 0 ? -6.0f : 4.0f;
        band.thr = -40.0f;
        band.att = 5.0f;
        band.rel = 80.0f;
        band.target = b % 3;
    }
}

void cuts (EngineParams& p)
{
    for (int b = 0; b < numBands; ++b)
    {
        const auto low = b < numBands / 2;
        const auto freq = low ? 20.0f * std::pow (1.1f, (float)b) : 18000.0f / std::pow (1.1f, (float)(b - numBands / 2));
        auto& band = bandOn (p, b, kindEq, low ? filterLowCut : filterHighCut, freq, 0.0f, b % 4 == 3 ? 1.4f : 0.70710677f);
        band.slope = b % 8 < 2 ? b % numFilterSlopes : numFilterSlopes - 1;
    }
}

// Every filter type and placement, with motion so that the coefficients keep gliding, a type
// change halfway through, and bands that follow the note.
void eqTypesAndPlacements (EngineParams& p)
{
    p.motRate = 0;
    p.motSmooth = 0.3f;

    for (int k = 0; k < numSteps; ++k)
        p.steps[k] = k % 3 == 0 ? 1.0f : 0.4f;

    for (int b = 0; b < numBands; ++b)
    {
        auto& band = bandOn (p, b, kindEq, b % numFilterTypes, spread (40.0f, 12000.0f, b), b % 2 == 0 ? 5.0f : -4.0f, 0.5f + 0.1f * (float)b);
        band.slope = b % numFilterSlopes;
        band.place = b % 5;
        band.mot = b % 3 == 0 ? 0.8f : 0.0f;
        band.track = b == 5 || b == 13 ? 2 : 0;
        band.harm = b % 4 == 0 ? 0.3f : 0.0f;
        band.character = b % numCharacters;
    }
}

// Transient (Shape and Punch), Width with Haas, Delay and Reverb bands between EQ bands, with
// targets, motion and sidechained detectors.
void mixedKinds (EngineParams& p)
{
    constexpr int kinds[] = {kindEq, kindTransient, kindWidth, kindDelay, kindReverb, kindTransient};

    for (int k = 0; k < numSteps; ++k)
        p.steps[k] = k % 2 == 0 ? 1.0f : 0.5f;

    for (int b = 0; b < numBands; ++b)
    {
        auto& band = bandOn (p, b, kinds[b % 6], b % numFilterTypes, spread (50.0f, 10000.0f, b), 4.0f, 0.8f);
        band.slope = b % numFilterSlopes;
        band.sus = -4.0f;
        band.dyn = b % 4 == 0 ? -3.0f : 0.0f;
        band.thr = -36.0f;
        band.tmode = b % 2;
        band.tatk = 2.0f;
        band.tdec = 60.0f;
        band.haas = 8.0f;
        band.mot = 0.5f;
        band.place = b % 5;
        band.target = b % 3;
        band.sc = b % 7 == 0;
        band.dtime = b % 12;
        band.dfb = 0.4f;
        band.rsize = 0.5f;
        band.rdamp = 0.4f;
        band.gain = band.kind == kindDelay || band.kind == kindReverb ? -8.0f : 4.0f;
    }
}

// Harmonics bands of every flavour and placement, with a band that cuts the harmonics.
void harmonicsBands (EngineParams& p)
{
    for (int b = 0; b < 6; ++b)
    {
        auto& band = bandOn (p, b, kindHarmonics, b % 3 == 2 ? filterHighShelf : filterBell, spread (80.0f, 6000.0f, 4 * b), 12.0f - (float)b, 1.0f);
        band.hmode = b % numFlavours;
        band.place = b % 5;
        band.mot = b == 1 ? 0.7f : 0.0f;
        band.target = b == 2 ? 1 : 0;
    }

    bandOn (p, 6, kindHarmonics, filterBell, 400.0f, -9.0f, 1.5f);
}

// Saturation bands of every character and EQ bands that carry harmonics.
void saturationBands (EngineParams& p)
{
    for (int b = 0; b < numCharacters; ++b)
    {
        auto& band = bandOn (p, b, kindSaturation, b % 2 == 0 ? filterBell : filterLowShelf, spread (100.0f, 5000.0f, 4 * b), 10.0f + (float)b, 0.8f);
        band.character = b;
        band.place = b % 5;
        band.target = b == 3 ? 2 : 0;
    }

    bandOn (p, 6, kindSaturation, filterBell, 2500.0f, -8.0f, 1.0f).character = 4;

    for (int b = 7; b < 10; ++b)
    {
        auto& band = bandOn (p, b, kindEq, b == 9 ? filterHighShelf : filterBell, 300.0f * (float)(b - 5), 3.0f, 1.0f);
        band.harm = 0.5f;
        band.character = b - 6;
    }
}

std::vector<EngineScenario> engineScenarios()
{
    return {
        {"24 static bells", 1, 2, false, false, staticBells},
        {"24 dynamic bells", 1, 2, false, false, dynamicBells},
        {"24 cuts", 1, 2, false, false, cuts},
        {"EQ types and placements", 1, 2, true, false, eqTypesAndPlacements},
        {"EQ types and placements, mono", 1, 1, true, false, eqTypesAndPlacements},
        {"mixed kinds", 1, 2, false, true, mixedKinds},
        {"Harmonics at 2x", 0, 2, false, false, harmonicsBands},
        {"Harmonics at 4x", 1, 2, false, false, harmonicsBands},
        {"Harmonics at 8x", 2, 2, false, false, harmonicsBands},
        {"Harmonics at 4x, mono", 1, 1, false, false, harmonicsBands},
        {"saturation at 4x", 1, 2, false, false, saturationBands},
    };
}

engine_rig::Stereo renderEngine (const EngineScenario& scenario)
{
    auto engine = std::make_unique<BandEngine>();
    engine->prepare (fs, blockSize, scenario.quality);
    auto params = engine_rig::layoutDefaults();
    scenario.setUp (params);

    auto out = scenario.tone ? pinkNoiseAndTone() : pinkNoise (1);
    const auto sidechain = pinkNoise (2);
    TransportInfo transport{true, 0.0, 120.0};

    for (int start = 0; start < numSamples; start += blockSize)
    {
        float* channels[2]{out.left.data() + start, out.right.data() + start};
        const float* sc[2]{sidechain.left.data() + start, sidechain.right.data() + start};
        engine->process (channels, scenario.numChannels, blockSize, scenario.sidechain ? sc : nullptr,
                         scenario.sidechain ? 2 : 0, params, transport);
        transport.ppqPosition += blockSize / fs * transport.bpm / 60.0;
    }

    if (scenario.numChannels < 2)
        out.right = out.left;

    return out;
}

//==============================================================================
// Factory programs through the real processor: the first program of each category, and the
// slowest program of all.

std::vector<juce::String> programsToRender()
{
    std::vector<juce::String> names;
    juce::StringArray categories;

    for (const auto& preset : getFactoryPresets())
    {
        if (preset.category != "INIT" && !categories.contains (preset.category))
        {
            categories.add (preset.category);
            names.push_back (preset.name);
        }
    }

    names.push_back ("Harmonic Arp Up-Down");
    return names;
}

engine_rig::Stereo renderProgram (const juce::String& name)
{
    auto out = pinkNoiseAndTone();
    const auto program = factoryProgramIndex (name);

    if (program < 0)
        ADD_FAILURE() << "no factory program called " << name;
    else
        renderFactoryProgram (out, program, fs, blockSize);

    return out;
}

//==============================================================================
struct Rendering
{
    std::string name;
    std::function<engine_rig::Stereo()> render;
};

void PrintTo (const Rendering& r, std::ostream* os)
{
    *os << r.name;
}

std::vector<Rendering> allRenderings()
{
    std::vector<Rendering> renderings;

    for (const auto& scenario : engineScenarios())
        renderings.push_back ({scenario.name, [scenario]
                               { return renderEngine (scenario); }});

    for (const auto& name : programsToRender())
        renderings.push_back ({("program " + name).toStdString(), [name]
                               { return renderProgram (name); }});

    return renderings;
}

const std::vector<double>* storedFingerprint (const std::string& name)
{
    for (const auto& stored : heavy_scenarios::fingerprints)
        if (name == stored.name)
            return &stored.figures;

    return nullptr;
}

// Writes the header from every rendering; the comparison test is the only caller.
void writeFingerprints (const char* path)
{
    std::ofstream file (path);
    file << "#pragma once\n\n#include <vector>\n\n"
         << "// Fingerprints of the renderings that HeavyScenariosTest compares with (per 512-sample block and\n"
         << "// channel: RMS, projection on the test's +-1 sequence). Written by that test with\n"
         << "// SYLVARET_WRITE_FINGERPRINTS set; not to be edited by hand.\n"
         << "namespace heavy_scenarios\n{\nstruct StoredFingerprint\n{\n    const char* name;\n    std::vector<double> figures;\n};\n\n"
         << "inline const std::vector<StoredFingerprint> fingerprints = {\n";
    file.precision (10);

    for (const auto& rendering : allRenderings())
    {
        file << "    {\"" << rendering.name << "\",\n     {";
        const auto figures = fingerprintOf (rendering.render());

        for (size_t i = 0; i < figures.size(); ++i)
            file << (i == 0 ? "" : (i % 8 == 0 ? ",\n      " : ", ")) << figures[i];

        file << "}},\n";
    }

    file << "};\n} // namespace heavy_scenarios\n";
}

class HeavyScenarios : public ::testing::TestWithParam<Rendering>
{
};

TEST_P (HeavyScenarios, SoundAsTheStoredRendering)
{
    const auto& rendering = GetParam();
    const auto* stored = storedFingerprint (rendering.name);
    ASSERT_NE (stored, nullptr) << "no stored fingerprint";

    const auto figures = fingerprintOf (rendering.render());
    ASSERT_EQ (figures.size(), stored->size());

    auto failures = 0;

    for (size_t i = 0; i < figures.size(); i += 2)
    {
        const auto level = (*stored)[i];
        const auto bound = relativeBound * level + absoluteBound;
        const auto block = (int)(i / 4);
        const auto channel = (i / 2) % 2 == 0 ? "left" : "right";

        for (size_t j = i; j < i + 2; ++j)
        {
            if (std::abs (figures[j] - (*stored)[j]) > bound && failures++ < 8)
                ADD_FAILURE() << "block " << block << " " << channel << (j == i ? " RMS " : " projection ")
                              << figures[j] << ", stored " << (*stored)[j] << ", bound " << bound;
        }
    }

    EXPECT_EQ (failures, 0);
}

INSTANTIATE_TEST_SUITE_P (EngineAndPrograms, HeavyScenarios, ::testing::ValuesIn (allRenderings()),
                          [] (const ::testing::TestParamInfo<Rendering>& rendering)
                          {
                              auto name = juce::String (rendering.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
                              return name.replaceCharacter (' ', '_').toStdString();
                          });

TEST (HeavyScenarioFingerprints, WrittenOnRequest)
{
    if (const auto* path = std::getenv ("SYLVARET_WRITE_FINGERPRINTS"))
        writeFingerprints (path);
    else
        GTEST_SKIP() << "set SYLVARET_WRITE_FINGERPRINTS to a file to write the fingerprints";
}

//==============================================================================
// The static chains against the filter formulas: a sine's steady gain through 24 bands in series
// is the sum of the bands' design magnitudes.

struct ChainProbe
{
    const char* chain;
    double frequency;
};

void PrintTo (const ChainProbe& p, std::ostream* os)
{
    *os << p.chain << " at " << p.frequency << " Hz";
}

class HeavyChains : public ::testing::TestWithParam<ChainProbe>
{
};

TEST_P (HeavyChains, SteadyGainIsTheSumOfTheDesigns)
{
    const auto& probe = GetParam();
    engine_rig::Rig rig (fs, 1);
    const auto bells = std::string (probe.chain) == "bells";

    if (bells)
        staticBells (rig.params);
    else
        cuts (rig.params);

    auto expectedDb = 0.0;

    for (const auto& p : rig.params.bands)
        expectedDb += filterMagnitudeDb (designFilter (p.type, p.freq, p.type == filterBell ? p.gain : 0.0f, p.q, p.slope, fs),
                                         (float)probe.frequency, fs);

    // Whole periods of the probe in the measured second.
    const auto out = rig.render (engine_rig::sine (probe.frequency, 0.1f, 96000, fs));
    const auto measuredDb = engine_rig::toDb (engine_rig::amplitudeAt (out.left, probe.frequency, fs, 48000, 48000) / 0.1);
    EXPECT_NEAR (measuredDb, expectedDb, 0.02) << "expected " << expectedDb << " dB";
}

INSTANTIATE_TEST_SUITE_P (BellsAndCuts, HeavyChains,
                          ::testing::Values (ChainProbe{"bells", 50.0}, ChainProbe{"bells", 440.0}, ChainProbe{"bells", 3000.0},
                                             ChainProbe{"bells", 12000.0}, ChainProbe{"cuts", 60.0}, ChainProbe{"cuts", 1000.0},
                                             ChainProbe{"cuts", 5000.0}, ChainProbe{"cuts", 9000.0}));
} // namespace
