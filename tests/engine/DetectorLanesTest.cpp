/*
 * Runs a scalar one-band detector loop and the multi-lane DetectorLanes side by side on the same
 * random bands and input, then compares their states after each sub-block. The reference keeps its
 * filter and envelope states in one array, while the lanes write through pointers into a second,
 * so neither can influence the other. Both carry their states from block to block, so a single
 * wrong bit would stay visible or grow. The parameter list varies the instruction set, lane count,
 * sidechain use, and whether lanes are rebuilt for each block or added once.
 */
#include "engine/DetectorLanes.h"
#include "engine/OversamplerLanes.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// Every lane must end each sub-block with the states a single band's own loop gives, to the bit,
// whichever register holds it and whichever instruction set runs it: the engine picks AVX2 where
// the processor has it, so the SSE2 kernels run here only through this test.

namespace
{
struct DetectorState
{
    float filter[2]{};
    float envelope = 0.0f, fast = 0.0f, slow = 0.0f;
};

// Filled by position in the test's push_back, so the member order matters. Only the filter changes
// after setup.
struct BandSetup
{
    bool sidechain;
    float weightLeft, weightRight;
    SvfCoefficients filter;
    float attack, release;
};

// The one-band loop, in the engine's order of operations.
void runOneBand (const BandSetup& band, DetectorState& s, const float* left, const float* right, const float* scLeft,
                 const float* scRight, int length, DetectorLanes::EnvelopeTimes t)
{
    const auto* l = band.sidechain ? scLeft : left;
    const auto* r = band.sidechain ? scRight : right;
    const auto& c = band.filter;

    for (int i = 0; i < length; ++i)
    {
        // The results are compared to the bit, so regrouping these sums or products would change
        // the rounding and fail the test even where the algebra is equal.
        const auto x = l[i] * band.weightLeft + r[i] * band.weightRight;
        const auto v3 = x - s.filter[1];
        const auto bp = c.a1 * s.filter[0] + c.a2 * v3;
        const auto lp = s.filter[1] + c.a2 * s.filter[0] + c.a3 * v3;
        s.filter[0] = 2.0f * bp - s.filter[0];
        s.filter[1] = 2.0f * lp - s.filter[1];
        const auto e = std::abs (c.m0 * x + c.m1 * bp + c.m2 * lp);
        // The coefficient is the share of the old distance to e that remains, so a smaller one
        // moves faster. From 0 towards e = 1, a coefficient of 0.3 lands on 1 + (0 - 1) * 0.3 =
        // 0.7, and 0.9 only on 0.1.
        s.envelope = e + (s.envelope - e) * (s.envelope < e ? band.attack : band.release);
        s.fast = e + (s.fast - e) * (s.fast < e ? t.fastRise : t.fastFall);
        s.slow = e + (s.slow - e) * (s.slow < e ? t.slowRise : t.slowFall);
    }
}

// Compares bit patterns because == would accept 0.0f against -0.0f and would reject two identical
// NaNs.
bool sameBits (float a, float b)
{
    std::uint32_t x, y;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    return x == y;
}

struct LanesCase
{
    DetectorLanes::InstructionSet set;
    int numLanes;
    bool withSidechain;
    bool kept; // lanes added once and kept across runs, their sections changed in place
};

class DetectorLanesMatch : public ::testing::TestWithParam<LanesCase>
{
};

TEST_P (DetectorLanesMatch, EveryLaneAsItsOwnLoop)
{
    const auto c = GetParam();

    if (c.set == DetectorLanes::InstructionSet::avx2 && !OversamplerLanes::hasAvx2())
        GTEST_SKIP() << "no AVX2 here";

    // The instruction set and the kept flag stay out of the seed, so those variants of one lane
    // count and sidechain setting get identical bands and input.
    juce::Random random (c.numLanes * 7 + (c.withSidechain ? 1 : 0));
    const DetectorLanes::EnvelopeTimes times{0.3f, 0.99f, 0.9f, 0.999f};
    std::vector<BandSetup> bands;

    for (int b = 0; b < c.numLanes; ++b)
    {
        // The angle stays below 1.51, short of pi/2, so the tangent is positive and finite.
        const auto g = std::tan (0.01f + 1.5f * random.nextFloat());
        const auto k = 0.1f + 2.0f * random.nextFloat();
        const SvfSection section{g, k, random.nextFloat(), random.nextFloat() - 0.5f, random.nextFloat()};
        // Placements as weights: left, right, mid, side.
        const float weights[4][2]{{1.0f, 0.0f}, {0.0f, 1.0f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
        const auto place = random.nextInt (4);
        bands.push_back ({c.withSidechain && random.nextBool(), weights[place][0], weights[place][1],
                          SvfCoefficients::of (section), 0.5f * random.nextFloat(), 0.9f + 0.1f * random.nextFloat()});
    }

    // Sized once and never resized: kept lanes hold pointers into actual for the whole test.
    std::vector<DetectorState> expected ((size_t)c.numLanes), actual ((size_t)c.numLanes);
    DetectorLanes lanes (c.set);
    float input[4][subBlockSize];

    for (int block = 0; block < 200; ++block)
    {
        // Sub-blocks of every length, and stretches of silence, steps and noise.
        const auto length = 1 + block % subBlockSize;
        // Each kind lasts 17 blocks: noise in blocks 0 to 16, silence in 17 to 33, a constant 0.25
        // in 34 to 50, then noise again.
        const auto kind = (block / 17) % 3;

        for (auto& row : input)
            for (auto& x : row)
                x = kind == 0 ? 2.0f * random.nextFloat() - 1.0f : (kind == 1 ? 0.0f : 0.25f);

        // Now and then a band moves to another section; a kept lane must hear it from that run on.
        if (block % 7 == 3)
        {
            // Changed before either side runs this block, and without resetting the filter state,
            // so both continue from old state with new coefficients.
            auto& band = bands[(size_t)random.nextInt (c.numLanes)];
            band.filter = SvfCoefficients::of ({std::tan (0.01f + 1.5f * random.nextFloat()), 0.1f + 2.0f * random.nextFloat(),
                                                random.nextFloat(), random.nextFloat() - 0.5f, random.nextFloat()});
        }

        const auto addsLanes = !c.kept || block == 0;

        if (addsLanes)
            lanes.clear();

        for (int b = 0; b < c.numLanes; ++b)
        {
            const auto& band = bands[(size_t)b];
            runOneBand (band, expected[(size_t)b], input[0], input[1], input[2], input[3], length, times);

            if (!addsLanes)
            {
                lanes.setFilter (b, band.filter);
                continue;
            }

            auto& s = actual[(size_t)b];
            DetectorLanes::Lane lane;
            lane.sidechain = band.sidechain;
            lane.weightLeft = band.weightLeft;
            lane.weightRight = band.weightRight;
            lane.filter = band.filter;
            lane.attack = band.attack;
            lane.release = band.release;
            lane.filterState = s.filter;
            lane.envelope = &s.envelope;
            lane.fast = &s.fast;
            lane.slow = &s.slow;
            // The returned index must equal b, since setFilter later addresses the kept lane by
            // it.
            ASSERT_EQ (lanes.add (lane), b);
        }

        // With null sidechain pointers no band has its sidechain flag set, because the setup
        // requires withSidechain first.
        lanes.run (input[0], input[1], c.withSidechain ? input[2] : nullptr, c.withSidechain ? input[3] : nullptr, length, times);

        for (int b = 0; b < c.numLanes; ++b)
        {
            const auto& e = expected[(size_t)b];
            const auto& a = actual[(size_t)b];
            ASSERT_TRUE (sameBits (e.filter[0], a.filter[0]) && sameBits (e.filter[1], a.filter[1])) << "lane " << b << " block " << block;
            ASSERT_TRUE (sameBits (e.envelope, a.envelope) && sameBits (e.fast, a.fast) && sameBits (e.slow, a.slow))
                << "lane " << b << " block " << block;
        }
    }
}

std::vector<LanesCase> lanesCases()
{
    std::vector<LanesCase> cases;

    // Four floats fit an SSE2 register and eight an AVX2 one, so 4 and 24 can fill registers
    // exactly, while 5, 9 and 17 leave a remainder.
    for (const auto set : {DetectorLanes::InstructionSet::sse2, DetectorLanes::InstructionSet::avx2})
        for (const auto count : {1, 4, 5, 9, 17, 24})
            for (const auto sidechain : {false, true})
                for (const auto kept : {false, true})
                    cases.push_back ({set, count, sidechain, kept});

    return cases;
}

INSTANTIATE_TEST_SUITE_P (SetsAndCounts, DetectorLanesMatch, ::testing::ValuesIn (lanesCases()),
                          [] (const ::testing::TestParamInfo<LanesCase>& caseInfo)
                          {
                              const auto& c = caseInfo.param;
                              return std::string (c.set == DetectorLanes::InstructionSet::avx2 ? "Avx2" : "Sse2") + "Lanes" + std::to_string (c.numLanes) + (c.withSidechain ? "Sidechain" : "") + (c.kept ? "Kept" : "");
                          });
} // namespace
