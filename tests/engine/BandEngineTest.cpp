/*
 * Prepares the band engine, runs blocks through it, and reads its public fields and output to
 * check the results. The first tests cover set-up: line lengths, buffer sizes, quality and reset.
 * The later ones cover processing: the beat clock, pass-through and the sidechain. Each test
 * builds its own PreparedEngine, so no state carries over between tests. Audio is processed in
 * place, so a test that compares output with input must copy or recompute the input.
 */
#include "engine/BandEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Member initialisers run before the constructor body, so the engine already exists when prepare
// is called. The params keep their defaults until a test edits them, and reach the engine only
// through process.
struct PreparedEngine
{
    std::unique_ptr<BandEngine> engine = std::make_unique<BandEngine>();
    EngineParams params;

    explicit PreparedEngine (double fs = 48000.0, int maxBlock = 512, int quality = 1)
    {
        engine->prepare (fs, maxBlock, quality);
    }
};
} // namespace

TEST (BandEngineFrame, SizesLinesFromTheSampleRate)
{
    PreparedEngine e (48000.0);
    EXPECT_EQ (e.engine->haasLength, 1012);
    // 144004 is 3 * 48000 + 4, and the pre-delay's 9604 is 0.2 * 48000 + 4.
    EXPECT_EQ (e.engine->delayLength, 144004);
    EXPECT_EQ (e.engine->preDelayLength, 9604);
    EXPECT_EQ (e.engine->blockInputMono.size(), 8704u);
}

TEST (BandEngineFrame, BlockBuffersGrowWithLargeHostBlocks)
{
    PreparedEngine e (48000.0, 16384);
    // 16896 is 16384 + 512, while the 512-sample host block above gives 8704 = 8192 + 512.
    EXPECT_EQ (e.engine->blockInputMono.size(), 16896u);
    EXPECT_EQ (e.engine->blockLayerMono.size(), 16896u);
}

TEST (BandEngineFrame, QualityIsClampedToTheThreeFactors)
{
    PreparedEngine e (48000.0, 512, 3);
    EXPECT_EQ (e.engine->quality, 2);
    // Asking for 3 ends at index 2 with factor 8; asking for -1 below ends at index 0 with factor
    // 2.
    EXPECT_EQ (e.engine->bands[0].oversampler->getOversamplingFactor(), 8u);

    e.engine->setQuality (-1);
    EXPECT_EQ (e.engine->quality, 0);
    for (const auto& band : e.engine->bands)
        ASSERT_EQ (band.oversampler->getOversamplingFactor(), 2u);
}

TEST (BandEngineFrame, ResetKeepsOversamplersAndFreesSlots)
{
    PreparedEngine e;
    const auto* before = e.engine->bands[5].oversampler.get();
    // Plants band numbers in two slots so that the -1 expected after reset can only come from
    // reset itself.
    e.engine->delaySlotBand[2] = 7;
    e.engine->reverbSlotBand[1] = 3;
    e.engine->reset();
    EXPECT_EQ (e.engine->bands[5].oversampler.get(), before);
    EXPECT_EQ (e.engine->delaySlotBand[2], -1);
    EXPECT_EQ (e.engine->reverbSlotBand[1], -1);
}

TEST (BandEngineFrame, ClockAdvancesByChunksAndRunsOnWhenStopped)
{
    PreparedEngine e;
    juce::AudioBuffer<float> buffer (2, 1300);
    buffer.clear();

    TransportInfo playing{true, 8.0, 96.0};
    // 1300 samples exceed the prepared 512. At 96 beats per minute they last about 0.0433 beats,
    // so the clock should end near 8.0433.
    e.engine->process (buffer.getArrayOfWritePointers(), 2, 1300, nullptr, 0, e.params, playing);
    EXPECT_NEAR (e.engine->beatClock, 8.0 + 1300.0 / 48000.0 * 96.0 / 60.0, 1e-12);

    // Stopped: the next block starts where the last one ended, at the tempo handed in now.
    const auto end = e.engine->beatClock;
    // A tempo of 0 counts as 120 beats per minute: 480 samples are 0.01 s, which adds 0.02 beats.
    // The position of 0.0 is ignored while stopped.
    TransportInfo stopped{false, 0.0, 0.0};
    e.engine->process (buffer.getArrayOfWritePointers(), 2, 480, nullptr, 0, e.params, stopped);
    EXPECT_NEAR (e.engine->beatClock, end + 480.0 / 48000.0 * 120.0 / 60.0, 1e-12);

    // An empty block still takes the host's position while playing.
    TransportInfo jump{true, 32.0, 140.0};
    e.engine->process (buffer.getArrayOfWritePointers(), 2, 0, nullptr, 0, e.params, jump);
    EXPECT_DOUBLE_EQ (e.engine->beatClock, 32.0);
}

