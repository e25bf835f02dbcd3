#include "processor/MatchReference.h"

#include "processor/ParameterIds.h"
#include "processor/ReferenceSpectrum.h"
#include "processor/SettingsFile.h"
#include "processor/SylvaretProcessor.h"
#include "tests/helpers/HostileAudioFiles.h"
#include "tests/helpers/TestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace testing_helpers;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr int fileRate = 48000;

juce::File testFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("hostile-references");
}

// A mono 32-bit float WAV written byte by byte, so NaN, infinities and huge values reach the
// file exactly as given.
void writeFloatWav (const juce::File& file, const std::vector<float>& samples)
{
    file.getParentDirectory().createDirectory();
    const auto dataBytes = (int)(samples.size() * sizeof (float));

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3); // IEEE float
    out.writeShort (1);
    out.writeInt (fileRate);
    out.writeInt (fileRate * 4);
    out.writeShort (4);
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt (dataBytes);
    out.write (samples.data(), (size_t)dataBytes);

    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

// Pink-ish noise: white through a one-pole low-pass, so the spectrum has a shape to compare.
std::vector<float> noise (int length)
{
    std::mt19937 random (17);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> samples ((size_t)length);
    auto state = 0.0f;

    for (auto& s : samples)
    {
        state += (uniform (random) - state) * 0.2f;
        s = 0.5f * state + 0.05f * uniform (random);
    }

    return samples;
}

bool allSane (const LogSpectrum& values)
{
    for (const auto v : values)
        if (!std::isfinite (v) || v < lowestSpectrumDb || v > highestSpectrumDb)
            return false;

    return true;
}

bool hasNonFiniteText (const juce::String& text)
{
    return text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf");
}

juce::String spectrumText (const juce::StringArray& tokens)
{
    juce::StringArray all;
    for (int i = 0; i < numReferencePoints; ++i)
        all.add (tokens[i % tokens.size()]);
    return all.joinIntoString (" ");
}

// Texts at and beyond the float limits that a damaged state, preset or capture file may hold.
const juce::StringArray& extremeTokens()
{
    static const juce::StringArray tokens{"3.4e38", "-3.4e38", "inf", "-inf", "nan", "1e39", "-1e39", "3.402823e38", "-12.5", "7.25"};
    return tokens;
}

class HostileReference : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testFolder().deleteRecursively();
        settingsFile().getParentDirectory().deleteRecursively();
        freshProcessor();
    }

    void freshProcessor()
    {
        p.reset();
        p = std::make_unique<SylvaretProcessor>();
        p->setRateAndBufferSizeDetails (48000.0, 512);
        p->prepareToPlay (48000.0, 512);
    }

    void TearDown() override
    {
        p.reset();
        testFolder().deleteRecursively();
        settingsFile().getParentDirectory().deleteRecursively();
    }

    // Waits for the worker to finish or give up, then runs the editor's capture step once.
    void analyse (const juce::File& file)
    {
        p->loadReferenceFile (file);

        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        while (p->referenceLoading.load() && !p->pendingReady.load() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);

        p->updateReferenceAndCapture();
        ASSERT_FALSE (p->referenceLoading.load()) << "the analysis did not end";
    }

    void holdKnownReference()
    {
        p->matchReference.fill (-33.0f);
        p->hasMatchReference = true;
        p->parameters.state.setProperty ("matchRefName", "Before", nullptr);
        p->parameters.state.setProperty ("matchRef", formatSpectrum (p->matchReference), nullptr);
    }

    void captureFlatTrack()
    {
        for (int i = 0; i < minimumCaptureFrames; ++i)
            accumulatePower (p->capture, []
                             { LogSpectrum s; s.fill (-20.0f); return s; }());
        averageToDb (p->capture, p->capturedSpectrum);
    }

    // Every band parameter a match may have written is a finite value, and the next block too.
    void expectParametersAndSoundFinite()
    {
        for (int b = 0; b < numBands; ++b)
            for (const auto& suffix : bandParamSuffixes)
                EXPECT_TRUE (std::isfinite (p->getParameterValue (bandParameterId (b, suffix)))) << bandParameterId (b, suffix);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int block = 0; block < 4; ++block)
        {
            fillSine (buffer, 440.0, 48000.0, 0.5f, block * 512);
            p->processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        }
    }

    std::unique_ptr<SylvaretProcessor> p;
};
} // namespace

