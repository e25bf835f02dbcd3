#include "processor/AnalyserFifo.h"

AnalyserFifo::AnalyserFifo()
    : buffer ((std::size_t)analyserFifoSize, 0.0f)
{
}

void AnalyserFifo::push (const float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    auto index = writeIndex.load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
    {
        buffer[(std::size_t)index] = samples[i];
        index = (index + 1) & mask;
    }

    writeIndex.store (index, std::memory_order_release);
    totalWritten.fetch_add (numSamples);
}

void AnalyserFifo::readLatest (float* destination, int numSamples) const noexcept
{
    if (numSamples <= 0)
        return;

    const auto start = writeIndex.load (std::memory_order_acquire) - numSamples;

    for (int i = 0; i < numSamples; ++i)
        destination[i] = buffer[(std::size_t) ((start + i) & mask)];
}
