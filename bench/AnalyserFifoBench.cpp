#include "processor/AnalyserFifo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// The audio thread pushes every block into four rings; range(0) is the block length. The
// pushes land at every phase of the ring, so the wrap is part of the figure.
static void BM_AnalyserFifoPush (benchmark::State& state)
{
    const auto blockSize = (int)state.range (0);
    AnalyserFifo fifo;

    std::vector<float> block ((size_t)blockSize);
    for (int i = 0; i < blockSize; ++i)
        block[(size_t)i] = 0.5f * (float)std::sin (0.01 * i);

    for (auto _ : state)
    {
        fifo.push (block.data(), blockSize);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_AnalyserFifoPush)->Arg (64)->Arg (500)->Arg (4096);

// The spectrum view and the capture copy the newest 8192 samples once per analysis.
static void BM_AnalyserFifoReadLatest (benchmark::State& state)
{
    constexpr int frameSize = 8192;
    AnalyserFifo fifo;
    std::vector<float> block (1000, 0.25f);
    std::vector<float> frame ((size_t)frameSize);

    for (auto _ : state)
    {
        // Moves the read window across the wrap as a running ring does.
        fifo.push (block.data(), (int)block.size());
        fifo.readLatest (frame.data(), frameSize);
        benchmark::DoNotOptimize (frame.data());
    }

    state.SetItemsProcessed (state.iterations() * frameSize);
}
BENCHMARK (BM_AnalyserFifoReadLatest);