// A float file may carry NaN or infinite samples, or be scaled far beyond any sane level. The
// frames that hold them are left out, so a file with a stray bad sample still gives the
// reference of the rest; a file with nothing but such frames gives none, like an unreadable one.
TEST_F (HostileReference, NonFiniteOrOverflowingFramesAreLeftOut)
{
    const auto length = 4 * fileRate;
    const auto clean = noise (length);
    const auto cleanFile = testFolder().getChildFile ("clean.wav");
    writeFloatWav (cleanFile, clean);

    analyse (cleanFile);
    ASSERT_TRUE (p->hasMatchReference);
    ASSERT_EQ (p->parameters.state["matchRefName"].toString(), "clean.wav") << "the test's own writer gives a readable file";
    const auto cleanReference = p->matchReference;

    struct Case
    {
        const char* name;
        std::function<void (std::vector<float>&)> damage;
        bool givesReference;
    };

    const Case cases[] = {
        {"one NaN", [] (std::vector<float>& s)
         { s[20000] = notANumber; },
         true},
        {"one +Inf", [] (std::vector<float>& s)
         { s[90000] = infinity; },
         true},
        {"one -Inf and one NaN", [] (std::vector<float>& s)
         { s[5] = -infinity; s[150000] = notANumber; },
         true},
        {"scaled to 1e30", [] (std::vector<float>& s)
         { for (auto& x : s) x *= 1.0e30f; },
         false},
        {"all NaN", [] (std::vector<float>& s)
         { std::fill (s.begin(), s.end(), notANumber); },
         false},
        {"every frame holds an infinity", [] (std::vector<float>& s)
         { for (size_t i = 0; i < s.size(); i += 2048) s[i] = infinity; },
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        holdKnownReference();

        auto samples = clean;
        c.damage (samples);
        const auto file = testFolder().getChildFile (juce::String (c.name).replaceCharacter (' ', '-') + ".wav");
        writeFloatWav (file, samples);

        analyse (file);

        ASSERT_TRUE (p->hasMatchReference);
        EXPECT_TRUE (allSane (p->matchReference));
        EXPECT_FALSE (hasNonFiniteText (p->parameters.state["matchRef"].toString()));

        if (c.givesReference)
        {
            EXPECT_EQ (p->parameters.state["matchRefName"].toString(), file.getFileName());

            auto largest = 0.0f;
            for (int i = 0; i < numReferencePoints; ++i)
                largest = std::max (largest, std::abs (p->matchReference[(size_t)i] - cleanReference[(size_t)i]));

            EXPECT_LT (largest, 1.5f) << "the reference of the remaining frames";
        }
        else
        {
            EXPECT_EQ (p->parameters.state["matchRefName"].toString(), "Before");
            for (const auto v : p->matchReference)
                ASSERT_FLOAT_EQ (v, -33.0f);
        }
    }
}

// Whatever reference or capture is held, a match writes finite values only and the sound stays
// finite; an amount that is no number writes nothing.
TEST_F (HostileReference, AMatchNeverWritesAValueThatIsNoNumber)
{
    struct Case
    {
        const char* name;
        std::function<float (int)> reference;
        std::function<float (int)> captured;
    };

    const auto normal = [] (int i)
    { return -20.0f + 6.0f * std::sin ((float)i * 0.1f); };

    const Case cases[] = {
        {"NaN reference", [] (int)
         { return notANumber; },
         normal},
        {"one NaN point", [&] (int i)
         { return i == 120 ? notANumber : normal (i); },
         normal},
        {"+Inf reference", [] (int)
         { return infinity; },
         normal},
        {"-Inf reference", [] (int)
         { return -infinity; },
         normal},
        {"float limits alternating", [] (int i)
         { return i % 2 == 0 ? 3.4e38f : -3.4e38f; },
         normal},
        {"float limits in the fitted range", [&] (int i)
         { return i == 100 ? std::numeric_limits<float>::max() : normal (i); },
         normal},
        {"NaN capture", normal, [] (int)
         { return notANumber; }},
        {"infinite capture", normal, [] (int i)
         { return i % 3 == 0 ? infinity : -infinity; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        freshProcessor();
        captureFlatTrack();

        for (int i = 0; i < numReferencePoints; ++i)
        {
            p->matchReference[(size_t)i] = c.reference (i);
            p->capturedSpectrum[(size_t)i] = c.captured (i);
        }

        p->hasMatchReference = true;

        const auto written = p->applyMatch (6, 1.0f);
        EXPECT_GE (written, 0);
        EXPECT_LE (written, 6);
        expectParametersAndSoundFinite();
    }

    freshProcessor();
    captureFlatTrack();
    for (int i = 0; i < numReferencePoints; ++i)
        p->matchReference[(size_t)i] = (float)i * 0.1f;
    p->hasMatchReference = true;

    EXPECT_EQ (p->applyMatch (6, notANumber), 0);
    EXPECT_EQ (p->findFreeBand(), 0);
}

// A "matchRef" text at or beyond the float limits, from a host state, a user preset or the
// shared capture file, becomes 256 finite levels inside the spectrum bounds, and saving writes
// them back as numbers that read the same.
TEST_F (HostileReference, TextsAtTheFloatLimitsReadAsSaneLevels)
{
    const auto text = spectrumText (extremeTokens());

    const auto expectSaneReference = [this] (const char* source)
    {
        SCOPED_TRACE (source);
        ASSERT_TRUE (p->hasMatchReference);
        EXPECT_TRUE (allSane (p->matchReference));
        EXPECT_FLOAT_EQ (p->matchReference[0], highestSpectrumDb); // 3.4e38
        EXPECT_FLOAT_EQ (p->matchReference[1], lowestSpectrumDb);  // -3.4e38
        EXPECT_FLOAT_EQ (p->matchReference[4], 0.0f);              // nan
        EXPECT_FLOAT_EQ (p->matchReference[5], highestSpectrumDb); // 1e39
        EXPECT_FLOAT_EQ (p->matchReference[8], -12.5f);

        juce::MemoryBlock saved;
        p->getStateInformation (saved);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int)saved.getSize());
        ASSERT_NE (xml, nullptr);
        const auto savedText = xml->getStringAttribute ("matchRef");
        EXPECT_FALSE (hasNonFiniteText (savedText)) << savedText.substring (0, 80);

        LogSpectrum readBack{};
        ASSERT_TRUE (parseSpectrum (savedText, readBack));
        EXPECT_EQ (readBack, p->matchReference);

        captureFlatTrack();
        p->applyMatch (6, 1.0f);
        expectParametersAndSoundFinite();
    };

    // A host state.
    {
        juce::MemoryBlock blob;
        p->getStateInformation (blob);
        auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int)blob.getSize());
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("matchRef", text);
        juce::MemoryBlock damaged;
        juce::AudioProcessor::copyXmlToBinary (*xml, damaged);

        freshProcessor();
        p->setStateInformation (damaged.getData(), (int)damaged.getSize());
        expectSaneReference ("host state");
    }

    // A user preset.
    {
        freshProcessor();
        const auto preset = testFolder().getChildFile ("extreme.svpreset");
        testFolder().createDirectory();
        ASSERT_TRUE (p->saveUserPreset (preset));
        auto xml = juce::parseXML (preset);
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("matchRef", text);
        ASSERT_TRUE (xml->writeTo (preset));

        freshProcessor();
        ASSERT_TRUE (p->loadUserPreset (preset));
        expectSaneReference ("user preset");
    }

    // The shared capture file.
    {
        freshProcessor();
        capturedReferenceFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (capturedReferenceFile().replaceWithText (text));
        ASSERT_TRUE (p->loadCapturedReference());
        EXPECT_FALSE (hasNonFiniteText (p->parameters.state["matchRef"].toString()));
        expectSaneReference ("captured reference");
    }
}

