// Damaged audio and a careless host, each replayed in the smallest form that showed its fault:
// a 50 ms burst of values no audio reaches, through every factory program, and a host that
// prepares again from one thread while another is inside processBlock.

#include "processor/SylvaretProcessor.h"
#include "tests/helpers/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

using namespace testing_helpers;

namespace
{
// Quiet noise (-20 dBFS peak) with a burst of damaged samples in the middle: every program
// stays far below full scale on it, so anything louder after the burst is left over from it.
struct BurstFixture
{
    const char* name;
    float burstValue; // sign alternates sample by sample where alternate is set
    bool alternate;

    static constexpr double fs = 48000.0;
    static constexpr int burstStart = (int)(0.2 * fs);
    static constexpr int burstLength = (int)(0.05 * fs);
    static constexpr int length = (int)(1.0 * fs);

    juce::AudioBuffer<float> write() const
    {
        juce::AudioBuffer<float> input (2, length);
        juce::Random random (7);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* x = input.getWritePointer (ch);

            for (int i = 0; i < length; ++i)
                x[i] = 0.1f * (2.0f * random.nextFloat() - 1.0f);

            for (int i = burstStart; i < burstStart + burstLength; ++i)
                x[i] = alternate && (i % 2 == 1) ? -burstValue : burstValue;
        }

        return input;
    }
};

// Renders the input through a program in host blocks of the given size; the output replaces it.
void render (SylvaretProcessor& p, juce::AudioBuffer<float>& audio, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto n = std::min (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, n);
        p.processBlock (block, midi);
    }
}
} // namespace

// A burst of samples at +-3e38 (finite, but beyond any audio) once stayed in a feedback path of
// program 7 for good, and every program spent ten times real time resetting its engine on each
// chunk of it. Whatever the burst is made of, every program is back under full scale within
// its latency and 100 ms after the burst.
TEST (DamagedAudioInput, EveryProgramIsBackUnderFullScaleSoonAfterABurst)
{
    const BurstFixture bursts[] = {
        {"+-3e38", 3.0e38f, true},
        {"+3e38", 3.0e38f, false},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), false},
        {"+-inf", std::numeric_limits<float>::infinity(), true},
        {"+-1e20", 1.0e20f, true},
    };

    SylvaretProcessor p;
    const auto programs = p.getNumPrograms();
    ASSERT_EQ (programs, 96);

    for (const auto& burst : bursts)
    {
        const auto input = burst.write();

        // The attack's own burst goes through every program; the other kinds through a spread.
        const auto step = std::string (burst.name) == "+-3e38" ? 1 : 7;

        for (int program = 0; program < programs; program += step)
        {
            SCOPED_TRACE (std::string (burst.name) + " burst, program " + std::to_string (program) + " " + p.getProgramName (program).toStdString());

            p.setCurrentProgram (program);
            p.prepareToPlay (BurstFixture::fs, 512);

            auto audio = input;
            render (p, audio, 512);

            const auto settled = BurstFixture::burstStart + BurstFixture::burstLength + p.latencyForCurrentSettings() + (int)(0.1 * BurstFixture::fs);
            auto peak = 0.0f;
            auto unsound = 0;

            for (int ch = 0; ch < 2; ++ch)
            {
                const auto* y = audio.getReadPointer (ch);

                for (int i = settled; i < audio.getNumSamples(); ++i)
                {
                    unsound += !std::isfinite (y[i]);
                    peak = std::max (peak, std::abs (y[i]));
                }
            }

            EXPECT_EQ (unsound, 0);
            EXPECT_LE (peak, 1.0f);
        }
    }
}

// A host that prepares again (new rate, new block size) from one thread while another thread
// is inside processBlock, as hosts that ignore VST3's rules do. The prepare once freed the
// reverbs' buffers under the running block; now no block ever overlaps a prepare, and blocks
// that meet one come out silent. The rounds can be raised for a run under AddressSanitizer:
// SYLVARET_CARELESS_HOST_ROUNDS=1000.
TEST (DamagedAudioInput, PreparingWhileBlocksRunNeverFreesMemoryUnderThem)
{
    const auto* requested = std::getenv ("SYLVARET_CARELESS_HOST_ROUNDS");
    const auto rounds = requested != nullptr ? std::max (1, std::atoi (requested)) : 40;

    // Program 42 keeps delay, reverb and harmonics bands busy, so a prepare meets all of them.
    SylvaretProcessor p;
    p.setCurrentProgram (42);
    p.prepareToPlay (48000.0, 512);

    std::atomic<bool> hostDone{false};
    std::atomic<int> soundingBlocks{0};
    std::atomic<int> unsoundSamples{0};

    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> block (2, 512);
                           juce::MidiBuffer midi;
                           juce::Random random (3);

                           while (!hostDone.load())
                           {
                               // At most the smallest block size the host prepares for.
                               const auto n = 1 + random.nextInt (256);
                               juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, 0, n);

                               for (int ch = 0; ch < 2; ++ch)
                                   for (int i = 0; i < n; ++i)
                                       view.setSample (ch, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));

                               p.processBlock (view, midi);

                               auto sounding = false;

                               for (int ch = 0; ch < 2; ++ch)
                               {
                                   for (int i = 0; i < n; ++i)
                                   {
                                       const auto y = view.getSample (ch, i);
                                       unsoundSamples += !std::isfinite (y);
                                       sounding = sounding || y != 0.0f;
                                   }
                               }

                               soundingBlocks += sounding;
                           } });

    const double rates[] = {44100.0, 96000.0, 48000.0, 192000.0, 22050.0};
    const int blockSizes[] = {256, 1024, 512, 2048};

    for (int round = 0; round < rounds; ++round)
    {
        // What JUCE's VST3 client does for setActive (false), setupProcessing and setActive (true).
        p.releaseResources();
        p.setRateAndBufferSizeDetails (rates[round % 5], blockSizes[round % 4]);
        p.prepareToPlay (rates[round % 5], blockSizes[round % 4]);

        // Let some blocks through between the host's calls.
        std::this_thread::yield();
    }

    // After the last prepare the plug-in must sound again; on a loaded machine the blocks in
    // between may all have met a prepare or the program's latency.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 5000.0;

    while (soundingBlocks.load() == 0 && juce::Time::getMillisecondCounterHiRes() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    hostDone = true;
    audio.join();

    EXPECT_EQ (unsoundSamples.load(), 0);
    EXPECT_GT (soundingBlocks.load(), 0) << "no block ran: the test would prove nothing";
}
