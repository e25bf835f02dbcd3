#include "bench/BenchHelpers.h"
#include "processor/SylvaretProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <limits>
#include <memory>

// What a burst of damaged input costs against clean input: program 42 (delay, reverb and
// harmonics bands at once) through the real processor at 384 kHz in 17-sample host blocks, the
// setting in which such a burst once cost ten times real time. Each iteration is 50 ms of audio:
// pink noise, or the same length of samples at +-3e38, or of NaN.

namespace
{
enum class Input
{
    clean,
    huge,
    notANumber
};

constexpr double fs = 384000.0;
constexpr int hostBlock = 17;
constexpr int burstLength = (int)(0.05 * fs);

juce::AudioBuffer<float> makeInput (Input kind)
{
    auto input = makePinkNoise (burstLength, 11);

    if (kind == Input::clean)
        return input;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < burstLength; ++i)
            input.setSample (ch, i, kind == Input::huge ? (i % 2 == 0 ? 3.0e38f : -3.0e38f) : std::numeric_limits<float>::quiet_NaN());

    return input;
}

void BM_Program42At384kIn17SampleBlocks (benchmark::State& state, Input kind)
{
    usePrivateHome();
    const juce::ScopedJuceInitialiser_GUI juce;

    auto processor = std::make_unique<SylvaretProcessor>();
    processor->setCurrentProgram (42);
    processor->setRateAndBufferSizeDetails (fs, hostBlock);
    processor->prepareToPlay (fs, hostBlock);

    const auto input = makeInput (kind);
    juce::AudioBuffer<float> block (2, hostBlock);
    juce::MidiBuffer midi;

    // Clean audio first, so every variant starts from a chain that is ringing.
    const auto warmUp = makePinkNoise (burstLength, 5);
    for (int start = 0; start + hostBlock <= burstLength; start += hostBlock)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, warmUp, ch, start, hostBlock);

        processor->processBlock (block, midi);
    }

    for (auto _ : state)
    {
        for (int start = 0; start + hostBlock <= burstLength; start += hostBlock)
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, start, hostBlock);

            processor->processBlock (block, midi);
        }

        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    reportRealTimeFactor (state, burstLength / hostBlock * hostBlock, fs);
}
} // namespace

BENCHMARK_CAPTURE (BM_Program42At384kIn17SampleBlocks, clean, Input::clean)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Program42At384kIn17SampleBlocks, hugeBurst, Input::huge)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Program42At384kIn17SampleBlocks, nanBurst, Input::notANumber)->Unit (benchmark::kMillisecond);
