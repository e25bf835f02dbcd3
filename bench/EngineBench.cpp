/*
 * Times the engine's process call on one fixed-size stereo block with default-constructed
 * parameters and reports the result as a real-time factor.
 */
#include "bench/BenchHelpers.h"
#include "engine/BandEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// One 512-sample stereo block through the engine at default settings.
static void BM_EngineBlockDefaults (benchmark::State& state)
{
    auto engine = std::make_unique<BandEngine>();
    engine->prepare (48000.0, 512, 1);
    EngineParams params;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int i = 0; i < 512; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, 0.3f * std::sin (0.05f * (float)i));

    // The sine is written only once, before timing starts, so anything process leaves in buffer is
    // the input of the next iteration.
    for (auto _ : state)
    {
        engine->process (buffer.getArrayOfWritePointers(), 2, 512, nullptr, 0, params, {});
        benchmark::ClobberMemory();
    }
    reportRealTimeFactor (state, 512, 48000.0);
}
BENCHMARK (BM_EngineBlockDefaults);
