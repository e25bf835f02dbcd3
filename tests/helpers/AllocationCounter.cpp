#include "tests/helpers/AllocationCounter.h"

#include <atomic>
#include <cstddef>

#if defined(__linux__)
#include <pthread.h> // also brings in the C library's version macros
#endif

#if defined(__GLIBC__)

// The test binary puts its own malloc family in front of glibc's (which glibc supports), so
// every heap call of the process passes here, JUCE's HeapBlock and operator new included.
extern "C"
{
    void* __libc_malloc (size_t size);
    void* __libc_calloc (size_t count, size_t size);
    void* __libc_realloc (void* ptr, size_t size);
    void __libc_free (void* ptr);
}

namespace
{
std::atomic<bool> armed{false};
std::atomic<pthread_t> watchedThread{};
std::atomic<int> heapCalls{0};

// The armed flag is read first: pthread_self must not run before the thread is set up.
inline void noteHeapCall() noexcept
{
    if (armed.load (std::memory_order_relaxed) && pthread_equal (pthread_self(), watchedThread.load (std::memory_order_relaxed)))
        heapCalls.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

extern "C"
{
    void* malloc (size_t size) noexcept
    {
        noteHeapCall();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        noteHeapCall();
        return __libc_calloc (count, size);
    }

    void* realloc (void* ptr, size_t size) noexcept
    {
        noteHeapCall();
        return __libc_realloc (ptr, size);
    }

    void free (void* ptr) noexcept
    {
        if (ptr != nullptr)
            noteHeapCall();

        __libc_free (ptr);
    }
}

namespace testing_helpers
{
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
{
    heapCalls.store (0);
    watchedThread.store (pthread_self());
    armed.store (true);
}

ScopedAllocationCounter::~ScopedAllocationCounter() noexcept
{
    armed.store (false);
}

int ScopedAllocationCounter::stop() noexcept
{
    armed.store (false);
    return heapCalls.load();
}

bool ScopedAllocationCounter::isSupported() noexcept
{
    return true;
}
} // namespace testing_helpers

#else

namespace testing_helpers
{
ScopedAllocationCounter::ScopedAllocationCounter() noexcept = default;
ScopedAllocationCounter::~ScopedAllocationCounter() noexcept = default;

int ScopedAllocationCounter::stop() noexcept
{
    return 0;
}

bool ScopedAllocationCounter::isSupported() noexcept
{
    return false;
}
} // namespace testing_helpers

#endif
