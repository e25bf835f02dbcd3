#include "engine/PitchDetector.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

// One 512-sample mono chunk into the pitch detector; range(0) is the sample rate. Analyses
// run every 8 ms, so the figure averages chunks with and without one.
static void BM_PitchChunk (benchmark::State& state)
{
    const auto fs = (double)state.range (0);
    PitchDetector detector;
    detector.prepare (fs);

    const auto sourceLength = (int)fs / 512 * 512;
    std::vector<float> source ((size_t)sourceLength);
    for (int i = 0; i < sourceLength; ++i)
        source[(size_t)i] = 0.3f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * 196.0 * i / fs);

    auto position = 0;
    for (auto _ : state)
    {
        detector.push (source.data() + position, 512);
        position = (position + 512) % sourceLength;
        benchmark::DoNotOptimize (detector.pitch);
    }

    state.SetItemsProcessed (state.iterations() * 512);
    state.counters["realTimeFactor"] = benchmark::Counter ((double)state.iterations() * 512.0 / fs, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_PitchChunk)->Arg (48000)->Arg (96000);
