/*
 * Guards the read, edit and write of a shared stored file with a lock on a separate open file, and
 * takes a fingerprint by which one version of a file is told from another. Windows and POSIX each
 * have their own implementation, chosen at compile time. The constructor opens the lock file and
 * polls for the lock until a deadline, so callers must check isLocked() before changing anything.
 * Taking a stamp uses no lock and yields all zeros when the file cannot be queried.
 */
#include "processor/StoredFileSharing.h"

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
// Changes hold the lock for one small read and write: a holder is rarely seen, and briefly.
constexpr int retryMs = 2;
} // namespace

#if JUCE_WINDOWS
StoredFileLock::StoredFileLock (const juce::File& lockFile, int timeoutMs)
{
    // Sharing is wide open so that other instances can open the lock file while it is held;
    // exclusion comes from LockFileEx alone.
    const auto h = CreateFileW (lockFile.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);

    if (h == INVALID_HANDLE_VALUE)
        return;

    // Stored before the checks below, so the destructor closes it even when they return early.
    handle = h;

    if (GetFileType (h) != FILE_TYPE_DISK)
        return;

    // A negative timeout counts as zero, and the loop still makes one attempt before it looks at
    // the clock.
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32)juce::jmax (0, timeoutMs);

    for (;;)
    {
        OVERLAPPED overlapped{};

        if (LockFileEx (h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &overlapped))
        {
            locked = true;
            return;
        }

        if (juce::Time::getMillisecondCounter() >= giveUpAt)
            return;

        juce::Thread::sleep (retryMs);
    }
}

StoredFileLock::~StoredFileLock()
{
    if (handle == nullptr)
        return;

    if (locked)
    {
        // The range must match the one locked: one byte at offset 0.
        OVERLAPPED overlapped{};
        UnlockFileEx (handle, 0, 1, 0, &overlapped);
    }

    CloseHandle (handle);
}

StoredFileStamp StoredFileStamp::of (const juce::File& file)
{
    StoredFileStamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA info{};

    if (GetFileAttributesExW (file.getFullPathName().toWideCharPointer(), GetFileExInfoStandard, &info))
    {
        // Widened before the shift, since shifting a 32-bit value by 32 is undefined; high 1 and
        // low 0 give 4294967296.
        const auto join = [] (DWORD high, DWORD low)
        { return (juce::int64) (((juce::uint64)high << 32) | low); };

        // Times in units of 100 ns.
        stamp.values = {1, join (info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime),
                        join (info.ftCreationTime.dwHighDateTime, info.ftCreationTime.dwLowDateTime),
                        join (info.nFileSizeHigh, info.nFileSizeLow), (juce::int64)info.dwFileAttributes, 0};
    }

    return stamp;
}
#else
StoredFileLock::StoredFileLock (const juce::File& lockFile, int timeoutMs)
{
    // Not blocking, not following a link: something else under the lock's name (a pipe, a link
    // elsewhere) is refused rather than waited on or written.
    handle = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0666);
    struct stat info;

    // The order matters: info is only filled once fstat succeeds.
    if (handle < 0 || ::fstat (handle, &info) != 0 || !S_ISREG (info.st_mode))
        return;

    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32)juce::jmax (0, timeoutMs);

    for (;;)
    {
        if (::flock (handle, LOCK_EX | LOCK_NB) == 0)
        {
            locked = true;
            return;
        }

        // Only a lock held elsewhere or an interrupting signal is worth another try; other errors
        // end the wait at once.
        if ((errno != EWOULDBLOCK && errno != EINTR) || juce::Time::getMillisecondCounter() >= giveUpAt)
            return;

        juce::Thread::sleep (retryMs);
    }
}

StoredFileLock::~StoredFileLock()
{
    // Closing lets go of the lock.
    if (handle >= 0)
        ::close (handle);
}

StoredFileStamp StoredFileStamp::of (const juce::File& file)
{
    StoredFileStamp stamp;
    const auto* path = file.getFullPathName().toRawUTF8();
    struct stat info;

    // A link that leads nowhere still has a stamp of its own.
    if (::stat (path, &info) == 0 || ::lstat (path, &info) == 0)
    {
#if JUCE_MAC
        const auto modified = info.st_mtimespec;
        const auto changed = info.st_ctimespec;
#else
        const auto modified = info.st_mtim;
        const auto changed = info.st_ctim;
#endif
        // Seconds are widened before multiplying, so 5 s and 250 ns become 5000000250.
        stamp.values = {(juce::int64)info.st_dev, (juce::int64)info.st_ino, (juce::int64)info.st_size,
                        (juce::int64)modified.tv_sec * 1000000000 + modified.tv_nsec,
                        (juce::int64)changed.tv_sec * 1000000000 + changed.tv_nsec, (juce::int64)info.st_mode};
    }

    return stamp;
}
#endif
