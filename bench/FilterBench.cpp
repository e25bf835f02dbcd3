/*
 * Times the filter code by itself, without the engine around it. Three benchmarks run audio
 * through filters sample by sample: a cascade with fixed coefficients, a cascade whose
 * coefficients are recomputed for every sample, and a bank of bells. The other two time the design
 * step and the magnitude calculation, which touch no audio. Setup such as designing filters and
 * making the input stays outside the timed loops, except where the design itself is measured.
 */
#include "engine/FilterDesign.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

namespace
{
constexpr int chunkSize = 512;

std::array<float, chunkSize> makeInput()
{
    std::array<float, chunkSize> input{};

    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.3f * std::sin (0.05f * (float)i);

    return input;
}

// One stereo 512-sample chunk through a band filter cascade; the argument is the slope index
// of a low cut (0 = one-pole only .. 5 = four sections), or -1 for a bell.
void BM_CascadeTickChunk (benchmark::State& state)
{
    const auto slope = (int)state.range (0);
    const auto design = slope < 0 ? designFilter (filterBell, 1000.0f, 6.0f, 1.0f, 0, 48000.0)
                                  : designFilter (filterLowCut, 200.0f, 0.0f, 0.7071f, slope, 48000.0);
    CascadeState filterState{};
    OnePoleState onePoleState{};
    // The runner gets the design's own sections and gains here, so the coefficients stay fixed for
    // the whole run.
    const FilterRunner runner{design, design.sections, filterState, onePoleState, design.onePoleG, design.outputGain};
    auto left = makeInput();
    auto right = makeInput();

    for (auto _ : state)
    {
        for (int i = 0; i < chunkSize; ++i)
        {
            // Each result overwrites its input, so the next iteration filters this one's output,
            // with filterState and onePoleState carried over as well.
            left[(size_t)i] = runner.tick (0, left[(size_t)i]);
            right[(size_t)i] = runner.tick (1, right[(size_t)i]);
        }

        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

    // An item is one stereo frame: 512 per iteration, although tick runs 1024 times.
    state.SetItemsProcessed (state.iterations() * chunkSize);
}
BENCHMARK (BM_CascadeTickChunk)->Arg (-1)->Arg (0)->Arg (1)->Arg (3)->Arg (5);

// The same chunk with the coefficients interpolated every sample across 16-sample sub-blocks,
// as a band does while its frequency or gain moves.
void BM_CascadeTickChunkInterpolated (benchmark::State& state)
{
    const auto from = designFilter (filterLowCut, 200.0f, 0.0f, 0.7071f, 5, 48000.0);
    const auto to = designFilter (filterLowCut, 260.0f, 0.0f, 1.2f, 5, 48000.0);
    // These copies hold the moving values, while from stays untouched as the start point of every
    // ramp.
    auto sections = from.sections;
    auto onePoleG = from.onePoleG;
    auto outputGain = from.outputGain;
    CascadeState filterState{};
    OnePoleState onePoleState{};
    const FilterRunner runner{to, sections, filterState, onePoleState, onePoleG, outputGain};
    auto left = makeInput();
    auto right = makeInput();

    for (auto _ : state)
    {
        // Indexing by w + i stays inside the chunk only while subBlockSize divides chunkSize; 16
        // into 512 gives 32 ramps.
        for (int w = 0; w < chunkSize; w += subBlockSize)
        {
            for (int i = 0; i < subBlockSize; ++i)
            {
                // Counting from i + 1 makes the last sample of a sub-block land exactly on to:
                // with 16 samples t runs from 0.0625 to 1. The next sub-block starts again near
                // from, so the same ramp repeats through the chunk.
                const auto t = (float)(i + 1) / (float)subBlockSize;

                // Walking both designs with one count relies on their having the same number of
                // sections; they share type and slope and differ only in frequency and Q.
                for (int s = 0; s < to.sectionCount; ++s)
                    sections[(size_t)s] = lerpSection (from.sections[(size_t)s], to.sections[(size_t)s], t);

                onePoleG = lerp (from.onePoleG, to.onePoleG, t);
                outputGain = lerp (from.outputGain, to.outputGain, t);

                const auto n = (size_t)(w + i);
                left[n] = runner.tick (0, left[n]);
                right[n] = runner.tick (1, right[n]);
            }
        }

        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * chunkSize);
}
BENCHMARK (BM_CascadeTickChunkInterpolated);

void BM_BellBankChunk (benchmark::State& state)
{
    BellBank bank;

    // The bells sit at multiples of 220 Hz starting from the second: h = 0 gives 440 Hz, h = 1
    // gives 660 Hz. Only the first section of each design is kept, as the bank stores one section
    // per bell.
    for (int h = 0; h < bellBankSize; ++h)
        bank.bells[(size_t)h] = designFilter (filterBell, 220.0f * (float)(h + 2), -6.0f, 8.0f, 0, 48000.0).sections[0];

    auto left = makeInput();
    auto right = makeInput();

    for (auto _ : state)
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = bank.tick (0, left[i]);
            right[i] = bank.tick (1, right[i]);
        }

        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * chunkSize);
}
BENCHMARK (BM_BellBankChunk);

// One design per call; the frequency moves so that nothing is hoisted out of the loop.
void BM_DesignFilter (benchmark::State& state)
{
    const auto type = (int)state.range (0);
    const auto slope = (int)state.range (1);
    auto frequency = 100.0f;

    for (auto _ : state)
    {
        // Steps of 1 % climb from 100 Hz to past 15 kHz in about 504 calls, then start over. The
        // test looks at the previous value, so a frequency slightly above 15 kHz is still designed
        // once before the reset.
        frequency = frequency > 15000.0f ? 100.0f : frequency * 1.01f;
        auto design = designFilter (type, frequency, 4.5f, 0.9f, slope, 48000.0);
        benchmark::DoNotOptimize (design);
    }

    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_DesignFilter)
    ->ArgNames ({"type", "slope"})
    ->Args ({filterBell, 0})
    ->Args ({filterHighShelf, 0})
    ->Args ({filterTilt, 0})
    ->Args ({filterLowCut, 2})
    ->Args ({filterLowCut, 5});

void BM_FilterMagnitudeDb (benchmark::State& state)
{
    const auto design = designFilter (filterLowCut, 200.0f, 0.0f, 0.7071f, 5, 48000.0);
    auto frequency = 20.0f;

    for (auto _ : state)
    {
        // The same kind of sweep in 2 % steps, about 349 from 20 Hz to past 20 kHz, so the queries
        // cover both the cut and the passed range of the 200 Hz low cut.
        frequency = frequency > 20000.0f ? 20.0f : frequency * 1.02f;
        benchmark::DoNotOptimize (filterMagnitudeDb (design, frequency, 48000.0));
    }

    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_FilterMagnitudeDb);
} // namespace
