/*
 * Renders audio through BandEngine and through the factory programs, reduces each result to one
 * 64-bit hash and looks that hash up by name in a stored table. Seeded generators supply the
 * input, settings, block sizes and automation, so a case repeats exactly only while the order of
 * its random draws stays the same. renderEngineCase and renderProgram produce the audio, and
 * expectStoredHash judges it for the comparison tests. The writing test calls the same two render
 * functions with the same arguments, which is what makes its table valid for the others.
 */
#include "engine/BandEngine.h"
#include "engine/FilterDesign.h"
#include "presets/FactoryPresets.h"
#include "processor/SylvaretProcessor.h"
#include "tests/engine/BitExactRenderHashes.h"
#include "tests/engine/EngineTestRig.h"
#include "tests/helpers/ProgramRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iomanip>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Work that makes the engine faster must leave its sound alone to the last bit. Each rendering
// here is hashed sample by sample (the exact bits of every float of both channels) and compared
// with the hash the engine gave when the table was written: every factory program, random
// settings of every band kind with automation, three sample rates and host blocks from 1 to 4096
// samples, at each oversampling factor. The heavy-scenario fingerprints beside this test say how
// far a rendering moved; this one says whether it moved at all.
//
// SYLVARET_WRITE_RENDER_HASHES=<file> writes the table anew from the current engine instead of
// comparing; do it only for a deliberate change of sound.

