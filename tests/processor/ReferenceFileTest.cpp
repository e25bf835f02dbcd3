/*
 * Checks how the processor turns an audio file into its match reference, from the file on disk to
 * the stored spectrum and name. The tests write generated audio into one folder, load it, wait for
 * the worker thread, then call updateReferenceAndCapture() to take over the result. Files that
 * must be refused are tried with a known reference in place, which has to survive. The fixture
 * empties the folder and makes a new processor for each of its tests. The last two tests destroy a
 * processor while an analysis or an update is still outstanding.
 */
#include "processor/MatchReference.h"

#include "processor/ReferenceSpectrum.h"
#include "processor/SettingsFile.h"
#include "processor/SylvaretProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <thread>

namespace
{
constexpr int frameSize = 1 << analyserFftOrder;

// The fixture deletes this folder with all it holds before and after each test, so nothing worth
// keeping may live here.
juce::File testFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("reference-files");
}

// Writes a file through JUCE's own writer for the extension's format.
void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits = 16)
{
    file.getParentDirectory().createDirectory();
    // A juce::FileOutputStream appends to a file that exists, so an older one has to go first.
    file.deleteFile();

    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension ("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // An ASSERT returns from this helper only; the calling test records the failure but carries
    // on.
    ASSERT_TRUE (stream->openedOk());

    // The stream stays in its unique_ptr until a writer exists, because createWriterFor takes
    // ownership only when it succeeds. On null the unique_ptr still closes the file.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int)audio.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release(); // the writer owns it now

    // The writer is destroyed on return, which completes the header and closes the file, so the
    // caller can read it straight away.
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

// A 16-bit PCM WAV header for the given length, followed by that many frames of silence that
// cost no disk space (a sparse file); bytes may then be written anywhere in the data.
juce::File writeSparseWav (const juce::String& name, int sampleRate, int channels, std::int64_t frames)
{
    const auto file = testFolder().getChildFile (name);
    file.getParentDirectory().createDirectory();

    const auto blockAlign = (std::uint32_t) (channels * 2);
    // The product is taken in 64 bits but stored in 32, as the WAV size field demands, so the data
    // must stay below 4 GB. Ten minutes of stereo at 192 kHz are 115200000 frames of 4 bytes, or
    // 460800000.
    const auto dataBytes = (std::uint32_t) (frames * blockAlign);

    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data chunk's header make 36, plus the data. writeInt and writeShort write little-endian,
    // as WAV needs.
    header.writeInt ((int)(36 + dataBytes));
    header.write ("WAVEfmt ", 8);
    header.writeInt (16);
    header.writeShort (1);
    header.writeShort ((short)channels);
    header.writeInt (sampleRate);
    header.writeInt (sampleRate * (int)blockAlign);
    header.writeShort ((short)blockAlign);
    header.writeShort (16);
    header.write ("data", 4);
    header.writeInt ((int)dataBytes);

    {
        // The inner scope closes the stream, so the header is on disk before the file is resized.
        std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
        out.write (static_cast<const char*> (header.getData()), (std::streamsize)header.getDataSize());
    }

    // The file grows from its 44 header bytes to full length, and the added bytes read as zero,
    // which is silence in 16-bit PCM.
    std::filesystem::resize_file (file.getFullPathName().toStdString(), 44 + (std::uintmax_t)dataBytes);
    return file;
}

// Overwrites mono 16-bit frames from firstFrame on with a full-scale-ish sine.
void writeSineIntoMonoWav (const juce::File& file, int sampleRate, std::int64_t firstFrame, int frames, double frequency)
{
    // Opening with in as well as out keeps the existing contents; out alone would truncate the
    // file.
    std::fstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::in | std::ios::out);
    // Each mono frame takes 2 bytes after the 44-byte header: frame 4000000, which is 500 s at 8
    // kHz, starts at byte 8000044.
    out.seekp ((std::streamoff) (44 + firstFrame * 2));

    for (int i = 0; i < frames; ++i)
    {
        const auto v = (std::int16_t) (16000.0 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate));
        // Low byte first, as WAV stores samples, whatever the byte order of the machine.
        const char bytes[2] = {(char)(v & 0xff), (char)((v >> 8) & 0xff)};
        out.write (bytes, 2);
    }
}

