#include "processor/AnalyserFifo.h"

#include <algorithm>

AnalyserFifo::AnalyserFifo()
    : buffer ((std::size_t)analyserFifoSize)
{
    for (auto& slot : buffer)
        slot.store (0.0f, std::memory_order_relaxed);
}

void AnalyserFifo::push (const float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    auto index = writeIndex.load (std::memory_order_relaxed);

    // In runs up to the end of the ring, so the loop needs no wrap per sample.
    for (int done = 0; done < numSamples;)
    {
        const auto run = std::min (numSamples - done, analyserFifoSize - index);
        auto* slot = buffer.data() + index;

        for (int i = 0; i < run; ++i)
            slot[i].store (samples[done + i], std::memory_order_relaxed);

        done += run;
        index = (index + run) & mask;
    }

    writeIndex.store (index, std::memory_order_release);
    totalWritten.fetch_add (numSamples);
}

void AnalyserFifo::readLatest (float* destination, int numSamples) const noexcept
{
    if (numSamples <= 0)
        return;

    auto index = (writeIndex.load (std::memory_order_acquire) - numSamples) & mask;

    for (int done = 0; done < numSamples;)
    {
        const auto run = std::min (numSamples - done, analyserFifoSize - index);
        const auto* slot = buffer.data() + index;

        for (int i = 0; i < run; ++i)
            destination[done + i] = slot[i].load (std::memory_order_relaxed);

        done += run;
        index = (index + run) & mask;
    }
}
