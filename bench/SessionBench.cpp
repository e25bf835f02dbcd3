#include "bench/BenchHelpers.h"
#include "engine/BandEngine.h"
#include "engine/FilterDesign.h"
#include "tests/engine/EngineTestRig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// The whole engine per 512-sample stereo block at 48 kHz, 4x oversampling: at the plug-in's
// default settings, and in a typical session of eight bands with the harmonic layer, pitch
// follow, auto gain and the resonance suppressor on.

namespace
{
enum class Scenario
{
    defaults,
    layerOnly,
    layerAndResonance,
    typicalSession
};

void setBand (EngineParams& p, int b, int kind, int type, float freq, float gain, float q)
{
    auto& band = p.bands[b];
    band.on = true;
    band.kind = kind;
    band.type = type;
    band.freq = freq;
    band.gain = gain;
    band.q = q;
}

EngineParams scenarioParams (Scenario scenario)
{
    auto p = engine_rig::layoutDefaults();

    if (scenario == Scenario::defaults)
        return p;

    p.resoOn = scenario != Scenario::layerOnly;
    p.resoLift = 0.3f;
    p.pfOn = true;
    p.layerLow = 120.0f;
    p.layerHigh = 14000.0f;
    p.layerWidth = 1.3f;
    p.layerPunch = 0.4f;
    p.autoGain = true;

    if (scenario != Scenario::typicalSession)
        return p;

    setBand (p, 0, kindEq, filterLowCut, 40.0f, 0.0f, 0.7f);
    setBand (p, 1, kindEq, filterLowShelf, 120.0f, 2.5f, 0.7f);
    setBand (p, 2, kindEq, filterBell, 450.0f, -3.0f, 1.2f);
    p.bands[2].dyn = -4.0f;
    setBand (p, 3, kindSaturation, filterBell, 900.0f, 8.0f, 0.8f);
    setBand (p, 4, kindHarmonics, filterBell, 2500.0f, 10.0f, 1.0f);
    setBand (p, 5, kindTransient, filterBell, 3000.0f, 4.0f, 0.7f);
    p.bands[5].sus = -3.0f;
    p.bands[5].tatk = 5.0f;
    p.bands[5].tdec = 80.0f;
    setBand (p, 6, kindWidth, filterHighShelf, 6000.0f, 3.0f, 0.7f);
    p.bands[6].haas = 8.0f;
    setBand (p, 7, kindEq, filterHighCut, 18000.0f, 0.0f, 0.7f);
    return p;
}

void runScenario (benchmark::State& state, Scenario scenario)
{
    const auto fs = 48000.0;
    auto engine = std::make_unique<BandEngine>();
    engine->prepare (fs, 512, 1);
    const auto params = scenarioParams (scenario);

    // A second of a plucked-ish 220 Hz tone over noise, in a loop, so the detectors and the
    // pitch follow have something to follow.
    const auto sourceLength = 93 * 512;
    juce::AudioBuffer<float> source (2, sourceLength);
    juce::Random random (1);

    for (int i = 0; i < sourceLength; ++i)
    {
        const auto t = (double)(i % 12000) / fs;
        const auto tone = 0.4 * std::exp (-3.0 * t) * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / fs);
        source.setSample (0, i, (float)tone + 0.03f * (random.nextFloat() - 0.5f));
        source.setSample (1, i, (float)tone + 0.03f * (random.nextFloat() - 0.5f));
    }

    juce::AudioBuffer<float> buffer (2, 512);
    auto position = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, position, 512);

        position = (position + 512) % sourceLength;

        engine->process (buffer.getArrayOfWritePointers(), 2, 512, nullptr, 0, params, {});
        benchmark::ClobberMemory();
    }

    reportRealTimeFactor (state, 512, fs);
}
} // namespace

static void BM_EngineAtLayoutDefaults (benchmark::State& state)
{
    runScenario (state, Scenario::defaults);
}
BENCHMARK (BM_EngineAtLayoutDefaults);

// The layer, pitch follow and output stage with the suppressor off: what they cost beside it.
static void BM_EngineLayerWithoutResonance (benchmark::State& state)
{
    runScenario (state, Scenario::layerOnly);
}
BENCHMARK (BM_EngineLayerWithoutResonance);

static void BM_EngineLayerAndResonance (benchmark::State& state)
{
    runScenario (state, Scenario::layerAndResonance);
}
BENCHMARK (BM_EngineLayerAndResonance);

static void BM_EngineTypicalSession (benchmark::State& state)
{
    runScenario (state, Scenario::typicalSession);
}
BENCHMARK (BM_EngineTypicalSession);
