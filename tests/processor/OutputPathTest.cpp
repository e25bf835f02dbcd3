#include "processor/SylvaretProcessor.h"
#include "tests/helpers/TestHelpers.h"

#include <gtest/gtest.h>

// The whole audio path through the real processor, from its own parameter defaults: the
// plug-in as it loads changes nothing, and with the resonance suppressor on, mix 0 gives the
// input exactly as late as the latency the processor reports.

using namespace testing_helpers;

namespace
{
struct OutputPath : ::testing::Test
{
    std::unique_ptr<SylvaretProcessor> processor = std::make_unique<SylvaretProcessor>();
    juce::MidiBuffer midi;

    void prepare (double fs)
    {
        processor->setRateAndBufferSizeDetails (fs, 512);
        processor->prepareToPlay (fs, 512);
    }

    // Runs the signal through in host blocks of blockSize; returns the output.
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, int blockSize)
    {
        juce::AudioBuffer<float> output (input);

        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            const auto n = std::min (blockSize, input.getNumSamples() - start);
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
            processor->processBlock (block, midi);
        }

        return output;
    }
};

juce::AudioBuffer<float> noiseBuffer (int numSamples, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (2, numSamples);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, 0.8f * random.nextFloat() - 0.4f);

    return buffer;
}
} // namespace

TEST_F (OutputPath, DefaultsPassAudioBitIdentical)
{
    prepare (48000.0);
    const auto input = noiseBuffer (5000, 21);
    const auto output = run (input, 441);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << ch << ":" << i;
}

TEST_F (OutputPath, MixZeroWithTheSuppressorIsTheInputDelayedByTheLatency)
{
    for (const auto fs : {44100.0, 96000.0})
    {
        prepare (fs);
        setParameter (*processor, "resoOn", 1.0f);
        setParameter (*processor, "mix", 0.0f);
        processor->handleUpdateNowIfNeeded();

        const auto latency = processor->getLatencySamples();
        ASSERT_GT (latency, 0);

        const auto input = noiseBuffer (3 * latency, 22);
        const auto output = run (input, 500);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), i < latency ? 0.0f : input.getSample (ch, i - latency)) << fs << " " << ch << ":" << i;

        setParameter (*processor, "resoOn", 0.0f);
        setParameter (*processor, "mix", 1.0f);
    }
}
