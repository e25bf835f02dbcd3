#pragma once

#include <juce_core/juce_core.h>

#include <array>

// A stored file that several instances change, in this process or in others: each change is a
// read, an edit and a write, done while holding a lock that every instance and every process
// respects, so that no instance writes back a list that another has changed meanwhile.

// Holds an exclusive lock on lockFile (created when missing, never removed) for as long as it
// lives. The lock belongs to the open file, not to the thread or process, so two instances in one
// process exclude each other as two processes do, and a process that dies lets go of it. Gives up
// after timeoutMs, when isLocked() is false.
class StoredFileLock final
{
public:
    StoredFileLock (const juce::File& lockFile, int timeoutMs);
    ~StoredFileLock();

    bool isLocked() const noexcept { return locked; }

private:
#if JUCE_WINDOWS
    void* handle = nullptr;
#else
    int handle = -1;
#endif
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StoredFileLock)
};

// Tells one version of a file from the next. A modification time alone cannot: JUCE reads it in
// whole seconds on Linux, and two saves often fall in one second. Every replacement of a stored
// file is a new file, so its identity changes with its times and its size.
struct StoredFileStamp
{
    std::array<juce::int64, 6> values{};

    static StoredFileStamp of (const juce::File& file);

    bool operator== (const StoredFileStamp& other) const noexcept { return values == other.values; }
    bool operator!= (const StoredFileStamp& other) const noexcept { return values != other.values; }
};
