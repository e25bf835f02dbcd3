/*
 * Runs a whole processor through processBlock and expects no heap allocation while it does. The
 * first test works on one thread with the bands and global stages switched on, over block sizes
 * from 1 to 4096. The second starts a thread that plays the host's part, taking the callback lock
 * for each block, while the test's own thread changes "quality" and pumps messages so that the
 * rebuild can run. The two threads share the processor and four atomics, and the allocation and
 * finiteness results are read only after the audio thread is joined.
 */
#include "processor/SylvaretProcessor.h"
#include "tests/helpers/AllocationCounter.h"
#include "tests/helpers/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace testing_helpers;

namespace
{
// Every band on, the kinds cycling so each stage of the engine runs, with the global
// stages switched on too: the heaviest load a user can set up.
void switchEverythingOn (SylvaretProcessor& p)
{
    // The remainders have different lengths, so kind, type and slope do not move in step: b = 7
    // gives kind 0, type 7 and slope 1.
    for (int b = 0; b < numBands; ++b)
    {
        const auto id = [b] (const char* suffix)
        { return "b" + juce::String (b) + suffix; };
        setParameter (p, id ("on"), 1.0f);
        setParameter (p, id ("kind"), (float)(b % 7));
        setParameter (p, id ("type"), (float)(b % 8));
        setParameter (p, id ("slope"), (float)(b % 6));
        setParameter (p, id ("gain"), b % 2 == 0 ? 6.0f : -6.0f);
        setParameter (p, id ("harm"), 0.6f);
        setParameter (p, id ("dyn"), -6.0f);
        setParameter (p, id ("mot"), 0.5f);
        setParameter (p, id ("haas"), 8.0f);
        setParameter (p, id ("sc"), b % 3 == 0 ? 1.0f : 0.0f);
        setParameter (p, id ("track"), (float)(b % 3));
    }

    for (const auto* id : {"resoOn", "layerOn", "pfOn", "autoGain"})
        setParameter (p, id, 1.0f);

    setParameter (p, "mix", 0.7f);
    setParameter (p, "quality", 2.0f);
}
} // namespace

TEST (RealTimeSafety, ProcessBlockNeitherAllocatesNorFrees)
{
    auto processor = std::make_unique<SylvaretProcessor>();
    // Two stereo inputs and one stereo output make the buffer for processBlock four channels wide,
    // the larger of 4 in and 2 out.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor->setBusesLayout (layout));

    switchEverythingOn (*processor);
    processor->handleUpdateNowIfNeeded();
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);

    for (const auto& [id, step] : {std::pair{3, 7}, {10, 2}})
        processor->setStep (id, step, 0.25f);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (4, 4096);
    juce::Random random (7);

    // Block sizes a host may use, including ones longer than prepared.
    for (const auto blockSize : {1, 64, 512, 700, 4096, 333})
    {
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 4, blockSize);

        // Opened once the noise is written and the block, which only refers to the buffer's
        // memory, is built, so that set-up is not counted. The 20 passes work in place, each on
        // what the one before left.
        ScopedAllocationCounter counter;
        for (int repeat = 0; repeat < 20; ++repeat)
            processor->processBlock (block, midi);

        EXPECT_EQ (counter.getCount(), 0u) << "block size " << blockSize;
    }
}

// A host may change "quality" (even from its audio thread) while audio runs: the rebuild must
// happen on the message thread with processing suspended, and the audio thread must neither
// crash nor allocate while it waits.
TEST (RealTimeSafety, QualityChangesWhileAudioRuns)
{
    auto processor = std::make_unique<SylvaretProcessor>();
    for (int b = 0; b < 4; ++b)
    {
        setParameter (*processor, "b" + juce::String (b) + "on", 1.0f);
        setParameter (*processor, "b" + juce::String (b) + "kind", 1.0f);
        setParameter (*processor, "b" + juce::String (b) + "harm", 0.8f);
    }
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<std::size_t> audioAllocations{0};
    std::atomic<bool> nonFinite{false};

    // The lambda refers to the atomics above, so the thread must be joined before they go out of
    // scope. Up to join() the checks are EXPECTs: an ASSERT would return early, and destroying a
    // joinable std::thread ends the program.
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 512);
                           juce::MidiBuffer midi;
                           ScopedAllocationCounter counter;

                           while (! stop.load())
                           {
                               fillSine (buffer, 220.0, 48000.0, 0.5f, blocks.load() * 512);

                               // A host only calls processBlock when the processor is not suspended,
                               // and holds the callback lock while it does.
                               const juce::ScopedLock lock (processor->getCallbackLock());
                               // JUCE changes the suspended state under this same lock, so it
                               // cannot flip between the check and the end of the block.
                               if (! processor->isSuspended())
                                   processor->processBlock (buffer, midi);

                               for (int ch = 0; ch < 2; ++ch)
                                   for (int i = 0; i < 512; ++i)
                                       if (! std::isfinite (buffer.getSample (ch, i)))
                                           nonFinite = true;
                               // Suspended rounds count too, so a rising number shows that the
                               // thread is not stuck; that processing is on again is checked
                               // separately at the end.
                               ++blocks;
                           }

                           audioAllocations = counter.getCount(); });

    for (const auto quality : {2, 0, 1, 2, 0})
    {
        setParameter (*processor, "quality", (float)quality);
        pumpMessages (30);
        EXPECT_EQ (processor->currentQuality, quality);
        // Quality 0, 1 and 2 stand for factors of 2, 4 and 8.
        EXPECT_EQ (processor->engine.bands[0].oversampler->getOversamplingFactor(), (size_t)(2 << quality));
    }

    const auto before = blocks.load();
    pumpMessages (30);
    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), before);
    EXPECT_FALSE (processor->isSuspended());
    EXPECT_FALSE (nonFinite.load());
    EXPECT_EQ (audioAllocations.load(), 0u);
}