// What is saved is read back the same: no spectrum, however it came to be held, is written as
// "nan" or "inf", neither in a state, a preset nor the shared capture file.
TEST_F (HostileReference, SavingNeverWritesTextThatIsNoNumber)
{
    for (int i = 0; i < numReferencePoints; ++i)
        p->matchReference[(size_t)i] = i % 3 == 0 ? notANumber : (i % 3 == 1 ? infinity : -infinity);
    p->hasMatchReference = true;

    juce::MemoryBlock saved;
    p->getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int)saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (hasNonFiniteText (xml->getStringAttribute ("matchRef")));

    const auto preset = testFolder().getChildFile ("held.svpreset");
    ASSERT_TRUE (p->saveUserPreset (preset));
    EXPECT_FALSE (hasNonFiniteText (preset.loadFileAsString()));

    // A capture whose frames were huge: their power overflows and never joins the average.
    std::vector<float> huge (8192);
    for (size_t i = 0; i < huge.size(); ++i)
        huge[i] = (i % 2 == 0 ? 1.0f : -1.0f) * 1.0e30f;

    for (int frame = 0; frame < 2 * minimumCaptureFrames; ++frame)
    {
        p->preFifo.push (huge.data(), (int)huge.size());
        p->updateReferenceAndCapture();
    }

    EXPECT_EQ (p->capture.count, 0.0);

    captureFlatTrack();
    p->capture.sums[7] = std::numeric_limits<double>::infinity();
    p->saveCapturedReference();
    const auto captured = capturedReferenceFile().loadFileAsString();
    EXPECT_FALSE (captured.isEmpty());
    EXPECT_FALSE (hasNonFiniteText (captured)) << captured.substring (0, 80);
}

