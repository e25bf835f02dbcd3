#include "bench/BenchHelpers.h"
#include "engine/BandEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// 512-sample stereo blocks through the engine with `count` bands of one kind generating
// harmonics, spread over the spectrum; the argument is the quality index (2x, 4x, 8x).
void runHarmonicBands (benchmark::State& state, int kind, int count)
{
    const auto quality = (int)state.range (0);
    auto engine = std::make_unique<BandEngine>();
    engine->prepare (sampleRate, blockSize, quality);

    EngineParams params;
    params.layerOn = true;

    for (int b = 0; b < count; ++b)
    {
        auto& band = params.bands[b];
        band.on = true;
        band.kind = kind;
        band.type = 0;
        band.freq = 60.0f * std::pow (1.22f, (float)b);
        band.gain = 12.0f;
        band.q = 1.0f;
        band.hmode = 4;
        band.character = b % 6;
    }

    // A tone with a little noise, long enough that the blocks do not repeat within a run of
    // the filters' memory; each iteration copies one block in.
    constexpr int sourceBlocks = 64;
    juce::AudioBuffer<float> source (2, blockSize * sourceBlocks);
    juce::Random random (7);

    for (int i = 0; i < source.getNumSamples(); ++i)
    {
        const auto tone = 0.3f * (float)std::sin (2.0 * 3.14159265358979323846 * 220.0 * i / sampleRate);
        source.setSample (0, i, tone + 0.05f * (random.nextFloat() - 0.5f));
        source.setSample (1, i, tone + 0.05f * (random.nextFloat() - 0.5f));
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    auto next = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, next * blockSize, blockSize);

        next = (next + 1) % sourceBlocks;
        engine->process (buffer.getArrayOfWritePointers(), 2, blockSize, nullptr, 0, params, {});
        benchmark::ClobberMemory();
    }

    reportRealTimeFactor (state, blockSize, sampleRate);
}

void BM_OneHarmonicsBand (benchmark::State& state)
{
    runHarmonicBands (state, kindHarmonics, 1);
}

void BM_TwentyFourHarmonicsBands (benchmark::State& state)
{
    runHarmonicBands (state, kindHarmonics, numBands);
}

void BM_EightSaturationBands (benchmark::State& state)
{
    runHarmonicBands (state, kindSaturation, 8);
}
} // namespace

BENCHMARK (BM_OneHarmonicsBand)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_TwentyFourHarmonicsBands)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EightSaturationBands)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);
