#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include <functional>
#include <memory>

namespace juce
{
class AudioFormatReader;
}

// Why a reference file gave no reference; the editor words it.
enum class ReferenceProblem
{
    none,
    unreadable,      // nothing reads it, it is damaged or silent, or it could not be read in time
    tooShort,        // less than one analysis frame of audio
    tooManyChannels, // its header claims more channels than any reference has
    rateOutOfRange   // its header claims a sample rate no audio file is recorded at
};

// A header claiming more channels, or a rate outside these, is damaged or made up: no reference
// has more, and no audio is recorded at other rates.
inline constexpr unsigned int maximumReferenceChannels = 64;
inline constexpr double lowestReferenceRate = 8000.0;
inline constexpr double highestReferenceRate = 768000.0;

// A reference file larger than this is not read at all. Only the first 600 s are analysed, but
// a long reference is still welcome; this is the most a plain WAV or AIFF file can hold, so only
// multi-hour recordings in their 64-bit forms are turned away.
inline constexpr juce::int64 maximumReferenceFileBytes = (juce::int64)4 * 1024 * 1024 * 1024;

// How much of a reference file a format's library may see, and for how long.
struct ReferenceReadLimits
{
    juce::int64 fileBytes = maximumReferenceFileBytes;

    // While a format opens the file, it sees at most this much of it. Opening needs the header,
    // but libFLAC decodes a file whose header gives no length to its end to count it, and
    // vorbisfile searches back from the end for the last page: over gigabytes of damage that is
    // many seconds. A file whose length only such a scan finds is analysed as far as this part
    // of it goes.
    juce::int64 openingBytes = (juce::int64)256 * 1024 * 1024;

    // One read of an analysis frame takes at most this much of the file: 8192 frames of 64
    // channels of 64-bit samples are 4 MB, so only a library searching through damage for its
    // next frame reaches it.
    juce::int64 bytesPerRead = (juce::int64)32 * 1024 * 1024;

    // The whole analysis, opening included. What was analysed by then is the reference.
    std::chrono::milliseconds time{30000};
};

// A reference file's audio, read only as far as the file can hold it and as long as the
// analysis may run. Every byte a format's library takes passes through a stream that reports
// the end of the data for good once a stop is asked, the time is up or the read's allowance is
// spent, so no library scan outlasts the request to stop by more than one of its reads.
//
// The file is opened as openStoredFile opens it (a regular file of bounded size, without
// blocking), and each format that claims its extension has a go, as AudioFormatManager does.
class ReferenceFileReader final
{
public:
    // shouldStop is asked before every read from the file, on the calling thread.
    ReferenceFileReader (const juce::File& file, std::function<bool()> shouldStop, const ReferenceReadLimits& limits = {});
    ~ReferenceFileReader();

    // After opening: none when the file can be analysed.
    ReferenceProblem getProblem() const noexcept { return problem; }

    double getSampleRate() const noexcept { return sampleRate; }

    // The channels read: the first two at most.
    int getNumChannels() const noexcept { return channels; }

    // The frames the header claims, but no more than the bytes present hold where a frame's
    // size is fixed (WAV, AIFF).
    juce::int64 getLengthInSamples() const noexcept { return length; }

    // Fills the buffer's channels from frame start on. False when the analysis ends here: a stop
    // was asked, the time or the read's allowance ran out, the format's reader failed, or the
    // file's data ended before the frames asked for (past it a reader makes up silence).
    bool read (juce::AudioBuffer<float>& buffer, juce::int64 start);

private:
    class BoundedStream;

    std::function<bool()> shouldStop;
    const ReferenceReadLimits limits;
    const std::chrono::steady_clock::time_point deadline;

    std::unique_ptr<juce::AudioFormatReader> reader;
    BoundedStream* stream = nullptr; // owned by reader

    ReferenceProblem problem = ReferenceProblem::unreadable;
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 length = 0;

    void open (const juce::File& file);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReferenceFileReader)
};
