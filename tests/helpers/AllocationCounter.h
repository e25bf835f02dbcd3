#pragma once

#include <cstddef>

namespace testing_helpers
{
// Counts the heap allocations and frees made on the calling thread while an instance is alive, so a
// test can show that an audio path allocates nothing.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    std::size_t getCount() const noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    std::size_t start;
};
} // namespace testing_helpers
