#include "engine/BandState.h"
#include "engine/DeferredSections.h"
#include "engine/PlacedLanes.h"
#include "engine/OversamplerLanes.h"
#include "engine/SectionWavefront.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <vector>

// Sections run together (in one register, or as a wavefront across sections and bands) must give
// every sample and every state exactly what running them one after another, a sample at a time,
// gives: the band chain's sound rests on it. The engine picks AVX2 where the processor has it, so
// the SSE2 wavefront runs here only when it is asked for.

namespace
{
struct Rendering
{
    std::vector<float> left, right;
    std::vector<std::array<float, 2>> states[2]; // [channel][section]

    std::vector<std::array<float*, 2>> statePointers()
    {
        std::vector<std::array<float*, 2>> pointers;

        for (size_t s = 0; s < states[0].size(); ++s)
            pointers.push_back ({states[0][s].data(), states[1][s].data()});

        return pointers;
    }
};

struct Trial
{
    std::vector<SvfCoefficients> sections;
    Rendering start, expected;
    int length = 0;
};

// Random sections, states and a signal of silence, tiny values, full scale or noise, with what
// running the sections one after another gives.
Trial makeTrial (juce::Random& random, int count, int trial)
{
    Trial t;
    t.length = 1 + trial % subBlockSize;

    for (int s = 0; s < count; ++s)
    {
        const SvfSection section{std::tan (0.001f + 1.5f * random.nextFloat()), 0.05f + 2.0f * random.nextFloat(),
                                 random.nextFloat() * 2.0f - 1.0f, random.nextFloat() * 4.0f - 2.0f, random.nextFloat()};
        t.sections.push_back (SvfCoefficients::of (section));
    }

    for (int i = 0; i < t.length; ++i)
    {
        const auto kind = (trial / 16) % 4;
        const auto value = [&]
        { return kind == 0 ? 2.0f * random.nextFloat() - 1.0f : (kind == 1 ? 0.0f : (kind == 2 ? 1.0e-30f : 1.0f)); };
        t.start.left.push_back (value());
        t.start.right.push_back (value());
    }

    for (auto& channel : t.start.states)
        for (int s = 0; s < count; ++s)
            channel.push_back ({random.nextFloat() - 0.5f, random.nextFloat() - 0.5f});

    t.expected = t.start;
    auto& e = t.expected;

    for (size_t s = 0; s < (size_t)count; ++s)
    {
        const auto& c = t.sections[s];

        for (size_t i = 0; i < (size_t)t.length; ++i)
        {
            e.left[i] = c.tick (e.states[0][s][0], e.states[0][s][1], e.left[i]);
            e.right[i] = c.tick (e.states[1][s][0], e.states[1][s][1], e.right[i]);
        }
    }

    return t;
}

void expectSameBits (const Trial& t, const Rendering& run, int trial)
{
    for (size_t i = 0; i < (size_t)t.length; ++i)
    {
        ASSERT_TRUE (sameBits (t.expected.left[i], run.left[i])) << "trial " << trial << " sample " << i;
        ASSERT_TRUE (sameBits (t.expected.right[i], run.right[i])) << "trial " << trial << " sample " << i;
    }

    for (size_t c = 0; c < 2; ++c)
        for (size_t s = 0; s < t.sections.size(); ++s)
            for (size_t k = 0; k < 2; ++k)
                ASSERT_TRUE (sameBits (t.expected.states[c][s][k], run.states[c][s][k])) << "trial " << trial << " section " << s;
}

class SectionLanesTogether : public ::testing::TestWithParam<int>
{
};

TEST_P (SectionLanesTogether, GiveWhatTheyGiveOneAfterAnother)
{
    const auto count = GetParam();
    juce::Random random (count);

    for (int trial = 0; trial < 64; ++trial)
    {
        const auto t = makeTrial (random, count, trial);
        auto together = t.start;
        auto deferred = t.start;

        {
            const PlacedLanes lanes (placeStereo, true, together.left.data(), together.right.data(), t.length);
            const auto pointers = together.statePointers();
            lane_kernels::runSections (t.sections.data(), count, lanes, pointers.data());
        }

        {
            lane_kernels::DeferredSections waiting;
            const auto pointers = deferred.statePointers();

            for (int s = 0; s < count; ++s)
            {
                if (!waiting.canTake (1))
                    waiting.run();

                waiting.add (t.sections[(size_t)s], pointers[(size_t)s], deferred.left.data(), deferred.right.data(), t.length);
            }

            waiting.run();
        }

        expectSameBits (t, together, trial);
        expectSameBits (t, deferred, trial);
    }
}

INSTANTIATE_TEST_SUITE_P (OneToTwentySections, SectionLanesTogether, ::testing::Range (1, 21));

// Every instruction set, with counts that fill registers exactly, leave lanes over, and run
// longer chains as several wavefronts.
class SectionLanesInstructionSet
    : public ::testing::TestWithParam<std::tuple<SectionWavefront::InstructionSet, int>>
{
};

TEST_P (SectionLanesInstructionSet, GivesWhatTheSectionsGiveOneAfterAnother)
{
    const auto [set, count] = GetParam();

    if (set == SectionWavefront::InstructionSet::avx2 && !OversamplerLanes::hasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";

    juce::Random random (100 + count);

    for (int trial = 0; trial < 64; ++trial)
    {
        const auto t = makeTrial (random, count, trial);
        auto run = t.start;
        const auto pointers = run.statePointers();
        SectionWavefront::run (t.sections.data(), count, run.left.data(), run.right.data(), t.length, pointers.data(), set);
        expectSameBits (t, run, trial);
    }
}

INSTANTIATE_TEST_SUITE_P (
    SseAndAvx, SectionLanesInstructionSet,
    ::testing::Combine (::testing::Values (SectionWavefront::InstructionSet::sse2, SectionWavefront::InstructionSet::avx2),
                        ::testing::Values (1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 24, 33)));
} // namespace
