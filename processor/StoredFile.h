#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Opening and replacing the files the plug-in keeps for the user (settings, presets, favourites,
// the shared capture) and the reference audio it is given.
//
// Only regular files are read. A named pipe under a stored file's name blocks an ordinary open()
// until some other program writes to it, and a device such as /dev/zero never ends: either would
// stall the host's plug-in scan or the editor for good. The file is therefore checked before it
// is opened, opened without blocking, and checked again through the opened descriptor, so that
// nothing swapped in between is read either. Its size is checked against the caller's limit
// before a byte is read.

enum class StoredFileStatus
{
    opened,  // a regular file no larger than the limit
    missing, // nothing at all by that name
    refused  // something is there, but it is not a regular file within the limit, or cannot be opened
};

// A stream over the file when it is a regular file of at most maximumBytes; nothing otherwise,
// with the reason in status when it is given.
std::unique_ptr<juce::InputStream> openStoredFile (const juce::File& file, juce::int64 maximumBytes,
                                                   StoredFileStatus* status = nullptr);

// The whole file when it is a regular file of at most maximumBytes, read without blocking.
StoredFileStatus readStoredFile (const juce::File& file, size_t maximumBytes, juce::MemoryBlock& bytes);

// Replaces the file's content, unless something other than a regular file stands under its name
// (a directory, a pipe, a device, a link that leads nowhere or in a loop): that is left exactly
// as it is and false returned. A link to a regular file is written through, so that a settings
// folder kept elsewhere by links stays linked.
//
// True only when the whole content is on the disk under the file's name. Otherwise (a full
// disk, a write or sync that fails, a folder that takes no new file) the file is left exactly as
// it was, no temporary file stays behind, and false is returned for the caller to report.
bool replaceStoredFile (const juce::File& file, const void* data, size_t numBytes);
bool replaceStoredFile (const juce::File& file, const juce::String& utf8Text);