// Noise with a spectral slope: white, or pink through Paul Kellett's filter (-3 dB per octave
// within about half a dB over the audio band).
juce::AudioBuffer<float> noise (int samples, bool pink, std::uint32_t seed)
{
    // A fixed seed repeats the same samples, so two files made with equal arguments hold the same
    // noise before encoding.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    juce::AudioBuffer<float> audio (1, samples);
    float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;

    for (int i = 0; i < samples; ++i)
    {
        const auto white = uniform (random);
        auto out = white;

        if (pink)
        {
            b0 = 0.99886f * b0 + white * 0.0555179f;
            b1 = 0.99332f * b1 + white * 0.0750759f;
            b2 = 0.96900f * b2 + white * 0.1538520f;
            b3 = 0.86650f * b3 + white * 0.3104856f;
            b4 = 0.55000f * b4 + white * 0.5329522f;
            b5 = -0.7616f * b5 - white * 0.0168980f;
            // b6 still holds the previous sample's share here and is renewed only afterwards;
            // swapping the two lines would lose that one-sample delay and change the filter's
            // response.
            out = (b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362f) * 0.11f;
            b6 = white * 0.115926f;
        }

        // White noise ends up uniform within ±0.5, the amplitude on which the level expected in
        // NoiseGivesItsSlope is based.
        audio.setSample (0, i, out * 0.5f);
    }

    return audio;
}

// Each channel gets a sine of amplitude 0.5 with its own frequency and sign. The phase comes from
// the sample index, so channels with equal frequency and opposite sign cancel sample by sample.
juce::AudioBuffer<float> sines (int channels, int samples, double sampleRate, const std::function<double (int)>& frequencyOf, const std::function<float (int)>& signOf)
{
    juce::AudioBuffer<float> audio (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            audio.setSample (ch, i, signOf (ch) * 0.5f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * frequencyOf (ch) * i / sampleRate));
    return audio;
}

// Distance is measured as a ratio, so half and double the frequency count as equally far. On a tie
// the lower index stays, and the frequency must be above zero.
int nearestPoint (float frequency)
{
    auto best = 0;
    for (int i = 1; i < numReferencePoints; ++i)
        if (std::abs (std::log (referencePointFrequency (i) / frequency)) < std::abs (std::log (referencePointFrequency (best) / frequency)))
            best = i;
    return best;
}

// Least-squares slope of the points against octaves, over 100 Hz .. 10 kHz.
float slopePerOctave (const LogSpectrum& points)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    auto n = 0;
    // Both ends are included, so n reaches 170. With x in octaves, points on a line y = -3x + c
    // give exactly -3, whatever c is.
    for (int i = 60; i <= 229; ++i, ++n)
    {
        const auto x = std::log2 ((double)referencePointFrequency (i));
        sx += x;
        sy += points[(size_t)i];
        sxx += x * x;
        sxy += x * points[(size_t)i];
    }
    return (float)((n * sxy - sx * sy) / (n * sxx - sx * sx));
}

class ReferenceFileFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testFolder().deleteRecursively();
        p = std::make_unique<SylvaretProcessor>();
    }

    void TearDown() override
    {
        // The processor goes first, so that its worker is no longer reading when the folder is
        // deleted. The test that already destroyed it leaves a null pointer, on which reset() does
        // nothing.
        p.reset();
        testFolder().deleteRecursively();
    }

    // Waits for the worker to finish or give up, then runs the editor's capture step once.
    void analyse (const juce::File& file)
    {
        p->loadReferenceFile (file);

        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        // Three things end the wait: the worker gave up and loading is false, a result is ready,
        // or 30 seconds have passed. A ready result may leave referenceLoading true until
        // updateReferenceAndCapture() takes it, so waiting for that flag alone could run to the
        // deadline.
        while (p->referenceLoading.load() && !p->pendingReady.load() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);

        ASSERT_TRUE (!p->referenceLoading.load() || p->pendingReady.load()) << "the analysis did not end";
        p->updateReferenceAndCapture();
        EXPECT_FALSE (p->referenceLoading.load());
    }

    // Sets the members and the saved state together, as if a reference named "Before" had been
    // loaded. A flat -33 at every point is easily told from an analysed file.
    void holdKnownReference()
    {
        p->matchReference.fill (-33.0f);
        p->hasMatchReference = true;
        p->parameters.state.setProperty ("matchRefName", "Before", nullptr);
        p->parameters.state.setProperty ("matchRef", formatSpectrum (p->matchReference), nullptr);
    }

    void expectKnownReference()
    {
        EXPECT_TRUE (p->hasMatchReference);
        // Exact comparison is right here: -33 has an exact float value, and an untouched reference
        // has been through no arithmetic.
        for (const auto v : p->matchReference)
            ASSERT_EQ (v, -33.0f);
        EXPECT_EQ (p->parameters.state["matchRefName"].toString(), "Before");
    }

    std::unique_ptr<SylvaretProcessor> p;
};
} // namespace