TEST (BandEngineFrame, DefaultParametersPassAudioUnchanged)
{
    PreparedEngine e;
    juce::AudioBuffer<float> buffer (2, 1300);
    for (int i = 0; i < 1300; ++i)
    {
        buffer.setSample (0, i, std::sin (0.01f * (float)i));
        buffer.setSample (1, i, 0.5f * std::cos (0.013f * (float)i));
    }
    // A deep copy, needed because process overwrites the buffer.
    juce::AudioBuffer<float> original (buffer);

    e.engine->process (buffer.getArrayOfWritePointers(), 2, 1300, nullptr, 0, e.params, {});

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1300; ++i)
            ASSERT_FLOAT_EQ (buffer.getSample (ch, i), original.getSample (ch, i)) << ch << ":" << i;

    // The block's mono input lands in order across the chunks.
    EXPECT_FLOAT_EQ (e.engine->blockInputMono[1299], 0.5f * (original.getSample (0, 1299) + original.getSample (1, 1299)));
}

TEST (BandEngineFrame, OneChannelSidechainServesBothSides)
{
    // A detector placed Right reads the sidechain's right side; with a one-channel sidechain
    // that is the one channel there is, exactly as if it came twice.
    const auto tone = [] (int i)
    { return 0.25f * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float)i / 48000.0f); };

    auto render = [&] (bool oneChannel, float& peak)
    {
        // A fresh engine per render, so nothing left from the first run can affect the second.
        PreparedEngine e;
        auto& band = e.params.bands[0];
        band.on = true;
        band.freq = 1000.0f;
        band.q = 1.0f;
        band.sc = true;
        band.place = placeRight;
        band.dyn = -12.0f;
        band.thr = -40.0f;

        juce::AudioBuffer<float> audio (2, 4096), sidechain (2, 4096);
        // JUCE does not zero a new buffer, and the one-channel case never fills the second
        // channel.
        sidechain.clear();

        for (int i = 0; i < 4096; ++i)
        {
            audio.setSample (0, i, tone (i));
            audio.setSample (1, i, tone (i));

            // Bursts, so the band's gain has something to follow.
            for (int ch = 0; ch < (oneChannel ? 1 : 2); ++ch)
                sidechain.setSample (ch, i, (i / 1024) % 2 == 0 ? 2.0f * tone (i) : 0.0f);
        }

        // The null second pointer goes with a channel count of 1 in the call below.
        const float* sc[2]{sidechain.getReadPointer (0), oneChannel ? nullptr : sidechain.getReadPointer (1)};
        e.engine->process (audio.getArrayOfWritePointers(), 2, 4096, sc, oneChannel ? 1 : 2, e.params, {});
        peak = e.engine->sidechainPeak.load();
        return audio;
    };

    auto onePeak = 0.0f;
    auto twoPeak = 0.0f;
    const auto one = render (true, onePeak);
    const auto two = render (false, twoPeak);

    EXPECT_EQ (onePeak, twoPeak);
    // Equal peaks would also result from two silent readings. The sidechain tone reaches 0.5, so
    // this limit shows that it was really measured.
    EXPECT_GT (onePeak, 0.2f);

    auto changed = 0.0f;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
        {
            // Exact equality, with no rounding allowance: both renders must take the same
            // arithmetic path.
            ASSERT_EQ (one.getSample (ch, i), two.getSample (ch, i)) << ch << ":" << i;
            changed = std::max (changed, std::abs (two.getSample (ch, i) - tone (i)));
        }

    EXPECT_GT (changed, 0.01f) << "the sidechain must have moved the band";
}