namespace
{
using namespace hostile_audio;

struct HostileFile
{
    const char* name;
    std::function<void (const juce::File&)> make;
};

void damagedFlac (const juce::File& file, std::uint64_t claimedSamples)
{
    writeNoiseFlac (file, 1.0);
    setFlacTotalSamples (file, claimedSamples);
    growSparse (file, nearlyFourGigabytes);
}

// Files whose analysis once took from seconds to minutes, in a library that nothing could
// interrupt or in reading what the header claimed was there.
const std::vector<HostileFile>& slowFiles()
{
    static const std::vector<HostileFile> files{
        {"no length.flac", [] (const juce::File& f)
         { damagedFlac (f, 0); }},
        {"claims ten minutes.flac", [] (const juce::File& f)
         { damagedFlac (f, 48000ull * 600); }},
        {"a hole after 40 frames.mp3", [] (const juce::File& f)
         {
             writeSilentMp3 (f, 40);
             growSparse (f, nearlyFourGigabytes);
         }},
        {"2^31 frames at 768 kHz.wav", [] (const juce::File& f)
         { writeClaimingWav (f, {1, 768000.0, 8, 0x80000000u}); }},
        {"ten minutes at 768 kHz.wav", [] (const juce::File& f)
         {
             writeClaimingWav (f, {2, 768000.0, 16, 768000u * 4 * 600, 0});
             growSparse (f, 44 + 768000ull * 4 * 600);
         }},
    };

    return files;
}
} // namespace

// A host closing the plug-in destroys the processor. Whatever file is being analysed, and
// wherever its analysis is, that returns at once: it once waited 4 s for libFLAC's scan of a
// damaged file and then killed the thread, which ended the host.
TEST_F (HostileReference, ClosingDuringAnyAnalysisTakesUnderASecond)
{
    for (const auto& hostile : slowFiles())
    {
        const auto file = testFolder().getChildFile (hostile.name);
        hostile.make (file);

        for (const auto delay : {0, 40, 250})
        {
            SCOPED_TRACE (juce::String (hostile.name) + ", closed after " + juce::String (delay) + " ms");
            freshProcessor();
            p->loadReferenceFile (file);
            juce::Thread::sleep (delay);

            const auto start = std::chrono::steady_clock::now();
            p.reset();
            const auto elapsed = std::chrono::steady_clock::now() - start;

            EXPECT_LT (std::chrono::duration_cast<std::chrono::milliseconds> (elapsed).count(), 1000);
        }

        file.deleteFile();
    }
}

