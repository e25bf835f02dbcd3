#pragma once

#include "engine/EngineConstants.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// A ring of mono samples with one writer (the audio thread) and lock-free readers that copy
// the newest samples and watch the running total to see that new audio arrived. A reader may
// meet samples the writer is replacing (a lapped frame is harmless on a display); the slots
// are relaxed atomics so that meeting is well defined, at the cost of a plain store or load.
class AnalyserFifo
{
public:
    AnalyserFifo();

    void push (const float* samples, int numSamples) noexcept;
    void readLatest (float* destination, int numSamples) const noexcept;

    std::vector<std::atomic<float>> buffer;
    std::atomic<int> writeIndex{0};
    std::atomic<std::int64_t> totalWritten{0};

private:
    static constexpr int mask = analyserFifoSize - 1;
    static_assert ((analyserFifoSize & mask) == 0, "the ring's size must be a power of two");
    static_assert (std::atomic<float>::is_always_lock_free, "the audio thread may not lock");
};
