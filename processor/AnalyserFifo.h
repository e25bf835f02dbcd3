#pragma once

#include "engine/EngineConstants.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// A ring of mono samples with one writer (the audio thread) and lock-free readers that copy
// the newest samples and watch the running total to see that new audio arrived.
class AnalyserFifo
{
public:
    AnalyserFifo();

    void push (const float* samples, int numSamples) noexcept;
    void readLatest (float* destination, int numSamples) const noexcept;

    std::vector<float> buffer;
    std::atomic<int> writeIndex{0};
    std::atomic<std::int64_t> totalWritten{0};

private:
    static constexpr int mask = analyserFifoSize - 1;
    static_assert ((analyserFifoSize & mask) == 0, "the ring's size must be a power of two");
};
