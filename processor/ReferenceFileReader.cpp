#include "processor/ReferenceFileReader.h"

#include "processor/StoredFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <limits>

namespace
{
using Clock = std::chrono::steady_clock;

// Formats whose every frame takes the same number of bytes: the bytes present bound the frames.
bool hasFixedFrameSize (const juce::AudioFormatReader& reader)
{
    const auto& name = reader.getFormatName();
    return name == juce::WavAudioFormat().getFormatName() || name == juce::AiffAudioFormat().getFormatName();
}

bool isSilent (const juce::AudioBuffer<float>& buffer) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);

        if (std::any_of (samples, samples + buffer.getNumSamples(), [] (float s)
                         { return s != 0.0f; }))
            return false;
    }

    return true;
}
} // namespace

// What a format's library reads the file through. Once it is cut off it reports the end of the
// data for good: libFLAC, asking for more while no end is reported, would otherwise ask again
// for ever.
class ReferenceFileReader::BoundedStream final : public juce::InputStream
{
public:
    BoundedStream (std::unique_ptr<juce::InputStream> s, const std::function<bool()>& stop, Clock::time_point end)
        : source (std::move (s))
        , shouldStop (stop)
        , deadline (end)
        , fileLength (source->getTotalLength())
        , visibleLength (fileLength)
    {
    }

    // The reader sees the file as if it ended here.
    void showUpTo (juce::int64 bytes) noexcept { visibleLength = std::clamp (bytes, (juce::int64)0, fileLength); }
    void showWholeFile() noexcept { visibleLength = fileLength; }

    // What the reader may take from now on before it is cut off.
    void allow (juce::int64 bytes) noexcept { allowance = bytes; }

    bool checkCutOff()
    {
        if (!cutOff && (shouldStop() || Clock::now() >= deadline))
            cutOff = true;

        return cutOff;
    }

    bool isCutOff() const noexcept { return cutOff; }

    // A read came to the file's own end (not just to the part shown while opening).
    bool hasReachedEnd() const noexcept { return reachedEnd; }
    juce::int64 getBytesDelivered() const noexcept { return delivered; }

    juce::int64 getTotalLength() override { return visibleLength; }
    bool isExhausted() override { return cutOff || source->getPosition() >= visibleLength; }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return !cutOff && source->setPosition (newPosition); }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        if (maxBytesToRead <= 0 || checkCutOff())
            return 0;

        const auto position = source->getPosition();
        const auto wanted = std::min ({(juce::int64)maxBytesToRead, visibleLength - position, allowance});

        if (wanted <= 0)
        {
            reachedEnd = reachedEnd || position >= fileLength;
            cutOff = cutOff || allowance <= 0;
            return 0;
        }

        const auto got = std::max (0, source->read (destBuffer, (int)wanted));
        allowance -= got;
        delivered += got;

        if (got < wanted || position + got >= fileLength)
            reachedEnd = true;

        return got;
    }

private:
    const std::unique_ptr<juce::InputStream> source;
    const std::function<bool()>& shouldStop;
    const Clock::time_point deadline;
    const juce::int64 fileLength;
    juce::int64 visibleLength;
    juce::int64 allowance = std::numeric_limits<juce::int64>::max();
    juce::int64 delivered = 0;
    bool cutOff = false;
    bool reachedEnd = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoundedStream)
};

ReferenceFileReader::ReferenceFileReader (const juce::File& file, std::function<bool()> stop, const ReferenceReadLimits& l)
    : shouldStop (std::move (stop))
    , limits (l)
    , deadline (Clock::now() + limits.time)
{
    open (file);
}

ReferenceFileReader::~ReferenceFileReader() = default;

void ReferenceFileReader::open (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const auto outOfTime = [this]
    { return shouldStop() || Clock::now() >= deadline; };

    for (auto* format : formats)
    {
        if (!format->canHandleFile (file))
            continue;

        auto source = openStoredFile (file, limits.fileBytes);

        if (source == nullptr)
            return;

        auto bounded = std::make_unique<BoundedStream> (std::move (source), shouldStop, deadline);
        auto* opening = bounded.get();
        opening->showUpTo (limits.openingBytes);
        // Readers go back and forth over what they see (libFLAC reads it twice when it counts the
        // length); this only catches one that keeps going round.
        opening->allow (4 * limits.openingBytes);

        std::unique_ptr<juce::AudioFormatReader> opened (format->createReaderFor (bounded.release(), true));

        if (opened == nullptr)
        {
            if (outOfTime())
                return;

            continue;
        }

        // A header read up to where the stream was cut off is not the file's header.
        if (opening->isCutOff())
            return;

        // Checked before anything is sized from them: the WAV and AIFF readers take a 16-bit
        // count of 32768 or more as a negative number, which then turns into billions.
        if (opened->numChannels == 0)
            return;

        if (opened->numChannels > maximumReferenceChannels)
        {
            problem = ReferenceProblem::tooManyChannels;
            return;
        }

        if (!(opened->sampleRate >= lowestReferenceRate && opened->sampleRate <= highestReferenceRate))
        {
            problem = ReferenceProblem::rateOutOfRange;
            return;
        }

        length = std::max ((juce::int64)0, opened->lengthInSamples);

        opening->showWholeFile();

        if (hasFixedFrameSize (*opened))
        {
            const auto frameBytes = (juce::int64)opened->numChannels * (juce::int64)opened->bitsPerSample / 8;

            if (frameBytes > 0)
                length = std::min (length, opening->getTotalLength() / frameBytes);
        }

        sampleRate = opened->sampleRate;
        channels = (int)std::min (opened->numChannels, 2u);
        reader = std::move (opened);
        stream = opening;
        problem = ReferenceProblem::none;
        return;
    }
}

bool ReferenceFileReader::read (juce::AudioBuffer<float>& buffer, juce::int64 start)
{
    if (reader == nullptr || stream->checkCutOff())
        return false;

    const auto deliveredBefore = stream->getBytesDelivered();
    stream->allow (limits.bytesPerRead);

    if (!reader->read (&buffer, 0, buffer.getNumSamples(), start, true, true) || stream->isCutOff())
        return false;

    // Past the data a reader makes up silence without taking a byte: none of it is the file's.
    return !(stream->hasReachedEnd() && stream->getBytesDelivered() == deliveredBefore && isSilent (buffer));
}