// No header makes the analysis run longer than the data present takes: claims of channels or
// rates no audio has give their message, and a length the file cannot hold is read only as far
// as its data goes (a second of noise in a damaged FLAC still makes a reference). Each once
// took from seconds to minutes, or left "analysing file..." shown for good.
TEST_F (HostileReference, HostileHeadersEndPromptly)
{
    struct Case
    {
        HostileFile file;
        ReferenceProblem problem;
    };

    const Case cases[] = {
        {{"2^31 frames at 9,999,999 Hz.wav", [] (const juce::File& f)
          { writeClaimingWav (f, {1, 9999999.0, 8, 0x80000000u}); }},
         ReferenceProblem::rateOutOfRange},
        {{"4 GB at 1 MHz.wav", [] (const juce::File& f)
          { writeClaimingWav (f, {2, 1000000.0, 16, 0xfffffff0u}); }},
         ReferenceProblem::rateOutOfRange},
        {{"32768 channels.wav", [] (const juce::File& f)
          { writeClaimingWav (f, {32768, 48000.0, 16, 0xfffffff0u}); }},
         ReferenceProblem::tooManyChannels},
        {{"65535 channels.wav", [] (const juce::File& f)
          { writeClaimingWav (f, {65535, 48000.0, 16, 40000}); }},
         ReferenceProblem::tooManyChannels},
        {slowFiles()[0], ReferenceProblem::none},
        {slowFiles()[1], ReferenceProblem::none},
        {slowFiles()[2], ReferenceProblem::unreadable},
        {slowFiles()[3], ReferenceProblem::none},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.name);
        const auto file = testFolder().getChildFile (c.file.name);
        c.file.make (file);
        holdKnownReference();

        p->loadReferenceFile (file);

        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        while (p->referenceLoading.load() && !p->pendingReady.load() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);

        p->updateReferenceAndCapture();
        ASSERT_FALSE (p->referenceLoading.load()) << "still analysing";
        EXPECT_EQ (p->takeReferenceProblem(), c.problem);
        EXPECT_EQ (p->takeReferenceProblem(), ReferenceProblem::none) << "told once";
        EXPECT_EQ (p->parameters.state["matchRefName"].toString(), c.problem == ReferenceProblem::none ? file.getFileName() : "Before");

        file.deleteFile();
    }
}

// A file dropped while another is being analysed is analysed at once, and the older one's
// result, should it finish, never replaces the newer one's.
TEST_F (HostileReference, ANewFileIsNotHeldUpByAnOlderOne)
{
    const auto slow = testFolder().getChildFile (slowFiles()[4].name);
    slowFiles()[4].make (slow);
    const auto quick = testFolder().getChildFile ("quick.wav");
    writeFloatWav (quick, noise (fileRate));

    p->loadReferenceFile (slow);
    juce::Thread::sleep (200);
    ASSERT_TRUE (p->referenceLoading.load());
    ASSERT_FALSE (p->pendingReady.load()) << "the first analysis ended too soon to test";

    p->loadReferenceFile (quick);

    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (!p->pendingReady.load() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (5);

    p->updateReferenceAndCapture();
    EXPECT_FALSE (p->referenceLoading.load());
    EXPECT_EQ (p->parameters.state["matchRefName"].toString(), "quick.wav");

    juce::Thread::sleep (300);
    p->updateReferenceAndCapture();
    EXPECT_EQ (p->parameters.state["matchRefName"].toString(), "quick.wav");
    EXPECT_EQ (p->takeReferenceProblem(), ReferenceProblem::none);
}
