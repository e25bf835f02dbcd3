/*
 * Drives the real processor the way a host does and checks what comes out: its description and
 * buses, the processed audio, the meters and display rings, the reported latency and the beat
 * clock. The order of calls matters: a bus layout is set before preparing, preparing comes before
 * processing, and a parameter change that needs a deferred update is followed by flushing that
 * update. Several checks read the processor's public members directly, so renaming those breaks
 * these tests.
 */
#include "processor/ParameterLayout.h"
#include "processor/SylvaretProcessor.h"
#include "tests/helpers/TestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace testing_helpers;

namespace
{
struct ProcessorFixture : ::testing::Test
{
    // Held by pointer so that a test can swap in a new processor halfway, as the play head test
    // does for each of its cases.
    std::unique_ptr<SylvaretProcessor> processor = std::make_unique<SylvaretProcessor>();
    juce::MidiBuffer midi;

    void prepare (double fs = 48000.0, int block = 512)
    {
        // The base class stores the rate and block size through this call; prepareToPlay only
        // passes them as arguments. Making both calls, in this order, mirrors a host and keeps
        // getSampleRate() in agreement with what was prepared.
        processor->setRateAndBufferSizeDetails (fs, block);
        processor->prepareToPlay (fs, block);
    }
};

// Uses the main set for both input and output, with the sidechain as second input. Tests that need
// a different output replace it afterwards.
juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet main, juce::AudioChannelSet sidechain)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (main);
    l.inputBuses.add (sidechain);
    l.outputBuses.add (main);
    return l;
}
} // namespace

TEST_F (ProcessorFixture, FaceToTheHost)
{
    EXPECT_EQ (processor->getName(), "SYLVARET");
    EXPECT_DOUBLE_EQ (processor->getTailLengthSeconds(), 5.0);
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ ((int)processor->getParameters().size(), numParameters);

    EXPECT_EQ (processor->getBusCount (true), 2);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    // With the sidechain off by default, a host that ignores it sees a plain stereo effect.
    EXPECT_FALSE (processor->getBus (true, 1)->isEnabledByDefault());
    EXPECT_EQ (processor->getMainBusNumInputChannels(), 2);
}

TEST_F (ProcessorFixture, BusLayoutRules)
{
    using S = juce::AudioChannelSet;
    struct Case
    {
        S in, out, sc;
        bool ok;
    };
    // The accepted rows have equal main input and output, mono or stereo, and a sidechain that is
    // off, mono or stereo; it need not match the main bus, as the mono main with stereo sidechain
    // shows. Mono to stereo and 5.1 on either bus are refused.
    const Case cases[] = {
        {S::stereo(), S::stereo(), S::disabled(), true},
        {S::mono(), S::mono(), S::disabled(), true},
        {S::stereo(), S::stereo(), S::mono(), true},
        {S::mono(), S::mono(), S::stereo(), true},
        {S::mono(), S::stereo(), S::disabled(), false},
        {S::create5point1(), S::create5point1(), S::disabled(), false},
        {S::stereo(), S::stereo(), S::create5point1(), false},
    };

    for (const auto& c : cases)
    {
        auto l = layout (c.in, c.sc);
        l.outputBuses.getReference (0) = c.out;
        EXPECT_EQ (processor->checkBusesLayoutSupported (l), c.ok) << c.in.getDescription() << " / " << c.sc.getDescription();
    }
}

TEST_F (ProcessorFixture, PreparesForAtLeast512Samples)
{
    // A host block of 64 is raised to 512. The latency is 0 because the resonance stage is off by
    // default.
    prepare (48000.0, 64);
    EXPECT_EQ (processor->maxBlockSize, 512);
    EXPECT_EQ (processor->monoBuffer.size(), 8192u);
    EXPECT_EQ (processor->getLatencySamples(), 0);
}

TEST_F (ProcessorFixture, EmptyBlockTouchesNothing)
{
    prepare();
    juce::AudioBuffer<float> buffer (2, 0);
    processor->processBlock (buffer, midi);
    EXPECT_EQ (processor->preFifo.totalWritten.load(), 0);
}