TEST_F (ReferenceFileFixture, NoiseGivesItsSlope)
{
    struct Case
    {
        const char* name;
        bool pink;
        float slope;
    };

    const Case cases[] = {
        {"white.wav", false, 0.0f},
        {"pink.wav", true, -3.0f},
        {"pink.flac", true, -3.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = testFolder().getChildFile (c.name);
        // Eight seconds give 384000 samples, enough frames to even out the noise. The seed is the
        // same for each case, so pink.wav and pink.flac start from identical samples and test the
        // two formats against one slope.
        writeAudio (file, noise (48000 * 8, c.pink, 7), 48000.0, 24);

        analyse (file);

        ASSERT_TRUE (p->hasMatchReference);
        EXPECT_NEAR (slopePerOctave (p->matchReference), c.slope, 0.4f);
        EXPECT_EQ (p->parameters.state["matchRefName"].toString(), c.name);
        EXPECT_EQ (p->parameters.state["matchRef"].toString(), formatSpectrum (p->matchReference));

        // Uniform noise of amplitude 0.5 has a power of 1/12; scaled for sines, each bin reads
        // it times 4 / N times the window's noise bandwidth (2.0 bins for Blackman-Harris).
        if (!c.pink)
        {
            // Uniform noise within ±a has a power of a * a / 3, here 0.25 / 3. With a frame size
            // of 8192 the argument would be about 0.0000815, or -40.9 dB; each doubling of the
            // frame size lowers it by 3 dB.
            EXPECT_NEAR (p->matchReference[(size_t)nearestPoint (1000.0f)], 10.0f * std::log10 ((0.25f / 3.0f) * 4.0f * 2.004f / frameSize), 1.0f);
        }
    }
}

TEST_F (ReferenceFileFixture, MixesTheFirstTwoChannelsToMono)
{
    // Reads the reference held at the time of the call, so the same lambda serves both files
    // below.
    const auto at = [this] (float frequency)
    { return p->matchReference[(size_t)nearestPoint (frequency)]; };

    // 1 kHz in opposite phase on the two channels cancels in the mix; 3 kHz in phase stays.
    const auto cancelling = testFolder().getChildFile ("cancelling.wav");
    auto stereo = sines (
        2, 48000, 48000.0, [] (int)
        { return 1000.0; },
        [] (int ch)
        { return ch == 0 ? 1.0f : -1.0f; });
    const auto common = sines (
        1, 48000, 48000.0, [] (int)
        { return 3000.0; },
        [] (int)
        { return 1.0f; });
    // The two sines of 0.5 add up to 1.0 at most, so the sum stays within full scale.
    for (int ch = 0; ch < 2; ++ch)
        stereo.addFrom (ch, 0, common, 0, 0, 48000);
    writeAudio (cancelling, stereo, 48000.0, 24);
    analyse (cancelling);
    ASSERT_TRUE (p->hasMatchReference);
    EXPECT_LT (at (1000.0f), -80.0f);
    EXPECT_GT (at (3000.0f), -20.0f);

    // Six channels: 1 kHz on the first two, a louder 5 kHz on the rest, which is never read.
    const auto surround = testFolder().getChildFile ("six.wav");
    writeAudio (surround, sines (
                              6, 48000, 48000.0, [] (int ch)
                              { return ch < 2 ? 1000.0 : 5000.0; },
                              [] (int)
                              { return 1.0f; }),
                48000.0, 24);
    analyse (surround);
    // The first file left 1 kHz below -80, so passing here also shows that the new result replaced
    // the old one.
    EXPECT_GT (at (1000.0f), -20.0f);
    EXPECT_LT (at (5000.0f), -80.0f);
    EXPECT_EQ (p->parameters.state["matchRefName"].toString(), "six.wav");
}

TEST_F (ReferenceFileFixture, AFileNeedsOneWholeFrame)
{
    holdKnownReference();

    const auto shortFile = testFolder().getChildFile ("short.wav");
    // One sample less than a frame: the longest file that must still be refused.
    writeAudio (shortFile, sines (
                               1, frameSize - 1, 48000.0, [] (int)
                               { return 1000.0; },
                               [] (int)
                               { return 1.0f; }),
                48000.0);
    analyse (shortFile);
    expectKnownReference();

    const auto oneFrame = testFolder().getChildFile ("one frame.wav");
    // Exactly one frame, so the limit itself counts as long enough. The name must change from
    // "Before" to this file's.
    writeAudio (oneFrame, sines (
                              1, frameSize, 48000.0, [] (int)
                              { return 1000.0; },
                              [] (int)
                              { return 1.0f; }),
                48000.0);
    analyse (oneFrame);
    EXPECT_EQ (p->parameters.state["matchRefName"].toString(), "one frame.wav");
    EXPECT_GT (p->matchReference[(size_t)nearestPoint (1000.0f)], -20.0f);
}

TEST_F (ReferenceFileFixture, OnlyTheFirst600SecondsAreAnalysed)
{
    // Fifteen minutes at 8 kHz of silence with one minute of a loud sine: heard when it starts
    // at 500 s, never when it starts at 600 s (silence alone gives no reference).
    constexpr int rate = 8000;

    for (const auto sineStart : {500, 600})
    {
        SCOPED_TRACE (sineStart);
        holdKnownReference();

        const auto file = writeSparseWav ("fifteen minutes " + juce::String (sineStart) + ".wav", rate, 1, (std::int64_t)rate * 900);
        // The sine lasts 60 s. From 500 s it ends at 560 s, wholly inside the limit; from 600 s
        // its first frame is number 4800000, the first one past it.
        writeSineIntoMonoWav (file, rate, (std::int64_t)rate * sineStart, rate * 60, 1000.0);

        analyse (file);

        if (sineStart < 600)
            EXPECT_GT (p->matchReference[(size_t)nearestPoint (1000.0f)], -60.0f);
        else
            expectKnownReference();
    }
}

TEST_F (ReferenceFileFixture, AFileThatCannotBeAnalysedLeavesTheReference)
{
    const auto folder = testFolder();
    // Made here because not every case below goes through writeAudio, which would create it.
    folder.createDirectory();

    juce::MemoryBlock riffWithBadFormat;
    {
        // The inner scope matters: a MemoryOutputStream may leave its block larger than what was
        // written until it is flushed or destroyed, and only then is getSize() right.
        juce::MemoryOutputStream out (riffWithBadFormat, false);
        out.write ("RIFF", 4);
        out.writeInt (1000);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (77); // no such sample format
        out.writeShort (0);  // no channels
        out.writeInt (0);
        out.writeInt (0);
        out.writeShort (0);
        out.writeShort (13);
        out.write ("data", 4);
        out.writeInt (960);
        out.writeRepeatedByte (0x55, 960);
    }

    // Each entry leaves its file in a different unusable state: absent, empty, not audio, badly
    // described, silent, without samples or cut off. The lambda for the bad header refers to the
    // block above, which outlives the loop.
    const std::pair<const char*, std::function<void (const juce::File&)>> cases[] = {
        {"missing.wav", [] (const juce::File&) {}},
        {"empty.wav", [] (const juce::File& f)
         { f.create(); }},
        {"noise bytes.wav", [] (const juce::File& f)
         { f.replaceWithText (juce::String::repeatedString ("not audio ", 5000)); }},
        {"bad header.wav", [&] (const juce::File& f)
         { f.replaceWithData (riffWithBadFormat.getData(), riffWithBadFormat.getSize()); }},
        {"silence.wav", [] (const juce::File& f)
         {
             juce::AudioBuffer<float> silence (2, 48000);
             silence.clear();
             writeAudio (f, silence, 48000.0);
         }},
        {"zero length.wav", [] (const juce::File& f)
         { writeAudio (f, juce::AudioBuffer<float> (2, 0), 48000.0); }},
        {"truncated.flac", [] (const juce::File& f)
         {
             writeAudio (f, noise (48000, false, 3), 48000.0);
             juce::MemoryBlock bytes;
             f.loadFileAsData (bytes);
             // A FLAC file's marker and STREAMINFO block take 42 bytes (4 + 4 + 34), so 64 bytes
             // keep the stated format and length but almost nothing after them.
             f.replaceWithData (bytes.getData(), 64);
         }},
        // JUCE has no m4a reader on Linux.
        {"song.m4a", [] (const juce::File& f)
         { f.replaceWithText (juce::String::repeatedString ("ftypM4A ", 5000)); }},
    };

    for (const auto& [name, make] : cases)
    {
        SCOPED_TRACE (name);
        // Set again for each case, so that one failure does not spoil the starting point of the
        // next.
        holdKnownReference();

        const auto file = folder.getChildFile (name);
        make (file);

        analyse (file);
        expectKnownReference();
    }
}

TEST_F (ReferenceFileFixture, DestroyingTheProcessorStopsALongAnalysis)
{
    // Ten minutes at 192 kHz stereo: about 28000 frames, seconds of work for the worker.
    const auto file = writeSparseWav ("long.wav", 192000, 2, (std::int64_t)192000 * 600);

    // Called directly, since analyse() would wait for the end of the work that is to be
    // interrupted.
    p->loadReferenceFile (file);
    juce::Thread::sleep (300);
    ASSERT_TRUE (p->referenceLoading.load());
    ASSERT_FALSE (p->pendingReady.load()) << "the analysis ended too soon to test stopping it";

    // Only the destructor is timed. It has to stop the worker midway, as finishing the file would
    // take longer than the second allowed.
    const auto start = std::chrono::steady_clock::now();
    p.reset();
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_LT (std::chrono::duration_cast<std::chrono::milliseconds> (elapsed).count(), 1000);
}

TEST (ProcessorLifetime, APendingUpdateDoesNotOutliveTheProcessor)
{
    // Clears settings saved by earlier runs before the processor is constructed.
    settingsFile().getParentDirectory().deleteRecursively();

    {
        SylvaretProcessor p;
        p.prepareToPlay (48000.0, 512);
        auto* quality = p.parameters.getParameter ("quality");
        // setValueNotifyingHost expects a value from 0 to 1, so the plain value 2 is converted
        // through the parameter's range first.
        quality->setValueNotifyingHost (quality->convertTo0to1 (2.0f));
        // No messages have been dispatched since the change, so the update is still queued when
        // the scope ends and p is destroyed. Without a pending update the test would prove
        // nothing.
        ASSERT_TRUE (p.isUpdatePending());
    }

    // Had the update survived, it would run here on a destroyed processor.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // There is no value to compare: getting here without a crash is the result.
    SUCCEED();
}
