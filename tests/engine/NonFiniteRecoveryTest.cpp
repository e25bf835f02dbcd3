/*
 * Drives BandEngine with NaN, infinities and huge samples, through its parameters and through its
 * audio, and checks that the output stays finite and comes back to normal. bandAt1k builds the
 * parameters around one band whose kind varies, and render runs them block by block in place,
 * swapping in a damaged copy for the first blocks. The parameter tests gauge the end of the
 * output, long after the last damaged block, while the input test renders twice and demands equal
 * samples. Each rendering starts on a fresh Rig, so no case inherits state from another.
 */
#include "engine/BandEngine.h"
#include "tests/engine/EngineTestRig.h"
#include "tests/helpers/AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace engine_rig;

namespace
{
constexpr double fs = 48000.0;
// One second is 93 full blocks of 512 and a last one of 384, so a rendering also ends on a short
// block.
constexpr int block = 512;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// One damaged parameter: set writes the bad value into a copy of the sane parameters, and kind
// picks the band kind under which it is tried.
struct Case
{
    const char* name;
    int kind;
    std::function<void (EngineParams&, float)> set;
};

EngineParams bandAt1k (int kind)
{
    auto p = layoutDefaults();
    auto& band = p.bands[0];
    band.on = true;
    band.kind = kind;
    band.freq = 1000.0f;
    band.gain = 6.0f;
    band.q = 1.0f;
    band.dyn = -6.0f;
    band.harm = 0.4f;
    band.mot = 0.5f;
    band.att = 10.0f;
    band.rel = 120.0f;
    band.thr = -40.0f;
    band.tatk = 1.0f;
    band.tdec = 40.0f;
    band.rsize = 0.6f;
    band.rdamp = 0.45f;
    band.rpre = 20.0f;
    band.dfb = 0.35f;
    band.dtime = 5;

    // With all steps alike, a damaged steps[3] is the only irregular one in its case.
    for (auto& step : p.steps)
        step = 1.0f;

    return p;
}

// Renders the input in host blocks with params, handing the engine hostile params for the
// blocks that start before hostileUntil; counts the allocations the engine makes.
Stereo render (BandEngine& engine, const Stereo& input, const EngineParams& sane, const EngineParams& hostile,
               int hostileUntil, std::size_t& allocations)
{
    // The copy is made before the counter exists, so its own buffers are not counted as the
    // engine's allocations.
    auto out = input;
    testing_helpers::ScopedAllocationCounter counter;

    for (int start = 0; start < out.size(); start += block)
    {
        const auto n = std::min (block, out.size() - start);
        // The engine works in place: its input and its result share these pointers into out.
        float* channels[2]{out.left.data() + start, out.right.data() + start};
        // The choice is made once per block, by its first sample. With hostileUntil = 19200 the
        // block at 18944 is still hostile and lasts to 19456; with 0 no block is.
        engine.process (channels, 2, n, nullptr, 0, start < hostileUntil ? hostile : sane, {});
    }

    allocations = counter.getCount();
    return out;
}
} // namespace