TEST_F (ProcessorFixture, StereoWithSidechainClearsExtraChannelsAndFeedsRings)
{
    // Two main and two sidechain inputs share one buffer of four channels, with the sidechain in
    // channels 2 and 3. The output has only two channels, so those extra ones must be silent
    // afterwards.
    ASSERT_TRUE (processor->setBusesLayout (layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    prepare();

    juce::AudioBuffer<float> buffer (4, 256);
    fillSine (buffer, 440.0, 48000.0, 0.5f);
    // Processing happens in place, so the input has to be copied before the call.
    juce::AudioBuffer<float> original (buffer);

    processor->processBlock (buffer, midi);

    for (int ch = 2; ch < 4; ++ch)
        EXPECT_EQ (buffer.getMagnitude (ch, 0, 256), 0.0f) << ch;

    // Bands are off by default, so the signal must pass through unchanged. ASSERT stops at the
    // first wrong sample instead of reporting up to 256 of them.
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ (buffer.getSample (0, i), original.getSample (0, i));

    // The rings count sample frames, not channels: 256 for a block of 256, even with stereo input.
    EXPECT_EQ (processor->preFifo.totalWritten.load(), 256);
    EXPECT_EQ (processor->postFifo.totalWritten.load(), 256);
    EXPECT_EQ (processor->layerFifo.totalWritten.load(), 256);
    EXPECT_EQ (processor->sidechainFifo.totalWritten.load(), 256);
    EXPECT_NEAR (processor->inputPeak.load(), original.getMagnitude (0, 256), 1e-6);
}

TEST_F (ProcessorFixture, MonoBusFeedsTheChannelItself)
{
    ASSERT_TRUE (processor->setBusesLayout (layout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::disabled())));
    prepare();

    juce::AudioBuffer<float> buffer (1, 128);
    fillSine (buffer, 1000.0, 48000.0, 0.25f);
    juce::AudioBuffer<float> original (buffer);
    processor->processBlock (buffer, midi);

    std::vector<float> post (128);
    // Exactly one block has been written, so the latest 128 samples are that whole block.
    // Comparing them with the input at full level would catch a mono mix that halves a single
    // channel.
    processor->postFifo.readLatest (post.data(), 128);
    for (int i = 0; i < 128; ++i)
        ASSERT_FLOAT_EQ (post[(size_t)i], original.getSample (0, i));

    EXPECT_NEAR (processor->outputPeak.load(), original.getMagnitude (0, 0, 128), 1e-6);
    EXPECT_EQ (processor->sidechainFifo.totalWritten.load(), 0);
}

TEST_F (ProcessorFixture, PeaksFallByATenthPerBlock)
{
    prepare();
    juce::AudioBuffer<float> loud (2, 512);
    fillSine (loud, 100.0, 48000.0, 0.8f);
    const auto peak = loud.getMagnitude (0, 512);
    processor->processBlock (loud, midi);

    // The silent block is only 37 samples long, yet the peak still falls by the full tenth: the
    // decay counts blocks, not time. Two blocks leave 0.9 x 0.9 = 0.81 of the peak.
    juce::AudioBuffer<float> silent (2, 37);
    silent.clear();
    processor->processBlock (silent, midi);
    EXPECT_NEAR (processor->inputPeak.load(), 0.9f * peak, 1e-6);
    processor->processBlock (silent, midi);
    EXPECT_NEAR (processor->inputPeak.load(), 0.81f * peak, 1e-6);
}

TEST_F (ProcessorFixture, ResonanceSwitchSetsTheLatency)
{
    prepare (44100.0, 512);
    setParameter (*processor, "resoOn", 1.0f);
    // The latency change is deferred through JUCE's asynchronous updater. No message loop runs
    // between these lines, so the pending update is delivered by hand before the latency is read.
    processor->handleUpdateNowIfNeeded();
    EXPECT_EQ (processor->getLatencySamples(), 2048);

    setParameter (*processor, "resoOn", 0.0f);
    processor->handleUpdateNowIfNeeded();
    EXPECT_EQ (processor->getLatencySamples(), 0);

    // The latency depends on the sample rate: 2048 samples at 44.1 kHz is about 46 ms and 4096 at
    // 96 kHz about 43 ms, so the delay in time stays similar.
    prepare (96000.0, 512);
    setParameter (*processor, "resoOn", 1.0f);
    processor->handleUpdateNowIfNeeded();
    EXPECT_EQ (processor->getLatencySamples(), 4096);
}

TEST_F (ProcessorFixture, QualityChangeRebuildsTheOversamplers)
{
    prepare();
    // Choice 0 is "2x", while the default is "4x", so a factor of 2 on a band shows that its
    // oversampler really was replaced.
    setParameter (*processor, "quality", 0.0f);
    processor->handleUpdateNowIfNeeded();
    EXPECT_EQ (processor->currentQuality, 0);
    EXPECT_EQ (processor->engine.bands[3].oversampler->getOversamplingFactor(), 2u);
    // Processing must not be left suspended once the rebuild is done, or the plugin would stay
    // silent.
    EXPECT_FALSE (processor->isSuspended());
}

namespace
{
// Reports the same position on each call, so the expected clock depends only on the values put
// into info.
struct FixedPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};
} // namespace

TEST_F (ProcessorFixture, NonFiniteHostTimeCountsAsNotSupplied)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    // Position and tempo are judged separately: a bad position starts the clock at 0 but keeps a
    // valid 90 bpm, and a bad tempo becomes 120 bpm but keeps a valid start at 8.
    struct Case
    {
        double ppq, bpm, expectedStart, expectedBpm;
    };

    // A block of 512 samples at 48 kHz is 0.0107 s of the host's tempo.
    const Case cases[] = {
        {nan, 90.0, 0.0, 90.0},
        {inf, 90.0, 0.0, 90.0},
        {-inf, 90.0, 0.0, 90.0},
        {8.0, inf, 8.0, 120.0},
        {8.0, nan, 8.0, 120.0},
        {nan, inf, 0.0, 120.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.ppq) + " quarter notes at " + juce::String (c.bpm) + " bpm");

        // A new processor per case, so that no clock position or tempo carries over from the
        // previous one.
        processor = std::make_unique<SylvaretProcessor>();
        prepare();

        FixedPlayHead head;
        head.info.setIsPlaying (true);
        head.info.setPpqPosition (c.ppq);
        head.info.setBpm (c.bpm);
        processor->setPlayHead (&head);

        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        processor->processBlock (buffer, midi);
        // The play head lives only for this pass of the loop, so the processor must let go of its
        // pointer before it is destroyed.
        processor->setPlayHead (nullptr);

        // After one block the clock has moved on by seconds x bpm / 60 quarter notes: 512 / 48000
        // x 90 / 60 = 0.016, or 0.02133 at 120 bpm, which takes a start of 8 to 8.02133.
        EXPECT_NEAR (processor->engine.beatClock, c.expectedStart + 512.0 / 48000.0 * c.expectedBpm / 60.0, 1.0e-9);
    }
}
