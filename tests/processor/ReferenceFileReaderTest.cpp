#include "processor/ReferenceFileReader.h"

#include "tests/helpers/HostileAudioFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace hostile_audio;

namespace
{
constexpr int frameSize = 8192;
constexpr int hop = frameSize / 2;

juce::File testFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("reference-reader");
}

struct ReferenceFileReaderTest : public ::testing::Test
{
    void SetUp() override { testFolder().deleteRecursively(); }
    void TearDown() override { testFolder().deleteRecursively(); }
};

const std::function<bool()> never = []
{ return false; };

// Reads frame after frame as the analysis does, until the reader ends it or the length is read.
int countReads (ReferenceFileReader& reader)
{
    juce::AudioBuffer<float> buffer (reader.getNumChannels(), frameSize);
    auto reads = 0;

    for (juce::int64 start = 0; start + frameSize <= reader.getLengthInSamples() && reader.read (buffer, start); start += hop)
        ++reads;

    return reads;
}

// Frames that lie wholly within the first second at 48 kHz, and those that hold any of it.
constexpr int framesInOneSecond = (48000 - frameSize) / hop + 1;
constexpr int framesTouchingOneSecond = (48000 + hop - 1) / hop;
} // namespace

// Nothing is sized from a channel count or a rate no audio file has: a count of 32768 or more
// reads as negative (and then as billions) in JUCE's reader, and a rate of megahertz made the
// analysis run for minutes. The length is what the bytes present hold, whatever the header says.
TEST_F (ReferenceFileReaderTest, HeaderClaimsAreCheckedBeforeAnythingIsSizedFromThem)
{
    struct Case
    {
        const char* name;
        WavClaim claim;
        ReferenceProblem problem;
    };

    const Case cases[] = {
        {"32768 channels", {32768, 48000.0, 16, 40000}, ReferenceProblem::tooManyChannels},
        {"65535 channels", {65535, 48000.0, 16, 40000}, ReferenceProblem::tooManyChannels},
        {"65 channels", {65, 48000.0, 16, 40000}, ReferenceProblem::tooManyChannels},
        {"64 channels", {64, 48000.0, 16, 40000}, ReferenceProblem::none},
        {"2^31 frames at 9,999,999 Hz", {1, 9999999.0, 8, 0x80000000u}, ReferenceProblem::rateOutOfRange},
        {"4 GB at 1 MHz", {2, 1000000.0, 16, 0xfffffff0u}, ReferenceProblem::rateOutOfRange},
        {"7999 Hz", {1, 7999.0, 16, 40000}, ReferenceProblem::rateOutOfRange},
        {"8 kHz", {1, 8000.0, 16, 40000}, ReferenceProblem::none},
        {"768 kHz", {1, 768000.0, 16, 40000}, ReferenceProblem::none},
        {"768001 Hz", {1, 768001.0, 16, 40000}, ReferenceProblem::rateOutOfRange},
        {"2^31 frames at 768 kHz", {1, 768000.0, 8, 0x80000000u}, ReferenceProblem::none},
        {"4 GB at 48 kHz", {2, 48000.0, 16, 0xfffffff0u}, ReferenceProblem::none},
        {"4 GB of 24-bit 6 channels", {6, 96000.0, 24, 0xfffffff0u}, ReferenceProblem::none},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = testFolder().getChildFile ("claim.wav");
        writeClaimingWav (file, c.claim);

        ReferenceFileReader reader (file, never);
        EXPECT_EQ (reader.getProblem(), c.problem);

        if (c.problem != ReferenceProblem::none)
            continue;

        const auto frameBytes = c.claim.channels * c.claim.bits / 8;
        const auto present = (juce::int64)c.claim.bytesPresent / frameBytes;
        const auto claimed = (juce::int64)c.claim.dataBytes / frameBytes;

        EXPECT_LE (reader.getLengthInSamples(), file.getSize() / frameBytes);
        EXPECT_GE (reader.getLengthInSamples(), std::min (present, claimed));
        EXPECT_EQ (reader.getNumChannels(), std::min (c.claim.channels, 2));
        EXPECT_EQ (reader.getSampleRate(), c.claim.sampleRate);
    }
}

