#include "processor/AnalyserFifo.h"

#include <algorithm>

AnalyserFifo::AnalyserFifo()
    : buffer ((std::size_t)analyserFifoSize, 0.0f)
{
}

void AnalyserFifo::push (const float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const auto start = writeIndex.load (std::memory_order_relaxed);

    // Only the newest ring's worth survives, so at most two contiguous copies are needed.
    const auto kept = std::min (numSamples, analyserFifoSize);
    const auto first = (start + numSamples - kept) & mask;
    const auto* newest = samples + (numSamples - kept);
    const auto beforeWrap = std::min (kept, analyserFifoSize - first);

    std::copy (newest, newest + beforeWrap, buffer.begin() + first);
    std::copy (newest + beforeWrap, newest + kept, buffer.begin());

    writeIndex.store ((start + numSamples) & mask, std::memory_order_release);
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
