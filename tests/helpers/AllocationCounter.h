#pragma once

namespace testing_helpers
{
/** Counts the heap calls (malloc, calloc, realloc, free, and so operator new and delete) that
    the constructing thread makes while the counter is armed. Build the counter, run the code
    under test, then stop() before any assertion, since assertions allocate themselves. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter() noexcept;

    /** Disarms the counter and returns the heap calls made while it was armed. */
    int stop() noexcept;

    /** False where the allocator cannot be watched; tests then skip. */
    static bool isSupported() noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;
};
} // namespace testing_helpers
