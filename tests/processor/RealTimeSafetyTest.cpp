#include "processor/SylvaretProcessor.h"
#include "tests/helpers/AllocationCounter.h"
#include "tests/helpers/TestHelpers.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

namespace
{
// Every band on, the kinds cycling so each stage of the engine runs, with the global
// stages switched on too: the heaviest load a user can set up.
void switchEverythingOn (SylvaretProcessor& p)
{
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

        ScopedAllocationCounter counter;
        for (int repeat = 0; repeat < 20; ++repeat)
            processor->processBlock (block, midi);

        EXPECT_EQ (counter.getCount(), 0u) << "block size " << blockSize;
    }
}
