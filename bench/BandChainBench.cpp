#include "engine/BandEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
constexpr int blockSize = 512;

// Runs stereo 512-sample blocks of noise-like input through an engine with every band on.
// The band values stay put, so once smoothing has settled only bands whose dynamics move their
// gain redesign and glide; the others run their held coefficients.
void runBlocks (benchmark::State& state, const EngineParams& params)
{
    auto engine = std::make_unique<BandEngine>();
    engine->prepare (48000.0, blockSize, 1);

    juce::AudioBuffer<float> input (2, blockSize);
    juce::Random random (1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));

    juce::AudioBuffer<float> buffer (2, blockSize);
    TransportInfo transport{true, 0.0, 120.0};

    for (auto _ : state)
    {
        state.PauseTiming();
        buffer.makeCopyOf (input, true);
        state.ResumeTiming();

        engine->process (buffer.getArrayOfWritePointers(), 2, blockSize, nullptr, 0, params, transport);
        transport.ppqPosition += blockSize / 48000.0 * 2.0;
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

// 24 EQ bands of 48 dB/oct cuts and bells, with dynamics on (argument 1), so the bells move
// and interpolate every sub-block, or off (argument 0), so every filter holds still.
void BM_BandChain24EqBands (benchmark::State& state)
{
    EngineParams params;
    const auto dynamics = state.range (0) != 0;

    for (int b = 0; b < numBands; ++b)
    {
        auto& p = params.bands[b];
        p.on = true;
        p.kind = kindEq;
        p.type = (b % 3 == 0) ? filterLowCut : (b % 3 == 1 ? filterHighCut : filterBell);
        p.slope = 5;
        p.freq = 30.0f * std::pow (1.3f, (float)b);
        p.gain = 3.0f;
        p.q = 0.9f;
        p.dyn = dynamics ? -6.0f : 0.0f;
        p.thr = -30.0f;
        p.place = b % 5;
    }

    runBlocks (state, params);
}
BENCHMARK (BM_BandChain24EqBands)->Arg (1)->Arg (0);

// 24 bands cycling through the kinds that make no harmonics, with motion and Haas.
void BM_BandChain24MixedKinds (benchmark::State& state)
{
    EngineParams params;
    constexpr int kinds[] = {kindEq, kindTransient, kindWidth, kindDelay, kindReverb};

    for (int k = 0; k < numSteps; ++k)
        params.steps[k] = (k % 2 == 0) ? 1.0f : 0.5f;

    for (int b = 0; b < numBands; ++b)
    {
        auto& p = params.bands[b];
        p.on = true;
        p.kind = kinds[b % 5];
        p.type = b % numFilterTypes;
        p.slope = b % numFilterSlopes;
        p.freq = 30.0f * std::pow (1.3f, (float)b);
        p.gain = 4.0f;
        p.sus = -4.0f;
        p.dyn = -3.0f;
        p.tmode = b % 2;
        p.tatk = 2.0f;
        p.tdec = 60.0f;
        p.haas = 8.0f;
        p.mot = 0.5f;
        p.place = b % 5;
    }

    runBlocks (state, params);
}
BENCHMARK (BM_BandChain24MixedKinds);
} // namespace
