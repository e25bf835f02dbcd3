#include "bench/BenchHelpers.h"
#include "engine/BandEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// One 512-sample stereo block through the engine with four Delay and four Reverb bands, every
// slot busy; range(0) is the sample rate. The rest of the chain is idle, so the figure is the
// slots' cost plus the engine's fixed cost per block (compare BM_EngineBlockDefaults).
static void BM_DelayReverbSlots (benchmark::State& state)
{
    const auto fs = (double)state.range (0);
    auto engine = std::make_unique<BandEngine>();
    engine->prepare (fs, 512, 1);

    EngineParams params;

    for (int b = 0; b < 4; ++b)
    {
        auto& delay = params.bands[b];
        delay.on = true;
        delay.kind = kindDelay;
        delay.freq = 500.0f * (float)(b + 1);
        delay.dtime = 3 + b;
        delay.dfb = 0.5f;
        delay.dpp = b % 2 == 1;

        auto& reverb = params.bands[b + 4];
        reverb.on = true;
        reverb.kind = kindReverb;
        reverb.freq = 700.0f * (float)(b + 1);
        reverb.rsize = 0.4f + 0.1f * (float)b;
        reverb.rdamp = 0.3f;
        reverb.rpre = 15.0f * (float)b;
    }

    // A second of a 440 Hz tone, played in a loop.
    const auto sourceLength = (int)fs / 512 * 512;
    juce::AudioBuffer<float> source (2, sourceLength);
    for (int i = 0; i < sourceLength; ++i)
        for (int ch = 0; ch < 2; ++ch)
            source.setSample (ch, i, 0.3f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / fs));

    juce::AudioBuffer<float> buffer (2, 512);
    TransportInfo transport;
    auto position = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, position, 512);
        position = (position + 512) % sourceLength;

        engine->process (buffer.getArrayOfWritePointers(), 2, 512, nullptr, 0, params, transport);
        benchmark::ClobberMemory();
    }

    reportRealTimeFactor (state, 512, fs);
}
BENCHMARK (BM_DelayReverbSlots)->Arg (48000)->Arg (96000);