namespace
{
// A stretch of each kind of input the engine must take bit for bit: pink noise with a tone
// (for bands that follow the note), digital silence, a near-silent DC offset, and full scale.
engine_rig::Stereo testSignal (double fs, int numSamples, int seed)
{
    engine_rig::Stereo s;
    s.left.resize ((size_t)numSamples);
    s.right.resize ((size_t)numSamples);
    // White noise is drawn for both channels on every sample, even in the silent and DC stretches,
    // so changing what one section outputs leaves the noise in the later sections as it was.
    juce::Random random (seed);
    double state[2][3]{};

    for (int i = 0; i < numSamples; ++i)
    {
        // Integer division cuts the signal into equal stretches: with 48000 samples each is 6000
        // long, so section 2, the silence, covers samples 12000 to 17999.
        const auto section = (i * 8) / numSamples; // eight stretches
        const auto tone = 0.2 * std::sin (2.0 * engine_rig::pi * 196.0 * i / fs);

        for (int c = 0; c < 2; ++c)
        {
            const auto white = 2.0 * random.nextDouble() - 1.0;
            auto& b = state[c];
            // Three leaky integrators with different decay rates are summed to tilt white noise
            // towards pink. Their state carries on through the sections that ignore it.
            b[0] = 0.99765 * b[0] + white * 0.0990460;
            b[1] = 0.96300 * b[1] + white * 0.2965164;
            b[2] = 0.57000 * b[2] + white * 1.0526913;
            const auto pink = 0.05 * (b[0] + b[1] + b[2] + white * 0.1848);
            auto x = 0.0;

            switch (section)
            {
                case 2:
                    x = 0.0;
                    break;
                case 4:
                    x = 1.0e-9;
                    break;
                case 6:
                    // The noise is sixteen times as strong here as in the default section, so
                    // together with the 0.8 tone it can pass full scale; the clamp holds it to -1
                    // to 1.
                    x = std::clamp (8.0 * pink + 0.8 * std::sin (2.0 * engine_rig::pi * 97.0 * i / fs), -1.0, 1.0);
                    break;
                default:
                    x = 0.5 * pink + tone;
                    break;
            }

            (c == 0 ? s.left : s.right)[(size_t)i] = (float)x;
        }
    }

    return s;
}

std::uint64_t hashOf (const engine_rig::Stereo& s)
{
    // 64-bit FNV-1a: xor in a byte, then multiply, with unsigned overflow wrapping as the
    // algorithm expects. The whole left channel goes in before the right, so swapped channels give
    // a different hash.
    std::uint64_t hash = 14695981039346656037ull;

    for (const auto* channel : {&s.left, &s.right})
    {
        for (const auto x : *channel)
        {
            // Copying the bits keeps differences that a float comparison hides, such as 0.0
            // against -0.0. Taking the bytes by shifts, lowest first, makes the hash independent
            // of the machine's byte order.
            std::uint32_t bits;
            std::memcpy (&bits, &x, sizeof (bits));

            for (int byte = 0; byte < 4; ++byte)
            {
                hash ^= (bits >> (8 * byte)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    }

    return hash;
}

bool allFinite (const engine_rig::Stereo& s)
{
    for (const auto* channel : {&s.left, &s.right})
        for (const auto x : *channel)
            if (!std::isfinite (x))
                return false;

    return true;
}

//==============================================================================
// Random settings: every band field drawn over its range, so every kind, type, placement,
// character and flavour turns up somewhere.

float logUniform (juce::Random& r, float lowest, float highest)
{
    // Equal ratios are equally likely, so low frequencies get as much attention as high ones:
    // between 20 and 20000 a draw of 0.5 gives 20 * sqrt(1000), about 632. Both bounds must be
    // above zero.
    return lowest * std::pow (highest / lowest, r.nextFloat());
}

float uniform (juce::Random& r, float lowest, float highest)
{
    return lowest + (highest - lowest) * r.nextFloat();
}

// Fills one band from the generator. The order and number of draws are part of the stored hashes:
// adding, removing or moving one shifts all that follow and changes the renderings of the random
// cases. Some fields take a second draw only when the first one switches them on.
void randomiseBand (BandParams& b, juce::Random& r, float onChance)
{
    b.on = r.nextFloat() < onChance;
    // nextInt excludes its bound, so the + 1 is what lets kindReverb itself be drawn.
    b.kind = r.nextInt (kindReverb + 1);
    b.type = r.nextInt (numFilterTypes);
    b.freq = logUniform (r, 20.0f, 20000.0f);
    b.gain = uniform (r, -18.0f, 18.0f);
    b.q = logUniform (r, 0.1f, 18.0f);
    b.slope = r.nextInt (numFilterSlopes);
    b.place = r.nextInt (5);
    b.target = r.nextInt (3);
    b.dyn = r.nextBool() ? uniform (r, -12.0f, 12.0f) : 0.0f;
    b.thr = uniform (r, -60.0f, 0.0f);
    b.att = logUniform (r, 0.1f, 200.0f);
    b.rel = logUniform (r, 5.0f, 1000.0f);
    b.sc = r.nextInt (6) == 0;
    b.harm = r.nextBool() ? r.nextFloat() : 0.0f;
    b.character = r.nextInt (numCharacters);
    b.mot = r.nextBool() ? r.nextFloat() : 0.0f;
    // Zero three times in four, otherwise a value from 1 to 5.
    b.track = r.nextInt (4) == 0 ? 1 + r.nextInt (5) : 0;
    b.hmode = r.nextInt (numFlavours);
    b.sus = uniform (r, -12.0f, 12.0f);
    b.byp = r.nextInt (10) == 0;
    b.tmode = r.nextInt (2);
    b.tatk = logUniform (r, 0.1f, 50.0f);
    b.tdec = logUniform (r, 5.0f, 500.0f);
    b.haas = uniform (r, 0.0f, 20.0f);
    b.dtime = r.nextInt (12);
    b.dfb = uniform (r, 0.0f, 0.95f);
    b.dpp = r.nextBool();
    b.rsize = r.nextFloat();
    b.rdamp = r.nextFloat();
    b.rpre = uniform (r, 0.0f, 100.0f);
    b.ownPattern = r.nextInt (3) == 0;

    for (auto& step : b.steps)
        step = r.nextFloat();
}

EngineParams randomParams (juce::Random& r)
{
    // Starting from the layout's defaults gives a defined value to any parameter that is not drawn
    // below.
    auto p = engine_rig::layoutDefaults();

    for (auto& b : p.bands)
        randomiseBand (b, r, 0.6f);

    // Mix stays at 1 in three cases out of four; otherwise it is drawn between 0 and 1.
    p.mix = r.nextInt (4) == 0 ? r.nextFloat() : 1.0f;
    p.out = uniform (r, -6.0f, 6.0f);
    p.autoGain = r.nextInt (4) == 0;
    p.resoOn = r.nextInt (3) == 0;
    p.resoDepth = r.nextFloat();
    p.resoSharp = r.nextFloat();
    p.resoLift = r.nextInt (2) == 0 ? r.nextFloat() : 0.0f;
    p.layerOn = r.nextInt (5) != 0;
    p.layerDb = uniform (r, -12.0f, 6.0f);
    p.layerWidth = uniform (r, 0.0f, 2.0f);
    p.layerPunch = uniform (r, -1.0f, 1.0f);
    p.pfOn = r.nextBool();
    p.pfAmount = r.nextFloat();
    p.motRate = r.nextInt (5);
    p.motSmooth = r.nextFloat();

    for (auto& step : p.steps)
        step = r.nextFloat();

    // One time in eight a band index is drawn, which may be a band that is off; otherwise -1,
    // which is no valid index.
    p.soloBand = r.nextInt (8) == 0 ? r.nextInt (numBands) : -1;
    return p;
}

// Automation between host blocks: glides and jumps of a few values, and now and then a band
// that changes its kind, its type or switches on or off.
void automate (EngineParams& p, juce::Random& r)
{
    // Makes zero to three changes. They may land on the same band, so two toggles of one switch
    // can cancel out.
    for (int changes = r.nextInt (4); --changes >= 0;)
    {
        auto& b = p.bands[r.nextInt (numBands)];

        switch (r.nextInt (8))
        {
            case 0:
                // A step by a ratio rather than by an offset: a band at 1000 Hz moves to somewhere
                // between 800 and 1250 Hz. The clamp keeps repeated steps inside the range that
                // randomiseBand draws from.
                b.freq = std::clamp (b.freq * logUniform (r, 0.8f, 1.25f), 20.0f, 20000.0f);
                break;
            case 1:
                b.gain = std::clamp (b.gain + uniform (r, -3.0f, 3.0f), -18.0f, 18.0f);
                break;
            case 2:
                b.q = logUniform (r, 0.1f, 18.0f);
                break;
            case 3:
                b.on = !b.on;
                break;
            case 4:
                b.kind = r.nextInt (kindReverb + 1);
                break;
            case 5:
                b.type = r.nextInt (numFilterTypes);
                break;
            case 6:
                b.place = r.nextInt (5);
                break;
            default:
                b.byp = !b.byp;
                break;
        }
    }
}

//==============================================================================
struct EngineCase
{
    // The key into the stored table as well as the label in failure messages; a renamed case finds
    // no hash until the table is written again.
    const char* name;
    // Seeds both the settings generator and the input signal, so it alone decides the random
    // content of a case.
    int seed;
    double fs;
    // Passed on to prepare; the case names pair 0, 1 and 2 with 2x, 4x and 8x.
    int quality;
    int numChannels;
    int blockSize; // 0: random sizes from 1 to 4096
    bool automation;
    bool sidechain;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo (const EngineCase& c, std::ostream* os)
{
    *os << c.name;
}

engine_rig::Stereo renderEngineCase (const EngineCase& c)
{
    // One generator serves the settings, then the tempo, then block sizes and automation in turn.
    // With random block sizes, an extra draw anywhere also moves the later block boundaries.
    juce::Random random (c.seed);
    const auto numSamples = (int)(1.0 * c.fs);
    auto engine = std::make_unique<BandEngine>();
    // 4096 is the largest block that any case sends, random sizes included.
    engine->prepare (c.fs, 4096, c.quality);
    auto params = randomParams (random);
    auto out = testSignal (c.fs, numSamples, c.seed);
    // Made from another seed so that the sidechain differs from the main input. It has a generator
    // of its own, so building it takes no draws from the settings.
    const auto sidechain = testSignal (c.fs, numSamples, c.seed + 1000);
    TransportInfo transport{true, 0.0, 60.0 + 120.0 * random.nextDouble()};

    for (int start = 0; start < numSamples;)
    {
        // A quarter of the random blocks have 1 to 16 samples and the rest 1 to 4096, so very
        // short blocks turn up often. A fixed size takes no draws.
        const auto size = c.blockSize > 0 ? c.blockSize : 1 + random.nextInt (random.nextInt (4) == 0 ? 16 : 4096);
        const auto length = std::min (size, numSamples - start);

        // Parameters change only here, between two process calls, and stay constant within a
        // block.
        if (c.automation)
            automate (params, random);

        float* channels[2]{out.left.data() + start, out.right.data() + start};
        const float* sc[2]{sidechain.left.data() + start, sidechain.right.data() + start};
        engine->process (channels, c.numChannels, length, c.sidechain ? sc : nullptr, c.sidechain ? 2 : 0, params, transport);
        // Advances the position in quarter notes: 512 samples at 48000 Hz and 120 BPM add 512 /
        // 48000 * 2, about 0.0213. The length after trimming counts, not the size drawn.
        transport.ppqPosition += length / c.fs * transport.bpm / 60.0;
        start += length;
    }

    // A mono rendering is returned as two equal channels, so the right half of the hash depends on
    // the output and not on the input left in that buffer.
    if (c.numChannels < 2)
        out.right = out.left;

    return out;
}

const EngineCase engineCases[] = {
    {"random settings 48k 512", 1, 48000.0, 1, 2, 512, false, false},
    {"random settings 48k 2x random blocks", 2, 48000.0, 0, 2, 0, true, true},
    {"random settings 48k 8x random blocks", 3, 48000.0, 2, 2, 0, true, false},
    {"random settings 44k1 4x blocks of 1", 4, 44100.0, 1, 2, 1, true, false},
    {"random settings 44k1 8x blocks of 37", 5, 44100.0, 2, 2, 37, true, true},
    {"random settings 96k 4x blocks of 4096", 6, 96000.0, 1, 2, 4096, true, false},
    {"random settings 96k 2x random blocks", 7, 96000.0, 0, 2, 0, true, false},
    {"random settings mono 48k 4x random blocks", 8, 48000.0, 1, 1, 0, true, false},
    {"random settings mono 96k 8x blocks of 700", 9, 96000.0, 2, 1, 700, true, true},
    {"random settings 48k 4x blocks of 16", 10, 48000.0, 1, 2, 16, true, false},
    {"random settings 44k1 2x blocks of 513", 11, 44100.0, 0, 2, 513, false, true},
    {"random settings 48k 8x blocks of 3", 12, 48000.0, 2, 2, 3, true, false},
};

//==============================================================================
// Factory programs through the real processor.

engine_rig::Stereo renderProgram (int program, double fs, int blockSize, double seconds)
{
    // The fixed seed gives all programs the same input at a given rate and length; half a second
    // at 48000 Hz is 24000 samples.
    auto out = testSignal (fs, (int)(seconds * fs), 77);
    renderFactoryProgram (out, program, fs, blockSize);
    return out;
}

std::string programHashName (int program)
{
    // The preset's name, not its number, is the key, so the programs can change places without
    // losing their hashes, while a renamed one fails for want of an entry.
    return "program " + getFactoryPresets()[(size_t)program].name.toStdString();
}

// A few programs again at other rates and host block sizes.
struct ProgramCase
{
    const char* program;
    double fs;
    int blockSize;
};

const ProgramCase programCases[] = {
    {"Glass Climb (odd)", 44100.0, 1},
    {"Glass Climb (odd)", 96000.0, 4096},
    {"Harmonic Arp Up-Down", 44100.0, 333},
    {"Harmonic Arp Up-Down", 96000.0, 64},
};

std::string programCaseName (const ProgramCase& c)
{
    // The cast keeps decimals out of the key, giving for example "program Glass Climb (odd) at
    // 44100 Hz in blocks of 1".
    return std::string ("program ") + c.program + " at " + std::to_string ((int)c.fs) + " Hz in blocks of " + std::to_string (c.blockSize);
}

constexpr int programsPerGroup = 12;
constexpr double programSeconds = 0.5;

//==============================================================================
const std::uint64_t* storedHash (const std::string& name)
{
    // Compares text, not pointers. The first entry of that name wins, and the address returned
    // points into the table itself.
    for (const auto& stored : bit_exact_renders::hashes)
        if (name == stored.name)
            return &stored.hash;

    return nullptr;
}

void expectStoredHash (const std::string& name, const engine_rig::Stereo& rendering)
{
    // A fatal assertion leaves only this function, so a group goes on with its next program.
    // Checking for finite samples first names that problem directly instead of reporting a hash
    // mismatch.
    ASSERT_TRUE (allFinite (rendering)) << name;
    const auto* stored = storedHash (name);
    ASSERT_NE (stored, nullptr) << "no stored hash for " << name;
    EXPECT_EQ (hashOf (rendering), *stored) << name << " no longer renders bit for bit as it did";
}

class BitExactEngine : public ::testing::TestWithParam<EngineCase>
{
};

TEST_P (BitExactEngine, RendersAsTheStoredHash)
{
    expectStoredHash (GetParam().name, renderEngineCase (GetParam()));
}

// Test names may not contain the spaces that the case names have, so the index is used: case0,
// case1 and so on. A case inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P (RandomSettings, BitExactEngine, ::testing::ValuesIn (engineCases),
                          [] (const ::testing::TestParamInfo<EngineCase>& c)
                          { return "case" + std::to_string (c.index); });

class BitExactPrograms : public ::testing::TestWithParam<int>
{
};

// Each test renders one group of programs, so the suite starts a handful of processes instead of
// one per program.
TEST_P (BitExactPrograms, RenderAsTheStoredHashes)
{
    const auto numPrograms = (int)getFactoryPresets().size();
    // Group 2, for example, covers programs 24 to 35. The last group is cut short by the number of
    // programs, and a group wholly past the end renders nothing and passes.
    const auto first = GetParam() * programsPerGroup;

    for (int program = first; program < std::min (first + programsPerGroup, numPrograms); ++program)
        expectStoredHash (programHashName (program), renderProgram (program, 48000.0, 512, programSeconds));
}

// Range leaves out its end, giving groups 0 to 7. The 8 must agree with the one in
// EveryProgramIsInAGroup, which fails once there are more than 96 programs.
INSTANTIATE_TEST_SUITE_P (FactoryPrograms, BitExactPrograms, ::testing::Range (0, 8));

TEST (BitExactProgramTable, EveryProgramIsInAGroup)
{
    EXPECT_LE ((int)getFactoryPresets().size(), 8 * programsPerGroup);
}

TEST (BitExactProgramTable, RatesAndBlockSizesRenderAsTheStoredHashes)
{
    for (const auto& c : programCases)
    {
        const auto program = factoryProgramIndex (c.program);
        // Checked before rendering because the index goes straight into renderProgram; a failure
        // here ends the whole test.
        ASSERT_GE (program, 0) << c.program;
        expectStoredHash (programCaseName (c), renderProgram (program, c.fs, c.blockSize, programSeconds));
    }
}

// Writes the table from every rendering; the comparison tests are its only readers.
TEST (BitExactRenderHashes, WrittenOnRequest)
{
    const auto* path = std::getenv ("SYLVARET_WRITE_RENDER_HASHES");

    if (path == nullptr)
        GTEST_SKIP() << "set SYLVARET_WRITE_RENDER_HASHES to a file to write the hashes";

    std::ofstream file (path);
    file << "#pragma once\n\n#include <cstdint>\n#include <vector>\n\n"
         << "// Bit hashes of the renderings that BitExactRendersTest compares with. Written by that test with\n"
         << "// SYLVARET_WRITE_RENDER_HASHES set; not to be edited by hand.\n"
         << "namespace bit_exact_renders\n{\nstruct StoredHash\n{\n    const char* name;\n    std::uint64_t hash;\n};\n\n"
         << "inline const std::vector<StoredHash> hashes = {\n";

    const auto write = [&file] (const std::string& name, const engine_rig::Stereo& rendering)
    {
        // A non-fatal check, so the row is still written and the remaining renderings follow,
        // while the test itself is marked as failed.
        EXPECT_TRUE (allFinite (rendering)) << name;
        auto peak = 0.0f;

        for (const auto* channel : {&rendering.left, &rendering.right})
            for (const auto x : *channel)
                peak = std::max (peak, std::abs (x));

        // The peak beside each hash shows at a glance that a rendering is neither silent nor wild.
        file << "    {\"" << name << "\", 0x" << std::hex << std::setw (16) << std::setfill ('0') << hashOf (rendering)
             << std::dec << "ull}, // peak " << peak << "\n";
    };

    for (const auto& c : engineCases)
        write (c.name, renderEngineCase (c));

    // The rate, block size and duration must match those in RenderAsTheStoredHashes, or the table
    // would describe renderings that no test makes.
    for (int program = 0; program < (int)getFactoryPresets().size(); ++program)
        write (programHashName (program), renderProgram (program, 48000.0, 512, programSeconds));

    for (const auto& c : programCases)
        write (programCaseName (c), renderProgram (factoryProgramIndex (c.program), c.fs, c.blockSize, programSeconds));

    file << "};\n} // namespace bit_exact_renders\n";
}
} // namespace
