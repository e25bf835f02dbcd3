/*
 * Runs OversamplerLanes and juce::dsp::Oversampling over the same random sequence of chunks and
 * requires the same bits from both. For each chunk a random set of bands is chosen, filled with a
 * signal, then taken up, through a curve and down again, once per band by JUCE and once in groups
 * by the lanes. Filter memory lives in each JUCE object on one side and in one
 * OversamplerLaneState per band on the other, so both must be kept or reset together.
 */
#include "engine/OversamplerLanes.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// The lanes must give every channel exactly what its own juce::dsp::Oversampling gives: 24 bands
// of two channels, built as the engine builds them, run side by side with the lanes over chunks
// of every length, signals from silence to full scale, and bands that come and go.

namespace
{
constexpr int numBands = 24;
constexpr int maxChunk = 512;

bool sameBits (float a, float b)
{
    // Stricter than ==, which takes 0 and -0 as equal. memcpy reads the bits without breaking the
    // aliasing rules.
    std::uint32_t x, y;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    return x == y;
}

std::unique_ptr<juce::dsp::Oversampling<float>> makeReference (int quality)
{
    // JUCE takes the number of doubling stages, so quality 0, 1 and 2 give 2x, 4x and 8x. The last
    // two arguments ask for the steeper filters and no added delay to round the latency.
    auto o = std::make_unique<juce::dsp::Oversampling<float>> (2, (size_t)(quality + 1),
                                                               juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    o->initProcessing ((size_t)maxChunk);
    return o;
}

// The kinds of input the band split hands over, chosen per band and chunk.
float signalSample (int kind, juce::Random& random, int i)
{
    switch (kind)
    {
        case 0:
            return 2.0f * random.nextFloat() - 1.0f; // full-scale noise
        case 1:
            return 0.0f;
        case 2:
            return 1.0e-9f;
        case 3:
            return 0.25f; // DC
        case 4:
            return i % 2 == 0 ? 1.0f : -1.0f; // full scale at Nyquist
        case 5:
            return 1.0e-6f * (2.0f * random.nextFloat() - 1.0f); // tails that reach the snap
        default:
            return 0.3f * std::sin (0.05f * (float)i) + 0.01f * (2.0f * random.nextFloat() - 1.0f);
    }
}

// What happens between up and down in the engine: a curve that changes every value.
float shape (float x)
{
    // Full scale goes from 1 to 0.7. Both sides must use this same function, or the comparison
    // would fail for reasons outside the oversamplers.
    return x - 0.3f * x * x * x;
}

struct Case
{
    int quality;
    OversamplerLanes::InstructionSet set;
};

class OversamplerLanesMatchJuce : public ::testing::TestWithParam<Case>
{
};

TEST_P (OversamplerLanesMatchJuce, EveryChannelToTheBit)
{
    const auto quality = GetParam().quality;
    const auto set = GetParam().set;

    // Checked before prepare, so that AVX2 code is not asked for on a processor that lacks it.
    if (set == OversamplerLanes::InstructionSet::avx2 && !OversamplerLanes::hasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";

    OversamplerLanes lanes;
    lanes.prepare (quality + 1, maxChunk, set);
    ASSERT_EQ (lanes.getFactor(), 1 << (quality + 1));

    std::vector<std::unique_ptr<juce::dsp::Oversampling<float>>> references;
    // One state serves both channels of a band; the channel number passed along with it tells them
    // apart.
    std::vector<OversamplerLaneState> states ((size_t)numBands);

    for (int b = 0; b < numBands; ++b)
        references.push_back (makeReference (quality));

    // A fixed seed repeats the same chunks on every run, and both instruction sets of a quality
    // see the same sequence.
    juce::Random random (1234 + quality);
    juce::AudioBuffer<float> expected (2 * numBands, maxChunk), actual (2 * numBands, maxChunk);
    auto mismatches = 0;

    // Stops after the first chunk with a mismatch: filter memory would carry the error on, and
    // later reports would only repeat it.
    for (int chunk = 0; chunk < 1500 && mismatches == 0; ++chunk)
    {
        // Every third chunk is full; the others have 1 to 512 samples, so odd lengths and single
        // samples occur.
        const auto n = chunk % 3 == 0 ? maxChunk : 1 + random.nextInt (maxChunk);

        // Roughly two bands in three generate in a chunk; a band that stops now and then is
        // switched off, which resets its oversampler and its states.
        std::vector<int> active;

        for (int b = 0; b < numBands; ++b)
        {
            // Of 12 rolls, 0 to 7 make the band active and 8 resets it. On 9 to 11 it just sits
            // out the chunk, and both sides must keep its filter memory until it returns.
            const auto roll = random.nextInt (12);

            if (roll < 8)
                active.push_back (b);
            else if (roll == 8)
            {
                references[(size_t)b]->reset();
                states[(size_t)b] = {};
            }
        }

        for (const auto b : active)
        {
            const auto kind = random.nextInt (7);

            for (int c = 0; c < 2; ++c)
            {
                for (int i = 0; i < n; ++i)
                {
                    // For full-scale noise the right channel gets the sine with noise instead, so
                    // the two channels carry clearly different signals and a mix-up shows.
                    const auto x = signalSample (c == 1 && kind == 0 ? 6 : kind, random, i);
                    expected.setSample (2 * b + c, i, x);
                    actual.setSample (2 * b + c, i, x);
                }
            }
        }

        for (const auto b : active)
        {
            auto block = juce::dsp::AudioBlock<float> (expected).getSubsetChannelBlock ((size_t)(2 * b), 2).getSubBlock (0, (size_t)n);
            // up refers to the oversampler's own buffer, so shaping it in place is what
            // processSamplesDown then reads.
            auto up = references[(size_t)b]->processSamplesUp (block);

            for (size_t c = 0; c < 2; ++c)
                for (size_t j = 0; j < up.getNumSamples(); ++j)
                    up.getChannelPointer (c)[j] = shape (up.getChannelPointer (c)[j]);

            references[(size_t)b]->processSamplesDown (block);
        }

        // A band takes two lanes, so a call handles half as many bands as there are lanes.
        const auto bandsPerCall = lanes.getWidth() / 2;

        for (size_t first = 0; first < active.size(); first += (size_t)bandsPerCall)
        {
            // The last group may be smaller: with 8 lanes, 17 active bands make four calls of four
            // bands and one of a single band, which fills 2 lanes.
            const auto count = (int)std::min ((size_t)bandsPerCall, active.size() - first);
            float* rows[16];
            OversamplerLaneState* laneStates[16];
            int channels[16];

            for (int k = 0; k < count; ++k)
            {
                for (int c = 0; c < 2; ++c)
                {
                    const auto b = active[first + (size_t)k];
                    // Lanes are packed by position in active, not by band number: with bands 0, 2
                    // and 5 active, band 5 uses lanes 4 and 5. Its lanes can change from chunk to
                    // chunk, so the state has to travel with the band.
                    rows[2 * k + c] = actual.getWritePointer (2 * b + c);
                    laneStates[2 * k + c] = &states[(size_t)b];
                    channels[2 * k + c] = c;
                }
            }

            lanes.processUp (rows, laneStates, channels, 2 * count, n);

            // One lanes object serves all groups, so each group is shaped and taken down before
            // the next one goes up.
            for (int l = 0; l < 2 * count; ++l)
                for (int j = 0; j < n * lanes.getFactor(); ++j)
                    lanes.getUpsampled (l)[j] = shape (lanes.getUpsampled (l)[j]);

            lanes.processDown (rows, laneStates, channels, 2 * count, n);
        }

        for (const auto b : active)
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    if (!sameBits (expected.getSample (2 * b + c, i), actual.getSample (2 * b + c, i)) && mismatches++ < 5)
                        ADD_FAILURE() << "chunk " << chunk << ", band " << b << ", channel " << c << ", sample " << i
                                      << ": JUCE " << expected.getSample (2 * b + c, i) << ", lanes " << actual.getSample (2 * b + c, i);
    }

    EXPECT_EQ (mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P (QualitiesAndInstructionSets, OversamplerLanesMatchJuce,
                          ::testing::Values (Case{0, OversamplerLanes::InstructionSet::sse2}, Case{1, OversamplerLanes::InstructionSet::sse2},
                                             Case{2, OversamplerLanes::InstructionSet::sse2}, Case{0, OversamplerLanes::InstructionSet::avx2},
                                             Case{1, OversamplerLanes::InstructionSet::avx2}, Case{2, OversamplerLanes::InstructionSet::avx2}),
                          [] (const ::testing::TestParamInfo<Case>& c)
                          {
                              // Quality 1 with AVX2 is named 4x_avx2. GoogleTest needs unique
                              // names of letters, digits and underscores.
                              return std::to_string (1 << (c.param.quality + 1)) + "x_" + (c.param.set == OversamplerLanes::InstructionSet::avx2 ? "avx2" : "sse2");
                          });
} // namespace