// Past its data a reader makes up what it cannot read: zeros from the FLAC decoder, full-scale
// -1 from 8-bit WAV bytes that are not there. Reading ends within two frames of the data's end
// (a WAV's length already ends there), also where libFLAC would search gigabytes of a hole for
// its next frame.
TEST_F (ReferenceFileReaderTest, ReadingEndsWhereTheDataEnds)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        bool lengthFromHeader;
    };

    const Case cases[] = {
        {"claim.wav", [] (const juce::File& f)
         { writeClaimingWav (f, {1, 48000.0, 8, 0x80000000u, 48000}); },
         false},
        {"claims ten minutes.flac", [] (const juce::File& f)
         {
             writeNoiseFlac (f, 1.0);
             setFlacTotalSamples (f, 48000ull * 600);
         },
         true},
        {"a hole after one second.flac", [] (const juce::File& f)
         {
             writeNoiseFlac (f, 1.0);
             setFlacTotalSamples (f, 48000ull * 600);
             growSparse (f, nearlyFourGigabytes);
         },
         true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = testFolder().getChildFile (c.name);
        c.make (file);

        auto fileReads = 0;
        ReferenceFileReader reader (file, [&fileReads]
                                    { ++fileReads; return false; });
        ASSERT_EQ (reader.getProblem(), ReferenceProblem::none);

        if (c.lengthFromHeader)
            EXPECT_EQ (reader.getLengthInSamples(), 48000 * 600);
        else
            EXPECT_LE (reader.getLengthInSamples(), file.getSize());

        const auto reads = countReads (reader);
        EXPECT_GE (reads, framesInOneSecond);
        EXPECT_LE (reads, framesTouchingOneSecond + 2);

        // libFLAC reads a few kilobytes at a time: the whole hole is hundreds of thousands of
        // reads, the tens of megabytes one read of frames may take a few thousand.
        EXPECT_LT (fileReads, 20000);
    }
}

// A stop asked in the middle of a library's scan (libFLAC counting the samples of a file whose
// header gives no length, or searching a hole of gigabytes for its next frame) ends the scan at
// its next read from the file.
TEST_F (ReferenceFileReaderTest, AStopEndsALibraryScanAtItsNextRead)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        bool scansOn; // reads on for much longer than 30 reads unless stopped
    };

    const Case cases[] = {
        {"no length.flac", [] (const juce::File& f)
         {
             writeNoiseFlac (f, 1.0);
             setFlacTotalSamples (f, 0);
             growSparse (f, nearlyFourGigabytes);
         },
         true},
        {"claims ten minutes.flac", [] (const juce::File& f)
         {
             writeNoiseFlac (f, 1.0);
             setFlacTotalSamples (f, 48000ull * 600);
             growSparse (f, nearlyFourGigabytes);
         },
         true},
        {"a hole after 40 frames.mp3", [] (const juce::File& f)
         {
             writeSilentMp3 (f, 40);
             growSparse (f, nearlyFourGigabytes);
         },
         false},
        {"hole.ogg", [] (const juce::File& f)
         { growSparse (f, nearlyFourGigabytes); },
         false},
    };

    for (const auto& c : cases)
    {
        for (const auto stopAt : {1, 3, 30})
        {
            SCOPED_TRACE (juce::String (c.name) + ", stop at read " + juce::String (stopAt));
            const auto file = testFolder().getChildFile (c.name);
            c.make (file);

            auto asked = 0;
            std::chrono::steady_clock::time_point stoppedAt;
            const auto shouldStop = [&]
            {
                if (++asked == stopAt)
                    stoppedAt = std::chrono::steady_clock::now();

                return asked >= stopAt;
            };

            {
                ReferenceFileReader reader (file, shouldStop);

                if (reader.getProblem() == ReferenceProblem::none)
                    countReads (reader);
            }

            if (asked < stopAt)
            {
                EXPECT_FALSE (c.scansOn) << "the stop was never asked";
                continue; // it was done before the stop came
            }

            // Bounds the work after the stop, not its speed: one read of a library's buffer
            // takes microseconds, a scan of the rest of the file seconds.
            const auto sinceStop = std::chrono::steady_clock::now() - stoppedAt;
            EXPECT_LT (std::chrono::duration_cast<std::chrono::milliseconds> (sinceStop).count(), 250);
            EXPECT_LE (asked, stopAt + 3) << "a stop is final";
        }
    }
}

// The analysis has a time of its own: a file still being read when it is up ends there, and
// nothing is opened once it is.
TEST_F (ReferenceFileReaderTest, ReadingEndsWhenTheTimeIsUp)
{
    const auto file = testFolder().getChildFile ("long.wav");
    writeClaimingWav (file, {1, 48000.0, 16, 48000u * 2 * 60, 0});
    growSparse (file, 44 + 48000u * 2 * 60);

    ReferenceReadLimits limits;
    limits.time = std::chrono::milliseconds (300);
    ReferenceFileReader reader (file, never, limits);
    ASSERT_EQ (reader.getProblem(), ReferenceProblem::none);
    ASSERT_EQ (reader.getLengthInSamples(), 48000 * 60);

    juce::AudioBuffer<float> buffer (1, frameSize);
    EXPECT_TRUE (reader.read (buffer, 0));
    std::this_thread::sleep_for (std::chrono::milliseconds (400));
    EXPECT_FALSE (reader.read (buffer, hop));

    limits.time = std::chrono::milliseconds (0);
    ReferenceFileReader late (file, never, limits);
    EXPECT_EQ (late.getProblem(), ReferenceProblem::unreadable);
}
