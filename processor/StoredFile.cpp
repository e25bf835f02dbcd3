#include "processor/StoredFile.h"

#include <limits>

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
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
// Beside the target, so that the move over it is a rename within one file system. Short and of
// fixed length, so that a target whose name just fits the file system still gets one; hidden,
// and without the target's extension, so that no folder listing takes it for a stored file.
juce::File temporaryBeside (const juce::File& target)
{
    juce::Random random;
    return target.getSiblingFile (".sylvaret-" + juce::String::toHexString ((juce::uint32)random.nextInt()).paddedLeft ('0', 8) + ".tmp");
}

#if JUCE_WINDOWS
using NativeHandle = HANDLE;
const NativeHandle noHandle = INVALID_HANDLE_VALUE;

void closeHandle (NativeHandle handle) noexcept
{
    CloseHandle (handle);
}

bool isMissing (const juce::File& file)
{
    if (GetFileAttributesW (file.getFullPathName().toWideCharPointer()) != INVALID_FILE_ATTRIBUTES)
        return false;

    const auto error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A disk file that is not a directory: pipes, consoles and other devices report another type.
// The size is that of the opened file, wherever a reparse point led.
NativeHandle openRegularFile (const juce::File& file, juce::int64 maximumBytes)
{
    const auto path = file.getFullPathName();
    const auto attributes = GetFileAttributesW (path.toWideCharPointer());

    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return noHandle;

    auto handle = CreateFileW (path.toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return noHandle;

    BY_HANDLE_FILE_INFORMATION info{};

    if (GetFileType (handle) != FILE_TYPE_DISK || !GetFileInformationByHandle (handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || (((juce::int64)info.nFileSizeHigh << 32) | (juce::int64)info.nFileSizeLow) > maximumBytes)
    {
        CloseHandle (handle);
        return noHandle;
    }

    return handle;
}

juce::int64 fileSize (NativeHandle handle) noexcept
{
    LARGE_INTEGER size{};
    return GetFileSizeEx (handle, &size) ? (juce::int64)size.QuadPart : 0;
}

int readSome (NativeHandle handle, void* buffer, int numBytes) noexcept
{
    DWORD got = 0;
    return ReadFile (handle, buffer, (DWORD)numBytes, &got, nullptr) ? (int)got : -1;
}

bool seek (NativeHandle handle, juce::int64 position) noexcept
{
    LARGE_INTEGER to{};
    to.QuadPart = position;
    return SetFilePointerEx (handle, to, nullptr, FILE_BEGIN) != 0;
}

// Nothing there, or a disk file that is not a directory.
bool mayReplace (const juce::File& file, juce::File& target)
{
    target = file;

    if (isMissing (file))
        return true;

    const auto handle = openRegularFile (file, std::numeric_limits<juce::int64>::max());

    if (handle == noHandle)
        return false;

    CloseHandle (handle);
    return true;
}

// The whole content in a new file beside the target, flushed to the disk, then moved over the
// target in one step: the target is the old file or the new one, never a part of either.
bool writeThenMoveOver (const juce::File& target, const char* data, size_t numBytes)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto temporary = temporaryBeside (target);
        const auto temporaryPath = temporary.getFullPathName();
        const auto handle = CreateFileW (temporaryPath.toWideCharPointer(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);

        if (handle == INVALID_HANDLE_VALUE)
        {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;

            return false;
        }

        auto ok = true;

        for (size_t done = 0; ok && done < numBytes;)
        {
            const auto chunk = (DWORD)juce::jmin (numBytes - done, (size_t)(1 << 20));
            DWORD written = 0;
            ok = WriteFile (handle, data + done, chunk, &written, nullptr) && written == chunk;
            done += written;
        }

        ok = ok && FlushFileBuffers (handle);
        ok = CloseHandle (handle) && ok;
        ok = ok && MoveFileExW (temporaryPath.toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);

        if (!ok)
            DeleteFileW (temporaryPath.toWideCharPointer());

        return ok;
    }

    return false;
}
#else
using NativeHandle = int;
constexpr NativeHandle noHandle = -1;

void closeHandle (NativeHandle handle) noexcept
{
    ::close (handle);
}

// lstat, so that a link leading nowhere counts as something that is there.
bool isMissing (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 && errno == ENOENT;
}

bool isRegularWithin (const struct stat& info, juce::int64 maximumBytes) noexcept
{
    return S_ISREG (info.st_mode) && (juce::int64)info.st_size <= maximumBytes;
}

NativeHandle openRegularFile (const juce::File& file, juce::int64 maximumBytes)
{
    const auto* path = file.getFullPathName().toRawUTF8();
    struct stat info;

    // Checked before opening: opening some devices acts on them.
    if (::stat (path, &info) != 0 || !isRegularWithin (info, maximumBytes))
        return noHandle;

    // O_NONBLOCK: a pipe swapped in after the check must not block the open.
    const auto handle = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (handle < 0)
        return noHandle;

    if (::fstat (handle, &info) != 0 || !isRegularWithin (info, maximumBytes))
    {
        ::close (handle);
        return noHandle;
    }

    return handle;
}

juce::int64 fileSize (NativeHandle handle) noexcept
{
    struct stat info;
    return ::fstat (handle, &info) == 0 ? (juce::int64)info.st_size : 0;
}

int readSome (NativeHandle handle, void* buffer, int numBytes) noexcept
{
    for (;;)
    {
        const auto got = ::read (handle, buffer, (size_t)numBytes);

        if (got >= 0 || errno != EINTR)
            return (int)got;
    }
}

bool seek (NativeHandle handle, juce::int64 position) noexcept
{
    return ::lseek (handle, (off_t)position, SEEK_SET) >= 0;
}

// Nothing there, a regular file, or a link whose end is one (then written through).
bool mayReplace (const juce::File& file, juce::File& target)
{
    target = file;
    const auto* path = file.getFullPathName().toRawUTF8();
    struct stat info;

    if (::lstat (path, &info) != 0)
        return errno == ENOENT;

    if (S_ISREG (info.st_mode))
        return true;

    if (!S_ISLNK (info.st_mode) || ::stat (path, &info) != 0 || !S_ISREG (info.st_mode))
        return false;

    char resolved[PATH_MAX];

    if (::realpath (path, resolved) == nullptr)
        return false;

    target = juce::File (juce::String::fromUTF8 (resolved));
    return true;
}

bool writeAll (int handle, const char* data, size_t numBytes) noexcept
{
    while (numBytes > 0)
    {
        const auto written = ::write (handle, data, numBytes);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        numBytes -= (size_t)written;
    }

    return true;
}

// Best effort: the rename reaches the disk with the folder's next write-back otherwise.
void syncFolder (const juce::File& folder) noexcept
{
    const auto handle = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (handle >= 0)
    {
        ::fsync (handle);
        ::close (handle);
    }
}

// The whole content in a new file beside the target, synced to the disk, then renamed over the
// target: the target is the old file or the new one, never a part of either. A full disk often
// shows only at the sync or the close, so both are checked as well as every write.
bool writeThenMoveOver (const juce::File& target, const char* data, size_t numBytes)
{
    const auto* targetPath = target.getFullPathName().toRawUTF8();
    struct stat old;
    const auto hadTarget = ::stat (targetPath, &old) == 0;

    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto temporary = temporaryBeside (target);
        const auto* temporaryPath = temporary.getFullPathName().toRawUTF8();
        const auto handle = ::open (temporaryPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);

        if (handle < 0)
        {
            if (errno == EEXIST)
                continue;

            return false;
        }

        // The new file keeps the permissions the old one had.
        auto ok = !hadTarget || ::fchmod (handle, old.st_mode & 07777) == 0;
        ok = ok && writeAll (handle, data, numBytes);
        ok = ok && ::fsync (handle) == 0;
        ok = ::close (handle) == 0 && ok;
        ok = ok && ::rename (temporaryPath, targetPath) == 0;

        if (!ok)
        {
            ::unlink (temporaryPath);
            return false;
        }

        syncFolder (target.getParentDirectory());
        return true;
    }

    return false;
}
#endif

// Reads from a handle that openRegularFile has checked; never sees a pipe or a device.
class StoredFileStream final : public juce::InputStream
{
public:
    explicit StoredFileStream (NativeHandle h)
        : handle (h)
        , totalLength (fileSize (h))
    {
    }

    ~StoredFileStream() override
    {
        closeHandle (handle);
    }

    juce::int64 getTotalLength() override
    {
        return totalLength;
    }

    bool isExhausted() override
    {
        return failed || position >= totalLength;
    }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        if (failed || maxBytesToRead <= 0)
            return 0;

        const auto got = readSome (handle, destBuffer, maxBytesToRead);

        if (got < 0)
        {
            failed = true;
            return 0;
        }

        position += got;
        return got;
    }

    juce::int64 getPosition() override
    {
        return position;
    }

    bool setPosition (juce::int64 newPosition) override
    {
        newPosition = juce::jmax ((juce::int64)0, newPosition);

        if (failed || !seek (handle, newPosition))
            return false;

        position = newPosition;
        return true;
    }

private:
    const NativeHandle handle;
    const juce::int64 totalLength;
    juce::int64 position = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StoredFileStream)
};
} // namespace

