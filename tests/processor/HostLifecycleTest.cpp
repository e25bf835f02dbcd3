// What a host does around the audio: prepares again at another rate or block size in the
// middle of a session, releases resources and comes back, and loads whole states from the
// message thread while its audio thread keeps processing under the callback lock.

#include "presets/FactoryPresets.h"
#include "processor/ParameterIds.h"
#include "processor/SylvaretProcessor.h"
#include "tests/helpers/TestHelpers.h"
#include "tests/processor/HostRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testing_helpers;

namespace
{
const auto peakBound = decibelsToGain (24.0f);

// Something of every stateful stage: filters, a harmonics band, a delay with feedback, a
// reverb, the layer and the suppressor.
void busySession (SylvaretProcessor& p)
{
    const auto set = [&p] (int band, const char* suffix, float value)
    { setParameter (p, bandParameterId (band, suffix), value); };

    set (0, "on", 1.0f);
    set (0, "type", 3.0f); // Low Cut
    set (0, "freq", 40.0f);
    set (1, "on", 1.0f);
    set (1, "gain", 6.0f);
    set (1, "freq", 300.0f);
    set (1, "q", 4.0f);
    set (1, "dyn", -9.0f);
    set (1, "thr", -40.0f);
    set (1, "sc", 1.0f);
    set (2, "on", 1.0f);
    set (2, "kind", (float)kindHarmonics);
    set (2, "gain", 18.0f);
    set (2, "freq", 150.0f);
    set (3, "on", 1.0f);
    set (3, "kind", (float)kindDelay);
    set (3, "dfb", 0.8f);
    set (3, "gain", -3.0f);
    set (4, "on", 1.0f);
    set (4, "kind", (float)kindReverb);
    set (4, "rsize", 0.9f);
    set (4, "freq", 2000.0f);
    setParameter (p, "resoOn", 1.0f);
    setParameter (p, "pfOn", 1.0f);
    setParameter (p, "layerPunch", 0.5f);
}

// A plucked sine: decaying notes every quarter second, so tails and transients both occur;
// and a key on the sidechain when there is one.
void fillPlucks (HostRig& rig, int start, int numSamples)
{
    for (int ch = 0; ch < rig.mainChannels; ++ch)
    {
        auto* x = rig.mainChannel (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = (double)(start + i) / rig.sampleRate;
            const auto sinceNote = std::fmod (t, 0.25);
            x[i] = 0.3f * (float)(std::exp (-sinceNote * 12.0) * std::sin (juce::MathConstants<double>::twoPi * 196.0 * t));
        }
    }

    // A kick-like key on the sidechain, off the beat of the notes.
    for (int ch = 0; ch < rig.sidechainChannels; ++ch)
    {
        auto* x = rig.sidechainChannel (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = (double)(start + i) / rig.sampleRate;
            const auto sinceKick = std::fmod (t + 0.125, 0.5);
            x[i] = 0.5f * (float)(std::exp (-sinceKick * 20.0) * std::sin (juce::MathConstants<double>::twoPi * 60.0 * t));
        }
    }
}

int expectedLatency (double rate)
{
    return rate <= 50000.0 ? 2048 : (rate <= 100000.0 ? 4096 : 8192);
}
} // namespace

