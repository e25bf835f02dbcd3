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

    const auto start = writeIndex.load (std::memory_order_relaxed);

    // Only the newest ring's worth survives, so at most two contiguous runs are written, and
    // neither loop needs a wrap per sample.
    const auto kept = std::min (numSamples, analyserFifoSize);
    const auto first = (start + numSamples - kept) & mask;
    const auto* newest = samples + (numSamples - kept);
    const auto beforeWrap = std::min (kept, analyserFifoSize - first);

    for (int i = 0; i < beforeWrap; ++i)
        buffer[(size_t)(first + i)].store (newest[i], std::memory_order_relaxed);

    for (int i = beforeWrap; i < kept; ++i)
        buffer[(size_t)(i - beforeWrap)].store (newest[i], std::memory_order_relaxed);

    writeIndex.store ((start + numSamples) & mask, std::memory_order_release);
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
