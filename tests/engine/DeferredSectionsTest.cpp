/*
 * Checks lane_kernels::DeferredSections against a plain reference over 300 random scenarios.
 * makeScenario draws a signal, starting states and a list of sub-blocks; the test copies them
 * twice, runs one copy section by section with tick and feeds the other through add and run.
 * Samples and filter states must then agree bit for bit.
 */
#include "engine/BandState.h"
#include "engine/DeferredSections.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

// Sections held back across sub-blocks must leave every sample and state as running each
// sub-block's sections one after another does, whatever interrupts them: a section whose
// constants change part way through a chunk, something that reads the signal between two
// sections, sub-blocks of uneven length.

namespace
{
SvfCoefficients randomSection (juce::Random& random)
{
    // The angle stays between 0.001 and 1.501, short of pi/2, so the tangent is positive and
    // finite, at most about 14.3. Braces evaluate from left to right, which fixes the order of the
    // draws.
    const SvfSection section{std::tan (0.001f + 1.5f * random.nextFloat()), 0.05f + 2.0f * random.nextFloat(),
                             random.nextFloat() * 2.0f - 1.0f, random.nextFloat() * 4.0f - 2.0f, random.nextFloat()};
    return SvfCoefficients::of (section);
}

struct Signal
{
    std::vector<float> left, right;
    // Two floats of filter memory per section, carried from one sub-block to the next.
    std::vector<std::array<float, 2>> states[2]; // [channel][section]
};

// What happens in one sub-block: each section's constants, and after which section (if any)
// something reads the signal.
struct SubBlock
{
    int start = 0, length = 0;
    std::vector<SvfCoefficients> sections;
    // Index of the section after which the reader comes, or -1 for none.
    int readAfter = -1;
};

struct Scenario
{
    int count = 0;
    Signal start;
    std::vector<SubBlock> subBlocks;
};

Scenario makeScenario (juce::Random& random, int trial)
{
    Scenario s;
    s.count = 1 + random.nextInt (30);
    const auto total = 1 + random.nextInt (600);

    for (int i = 0; i < total; ++i)
    {
        // Noise, a tiny constant or full-scale DC. Signal kinds cycle by three and uneven lengths
        // by four, so all pairings occur within twelve trials: 3, 7 and 11 are uneven with each
        // kind in turn.
        const auto kind = trial % 3;
        const auto value = [&]
        { return kind == 0 ? 2.0f * random.nextFloat() - 1.0f : (kind == 1 ? 1.0e-30f : 1.0f); };
        s.start.left.push_back (value());
        s.start.right.push_back (value());
    }

    for (auto& channel : s.start.states)
        for (int k = 0; k < s.count; ++k)
            channel.push_back ({random.nextFloat() - 0.5f, random.nextFloat() - 0.5f});

    std::vector<SvfCoefficients> current;

    for (int k = 0; k < s.count; ++k)
        current.push_back (randomSection (random));

    // Mostly the engine's sub-blocks of 16 with a short last one; some trials uneven throughout.
    const auto uneven = trial % 4 == 3;

    for (int at = 0; at < total;)
    {
        SubBlock b;
        b.start = at;
        // Cut to what is left, so the lengths add up to the total: 100 samples in blocks of 16
        // give six full blocks and one of 4.
        b.length = std::min (uneven ? 1 + random.nextInt (40) : subBlockSize, total - at);

        // One sub-block in six replaces a single section's constants. The change stays in force
        // afterwards because current carries over.
        if (random.nextInt (6) == 0)
            current[(size_t)random.nextInt (s.count)] = randomSection (random);

        b.sections = current;
        b.readAfter = random.nextInt (8) == 0 ? random.nextInt (s.count) : -1;
        s.subBlocks.push_back (b);
        at += b.length;
    }

    return s;
}

std::vector<std::array<float*, 2>> statePointers (Signal& signal, int count)
{
    std::vector<std::array<float*, 2>> pointers;

    // The pointers lead into the signal's own state vectors, so the signal must outlive them and
    // its state vectors must not grow meanwhile.
    for (size_t k = 0; k < (size_t)count; ++k)
        pointers.push_back ({signal.states[0][k].data(), signal.states[1][k].data()});

    return pointers;
}
} // namespace

TEST (DeferredSections, HeldAcrossSubBlocksGiveWhatEachSubBlockGivesInTurn)
{
    juce::Random random (7);

    for (int trial = 0; trial < 300; ++trial)
    {
        const auto scenario = makeScenario (random, trial);
        auto expected = scenario.start;
        auto held = scenario.start;

        // The reference order: within a sub-block, a section passes over all the samples before
        // the next section starts.
        for (const auto& b : scenario.subBlocks)
            for (size_t k = 0; k < (size_t)scenario.count; ++k)
                for (int i = b.start; i < b.start + b.length; ++i)
                {
                    expected.left[(size_t)i] = b.sections[k].tick (expected.states[0][k][0], expected.states[0][k][1], expected.left[(size_t)i]);
                    expected.right[(size_t)i] = b.sections[k].tick (expected.states[1][k][0], expected.states[1][k][1], expected.right[(size_t)i]);
                }

        // One object serves the whole scenario, so sections can wait across sub-block boundaries.
        auto waiting = std::make_unique<lane_kernels::DeferredSections>();
        const auto pointers = statePointers (held, scenario.count);

        for (const auto& b : scenario.subBlocks)
            for (int k = 0; k < scenario.count; ++k)
            {
                waiting->add (b.sections[(size_t)k], pointers[(size_t)k], held.left.data() + b.start, held.right.data() + b.start, b.length);

                // Stands in for the reader: what was added so far must be finished, while the
                // later sections of this sub-block are added afterwards.
                if (k == b.readAfter)
                    waiting->run();
            }

        // Finishes whatever still waits; before this the held samples and states may be out of
        // date.
        waiting->run();

        for (size_t i = 0; i < expected.left.size(); ++i)
        {
            ASSERT_TRUE (sameBits (expected.left[i], held.left[i])) << "trial " << trial << " sample " << i;
            ASSERT_TRUE (sameBits (expected.right[i], held.right[i])) << "trial " << trial << " sample " << i;
        }

        // States are compared too, since an error there might not show until further samples were
        // filtered.
        for (size_t c = 0; c < 2; ++c)
            for (size_t k = 0; k < (size_t)scenario.count; ++k)
                for (size_t j = 0; j < 2; ++j)
                    ASSERT_TRUE (sameBits (expected.states[c][k][j], held.states[c][k][j])) << "trial " << trial << " section " << k;
    }
}