TEST (HostLifecycle, PreparingAgainMidSessionLeavesNoTraceOfTheOldSettings)
{
    HostRig rig (2, 0);
    busySession (*rig.processor);
    rig.processor->handleUpdateNowIfNeeded();

    struct Step
    {
        double rate;
        int preparedBlock;
        int hostBlock; // what the host then sends, larger than announced at times
        int mainChannels;
        int sidechainChannels;
        bool releaseFirst;
    };

    const Step steps[] = {{48000.0, 512, 512, 2, 0, false}, {96000.0, 128, 128, 2, 2, false}, {44100.0, 2048, 700, 1, 0, true}, {192000.0, 64, 4096, 1, 1, false}, {48000.0, 1024, 333, 2, 1, true}};

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.rate) + " Hz, prepared for " + juce::String (step.preparedBlock) + ", " + juce::String (step.mainChannels) + " + " + juce::String (step.sidechainChannels) + " channels");

        if (step.releaseFirst)
            rig.processor->releaseResources();

        ASSERT_TRUE (rig.setLayout (step.mainChannels, step.sidechainChannels));
        rig.prepare (step.rate, step.preparedBlock);
        EXPECT_EQ (rig.processor->getLatencySamples(), expectedLatency (step.rate));

        // The same session from a new instance prepared only this way: the old one must sound
        // exactly like it, with nothing left over from the rate, block size or layout it had.
        HostRig fresh (step.mainChannels, step.sidechainChannels);
        busySession (*fresh.processor);
        fresh.processor->handleUpdateNowIfNeeded();
        fresh.prepare (step.rate, step.preparedBlock);

        rig.clearFindings();
        auto largestDifference = 0.0f;

        for (int done = 0; done < (int)step.rate;)
        {
            const auto n = step.hostBlock;
            fillPlucks (rig, done, n);
            fillPlucks (fresh, done, n);
            rig.process (n);
            fresh.process (n);

            for (int ch = 0; ch < step.mainChannels; ++ch)
                for (int i = 0; i < n; ++i)
                    largestDifference = std::max (largestDifference, std::abs (rig.mainChannel (ch)[i] - fresh.mainChannel (ch)[i]));

            done += n;
        }

        EXPECT_EQ (rig.nonFiniteBlocks, 0);
        EXPECT_LT (rig.largestPeak, peakBound);
        EXPECT_GT (rig.largestPeak, 0.01f);
        EXPECT_EQ (rig.allocations, 0u);
        EXPECT_EQ (largestDifference, 0.0f);
    }
}

// Hosts restore a project's state on the message thread while their audio thread runs, and
// JUCE's client holds the processor's callback lock around every block. Every factory sound
// arrives that way in turn.
TEST (HostLifecycle, StatesLoadedWhileAudioRunsOnAnotherThread)
{
    // The saved state of every factory program, as a host would have stored it.
    std::vector<juce::MemoryBlock> states;
    {
        SylvaretProcessor source;

        for (int program = 0; program < source.getNumPrograms(); ++program)
        {
            source.setCurrentProgram (program);
            states.emplace_back();
            source.getStateInformation (states.back());
        }
    }

    ASSERT_EQ ((int)states.size(), 96);

    HostRig rig (2, 2);
    rig.prepare (48000.0, 512);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<int> badBlocks{0};
    std::atomic<std::size_t> allocations{0};

    std::thread audio ([&]
                       {
                           juce::Random random (3);
                           auto done = 0;

                           while (! stop.load())
                           {
                               const auto n = 64 + random.nextInt (960);
                               fillPlucks (rig, done, n);

                               {
                                   const juce::ScopedLock lock (rig.processor->getCallbackLock());

                                   if (! rig.processor->isSuspended())
                                       rig.process (n);
                               }

                               if (rig.nonFiniteBlocks > 0 || rig.largestPeak >= peakBound)
                                   ++badBlocks;

                               allocations += rig.allocations;
                               rig.clearFindings();
                               done += n;
                               ++blocks;
                           } });

    for (const auto& state : states)
    {
        rig.processor->setStateInformation (state.getData(), (int)state.getSize());

        // Let the message thread run (latency and quality updates), and the audio go on a while.
        const auto target = blocks.load() + 8;
        while (blocks.load() < target)
            pumpMessages (1);
    }

    stop = true;
    audio.join();

    EXPECT_EQ (badBlocks.load(), 0);
    EXPECT_EQ (allocations.load(), 0u);
    EXPECT_FALSE (rig.processor->isSuspended());
    EXPECT_EQ (rig.processor->getCurrentProgram(), 95);
}
