#include "engine/ResonanceSuppressor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// One 512-sample stereo chunk through the suppressor at the plug-in's default settings with
// lift on; range(0) is the sample rate. A frame runs every quarter FFT length, so the
// figure averages chunks with and without frames.
static void BM_ResonanceChunk (benchmark::State& state)
{
    const auto fs = (double)state.range (0);
    auto suppressor = std::make_unique<ResonanceSuppressor>();
    suppressor->prepare (fs, 2);

    ResonanceSettings settings;
    settings.depth = 0.5f;
    settings.sharpness = 0.5f;
    settings.selectivity = 0.3f;
    settings.focusLow = 200.0f;
    settings.focusHigh = 12000.0f;
    settings.attackMs = 5.0f;
    settings.releaseMs = 80.0f;
    settings.lift = 0.5f;

    // A second of a 440 Hz tone over noise, played in a loop.
    const auto sourceLength = (int)fs / 512 * 512;
    juce::AudioBuffer<float> source (2, sourceLength);
    juce::Random random (1);
    for (int i = 0; i < sourceLength; ++i)
    {
        const auto x = 0.3f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / fs) + 0.05f * (random.nextFloat() - 0.5f);
        source.setSample (0, i, x);
        source.setSample (1, i, x);
    }

    juce::AudioBuffer<float> buffer (2, 512);
    std::atomic<float> cut[numResonanceBands];
    std::atomic<float> averageCut{0.0f};
    auto position = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, position, 512);
        position = (position + 512) % sourceLength;

        suppressor->process (buffer.getArrayOfWritePointers(), 2, 512, settings, cut, &averageCut);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * 512);
    // Real-time factor: seconds of audio processed per second of CPU.
    state.counters["realTimeFactor"] = benchmark::Counter ((double)state.iterations() * 512.0 / fs, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_ResonanceChunk)->Arg (48000)->Arg (96000);