// A value that is no number, or an infinity, handed straight to the engine must neither crash
// it nor leave NaN behind in a state: once the values are sane again the band sounds as one
// that never saw them, and recovering allocates nothing.
TEST (EngineNonFinite, ABandRecoversOnceItsValuesAreSaneAgain)
{
    // Each case damages a single value, so a failure points straight at it. mot and gain are tried
    // under two band kinds each.
    const Case cases[] = {
        {"gain", kindEq, [] (EngineParams& p, float v)
         { p.bands[0].gain = v; }},
        {"q", kindEq, [] (EngineParams& p, float v)
         { p.bands[0].q = v; }},
        {"dyn", kindEq, [] (EngineParams& p, float v)
         { p.bands[0].dyn = v; }},
        {"freq", kindEq, [] (EngineParams& p, float v)
         { p.bands[0].freq = v; }},
        {"att", kindEq, [] (EngineParams& p, float v)
         { p.bands[0].att = v; }},
        {"harm", kindEq, [] (EngineParams& p, float v)
         { p.bands[0].harm = v; }},
        {"harmonics mot", kindHarmonics, [] (EngineParams& p, float v)
         { p.bands[0].mot = v; }},
        {"saturation mot", kindSaturation, [] (EngineParams& p, float v)
         { p.bands[0].mot = v; }},
        {"saturation gain", kindSaturation, [] (EngineParams& p, float v)
         { p.bands[0].gain = v; }},
        {"transient sus", kindTransient, [] (EngineParams& p, float v)
         { p.bands[0].sus = v; }},
        {"step", kindEq, [] (EngineParams& p, float v)
         { p.steps[3] = v; }},
        {"out", kindEq, [] (EngineParams& p, float v)
         { p.out = v; }},
        {"mix", kindEq, [] (EngineParams& p, float v)
         { p.mix = v; }},
        {"layerDb", kindHarmonics, [] (EngineParams& p, float v)
         { p.layerDb = v; }},
        {"layerWidth", kindHarmonics, [] (EngineParams& p, float v)
         { p.layerWidth = v; }},
        {"layerPunch", kindHarmonics, [] (EngineParams& p, float v)
         { p.layerPunch = v; }},
    };

    const auto input = sine (1000.0, 0.25f, (int)fs, fs);
    const auto tail = (int)(0.2 * fs);
    // The last 9600 samples are measured, from 38400 on. The last hostile block ends at 19456,
    // which leaves 18944 sane samples, about 0.39 s, for the engine to settle.
    const auto measureFrom = input.size() - tail;

    for (const auto& c : cases)
    {
        const auto sane = bandAt1k (c.kind);
        Rig clean (fs);
        std::size_t allocations = 0;
        // With hostileUntil at 0 this is the undisturbed reference, shared by the three bad values
        // of the case. Its allocation count is overwritten by the renderings below.
        const auto wanted = render (*clean.engine, input, sane, sane, 0, allocations);
        const auto wantedDb = toDb (amplitudeAt (wanted.left, 1000.0, fs, measureFrom, tail));

        for (const auto value : {notANumber, infinity, -infinity})
        {
            SCOPED_TRACE (std::string (c.name) + " = " + std::to_string (value));
            auto hostile = sane;
            c.set (hostile, value);

            Rig rig (fs);
            const auto out = render (*rig.engine, input, sane, hostile, (int)(0.4 * fs), allocations);

            auto nonFinite = 0;
            // Counts from sample 0, so the output must be finite during the hostile blocks too,
            // not just after them.
            for (int i = 0; i < out.size(); ++i)
                nonFinite += !std::isfinite (out.left[(size_t)i]) + !std::isfinite (out.right[(size_t)i]);

            EXPECT_EQ (nonFinite, 0);
            EXPECT_EQ (allocations, 0u);
            // 0.1 dB is about 1.2 % of amplitude. The check also fails if the measured level is
            // NaN.
            EXPECT_NEAR (toDb (amplitudeAt (out.left, 1000.0, fs, measureFrom, tail)), wantedDb, 0.1);
        }
    }
}

// Delay and reverb bands keep long lines: a NaN that reached one must not echo forever.
TEST (EngineNonFinite, DelayAndReverbLinesRecover)
{
    for (const auto kind : {kindDelay, kindReverb})
    {
        SCOPED_TRACE (kind);
        const auto sane = bandAt1k (kind);
        auto hostile = sane;
        // NaN and both infinities go in together, so recovery must not depend on the other values
        // being sound.
        hostile.bands[0].gain = notANumber;
        hostile.bands[0].q = infinity;
        hostile.bands[0].rsize = notANumber;
        hostile.bands[0].rdamp = -infinity;
        hostile.bands[0].dfb = notANumber;
        hostile.bands[0].rpre = infinity;

        Rig rig (fs);
        std::size_t allocations = 0;
        // Of the two seconds, the first 47 blocks are hostile, up to sample 24064; about 1.5 s
        // remain for the lines to recover.
        const auto input = noise (0.25f, 2 * (int)fs, 5);
        const auto out = render (*rig.engine, input, sane, hostile, (int)(0.5 * fs), allocations);

        auto nonFinite = 0;
        for (int i = 0; i < out.size(); ++i)
            nonFinite += !std::isfinite (out.left[(size_t)i]) + !std::isfinite (out.right[(size_t)i]);

        EXPECT_EQ (nonFinite, 0);
        EXPECT_EQ (allocations, 0u);
        // An engine that had gone silent would also be finite, so the last 0.1 s must still carry
        // sound.
        EXPECT_GT (rms (out.left, out.size() - 4800, 4800), 0.01);
    }
}