std::unique_ptr<juce::InputStream> openStoredFile (const juce::File& file, juce::int64 maximumBytes, StoredFileStatus* status)
{
    const auto report = [status] (StoredFileStatus s)
    {
        if (status != nullptr)
            *status = s;
    };

    if (file == juce::File())
    {
        report (StoredFileStatus::missing);
        return {};
    }

    const auto handle = openRegularFile (file, maximumBytes);

    if (handle == noHandle)
    {
        report (isMissing (file) ? StoredFileStatus::missing : StoredFileStatus::refused);
        return {};
    }

    report (StoredFileStatus::opened);
    return std::make_unique<StoredFileStream> (handle);
}

StoredFileStatus readStoredFile (const juce::File& file, size_t maximumBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();
    auto status = StoredFileStatus::refused;
    const auto limit = (juce::int64)juce::jmin (maximumBytes, (size_t)std::numeric_limits<int>::max() - 1);
    const auto in = openStoredFile (file, limit, &status);

    if (in == nullptr)
        return status;

    // Sized from the checked length; a file that grew since then is being rewritten under us and
    // is refused rather than read in part.
    const auto expected = (size_t)juce::jlimit ((juce::int64)0, limit, in->getTotalLength());
    bytes.setSize (expected + 1);
    size_t total = 0;

    while (total <= expected)
    {
        const auto got = in->read (static_cast<char*> (bytes.getData()) + total, (int)(expected + 1 - total));

        if (got <= 0)
            break;

        total += (size_t)got;
    }

    if (total > expected)
    {
        bytes.reset();
        return StoredFileStatus::refused;
    }

    bytes.setSize (total);
    return StoredFileStatus::opened;
}

bool replaceStoredFile (const juce::File& file, const void* data, size_t numBytes)
{
    juce::File target;

    if (file == juce::File() || !mayReplace (file, target))
        return false;

    return writeThenMoveOver (target, static_cast<const char*> (data), numBytes);
}

bool replaceStoredFile (const juce::File& file, const juce::String& utf8Text)
{
    return replaceStoredFile (file, utf8Text.toRawUTF8(), utf8Text.getNumBytesAsUTF8());
}
