#include "engine/PlacedLanes.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

// Sections run together (in one register, or as a wavefront across sections and bands) must give
// every sample and every state exactly what running them one after another, a sample at a time,
// gives: the band chain's sound rests on it.

namespace
{
bool sameBits (float a, float b)
{
    std::uint32_t x, y;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    return x == y;
}

struct Rendering
{
    std::vector<float> left, right;
    std::vector<std::array<float, 2>> states[2]; // [channel][section]
};

class SectionsTogether : public ::testing::TestWithParam<int>
{
};

TEST_P (SectionsTogether, GiveWhatTheyGiveOneAfterAnother)
{
    const auto count = GetParam();
    juce::Random random (count);

    for (int trial = 0; trial < 64; ++trial)
    {
        const auto length = 1 + trial % subBlockSize;
        std::vector<SvfCoefficients> sections;

        for (int s = 0; s < count; ++s)
        {
            const SvfSection section{std::tan (0.001f + 1.5f * random.nextFloat()), 0.05f + 2.0f * random.nextFloat(),
                                     random.nextFloat() * 2.0f - 1.0f, random.nextFloat() * 4.0f - 2.0f, random.nextFloat()};
            sections.push_back (SvfCoefficients::of (section));
        }

        Rendering expected;
        expected.left.resize ((size_t)length);
        expected.right.resize ((size_t)length);

        for (int i = 0; i < length; ++i)
        {
            // Silence, tiny values and full scale as well as noise.
            const auto kind = (trial / 16) % 4;
            const auto value = [&]
            { return kind == 0 ? 2.0f * random.nextFloat() - 1.0f : (kind == 1 ? 0.0f : (kind == 2 ? 1.0e-30f : 1.0f)); };
            expected.left[(size_t)i] = value();
            expected.right[(size_t)i] = value();
        }

        for (auto& channel : expected.states)
            for (int s = 0; s < count; ++s)
                channel.push_back ({random.nextFloat() - 0.5f, random.nextFloat() - 0.5f});

        auto together = expected;
        auto deferred = expected;

        for (int s = 0; s < count; ++s)
        {
            const auto& c = sections[(size_t)s];

            for (int i = 0; i < length; ++i)
            {
                expected.left[(size_t)i] = c.tick (expected.states[0][(size_t)s][0], expected.states[0][(size_t)s][1], expected.left[(size_t)i]);
                expected.right[(size_t)i] = c.tick (expected.states[1][(size_t)s][0], expected.states[1][(size_t)s][1], expected.right[(size_t)i]);
            }
        }

        const auto statePointers = [count] (Rendering& run)
        {
            std::vector<std::array<float*, 2>> pointers;

            for (int s = 0; s < count; ++s)
                pointers.push_back ({run.states[0][(size_t)s].data(), run.states[1][(size_t)s].data()});

            return pointers;
        };

        {
            const PlacedLanes lanes (placeStereo, true, together.left.data(), together.right.data(), length);
            const auto pointers = statePointers (together);
            lane_kernels::runSections (sections.data(), count, lanes, pointers.data());
        }

        {
            lane_kernels::DeferredSections waiting;
            const auto pointers = statePointers (deferred);

            for (int s = 0; s < count; ++s)
            {
                if (!waiting.canTake (1))
                    waiting.run();

                waiting.add (sections[(size_t)s], pointers[(size_t)s], deferred.left.data(), deferred.right.data(), length);
            }

            waiting.run();
        }

        for (const auto* run : {&together, &deferred})
        {
            for (int i = 0; i < length; ++i)
            {
                ASSERT_TRUE (sameBits (expected.left[(size_t)i], run->left[(size_t)i])) << "trial " << trial << " sample " << i;
                ASSERT_TRUE (sameBits (expected.right[(size_t)i], run->right[(size_t)i])) << "trial " << trial << " sample " << i;
            }

            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < count; ++s)
                    for (int k = 0; k < 2; ++k)
                        ASSERT_TRUE (sameBits (expected.states[c][(size_t)s][(size_t)k], run->states[c][(size_t)s][(size_t)k]))
                            << "trial " << trial << " section " << s;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (OneToTwelveSections, SectionsTogether, ::testing::Range (1, 13));
} // namespace