// Samples beyond any audio, on the main input and on the sidechain, are silenced where they
// enter: the engine then sounds exactly as with silence in their place, its echoes and detectors
// included, instead of carrying them round a feedback path.
TEST (EngineNonFinite, UnsoundInputSoundsExactlyAsSilenceInItsPlace)
{
    auto params = bandAt1k (kindDelay);
    params.bands[0].dfb = 0.9f;
    // Copied after dfb is raised, so all three bands hold 0.9 and differ only in kind and, for
    // band 1, in sc.
    params.bands[1] = params.bands[0];
    params.bands[1].kind = kindEq;
    params.bands[1].sc = true;
    params.bands[2] = params.bands[0];
    params.bands[2].kind = kindReverb;

    const auto length = (int)fs;
    // Samples 9600 to 11999, or 50 ms. Neither edge is a multiple of 512, so the first and last
    // blocks touched also hold good samples, and silencing a whole block would fail the
    // comparison.
    const auto burstStart = (int)(0.2 * fs), burstEnd = (int)(0.25 * fs);

    // The first two values are finite, so a test for NaN and infinity alone lets them pass.
    // Squared, -1.0e20 gives 1.0e40, beyond the largest float of about 3.4e38.
    for (const auto bad : {3.0e38f, -1.0e20f, notANumber, infinity})
    {
        SCOPED_TRACE (bad);
        auto damaged = noise (0.25f, length, 9);
        auto damagedSidechain = noise (0.25f, length, 10);
        auto silenced = damaged;
        auto silencedSidechain = damagedSidechain;

        for (int i = burstStart; i < burstEnd; ++i)
        {
            damaged.left[(size_t)i] = damaged.right[(size_t)i] = bad;
            // Neighbours have opposite signs: the difference between 3.0e38 and -3.0e38 overflows
            // to infinity, and infinity added to its opposite gives NaN.
            damagedSidechain.left[(size_t)i] = damagedSidechain.right[(size_t)i] = i % 2 == 0 ? bad : -bad;
            silenced.left[(size_t)i] = silenced.right[(size_t)i] = 0.0f;
            silencedSidechain.left[(size_t)i] = silencedSidechain.right[(size_t)i] = 0.0f;
        }

        // Takes audio by value because process overwrites it; the caller's signals stay as they
        // were built.
        const auto renderWith = [&] (Stereo audio, const Stereo& sidechain)
        {
            Rig rig (fs);

            for (int start = 0; start < length; start += block)
            {
                const auto n = std::min (block, length - start);
                float* channels[2]{audio.left.data() + start, audio.right.data() + start};
                const float* sc[2]{sidechain.left.data() + start, sidechain.right.data() + start};
                rig.engine->process (channels, 2, n, sc, 2, params, {});
            }

            return audio;
        };

        const auto fromDamaged = renderWith (damaged, damagedSidechain);
        const auto fromSilenced = renderWith (silenced, silencedSidechain);

        // Compared without tolerance. NaN equals nothing, not even itself, so a single one in
        // either output fails here.
        EXPECT_EQ (fromDamaged.left, fromSilenced.left);
        EXPECT_EQ (fromDamaged.right, fromSilenced.right);
        // Two silent outputs would be equal as well, so the end has to be audible.
        EXPECT_GT (rms (fromDamaged.left, length - 4800, 4800), 0.01);
    }
}
