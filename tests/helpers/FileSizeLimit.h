#pragma once

#include <csignal>
#include <sys/resource.h>

namespace testing_helpers
{
// While it lives, every write past maximumBytes into a file fails in this process as a full disk
// makes it fail: the system itself refuses the write, so the code under test needs no seam. The
// signal the system sends with the refusal is ignored meanwhile.
class ScopedFileSizeLimit final
{
public:
    explicit ScopedFileSizeLimit (rlim_t maximumBytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);

        if (::getrlimit (RLIMIT_FSIZE, &previous) != 0)
            return;

        auto limited = previous;
        limited.rlim_cur = maximumBytes;
        active = ::setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~ScopedFileSizeLimit()
    {
        if (active)
            ::setrlimit (RLIMIT_FSIZE, &previous);

        std::signal (SIGXFSZ, previousHandler);
    }

    bool isActive() const noexcept { return active; }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    struct rlimit previous
    {
    };
    void (*previousHandler) (int) = SIG_DFL;
    bool active = false;
};
} // namespace testing_helpers
