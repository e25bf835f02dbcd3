#include "processor/RealFft.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The power of each bin straight from the transform's definition, in double precision.
std::vector<double> directPower (const std::vector<float>& x)
{
    const auto n = (int)x.size();
    std::vector<double> power ((size_t)(n / 2 + 1));

    for (int k = 0; k <= n / 2; ++k)
    {
        double re = 0.0, im = 0.0;

        for (int i = 0; i < n; ++i)
        {
            const auto phase = 2.0 * juce::MathConstants<double>::pi * (double)((juce::int64)k * i % n) / n;
            re += x[(size_t)i] * std::cos (phase);
            im -= x[(size_t)i] * std::sin (phase);
        }

        power[(size_t)k] = re * re + im * im;
    }

    return power;
}
} // namespace

// Every bin, from the smallest size to one with all the stages the display's uses, on noise
// (which fills every bin) and on a lone impulse off the start (whose bins all have one power
// but turn through every phase): a wrong twiddle, reversal or split term shows in some bin.
TEST (RealFft, EveryBinMatchesTheDefinition)
{
    struct Case
    {
        int order;
        bool impulse;
    };

    const Case cases[] = {{2, false}, {3, true}, {4, false}, {7, true}, {10, false}, {10, true}, {11, false}};
    juce::Random random (11);

    for (const auto& c : cases)
    {
        RealFft fft (c.order);
        const auto n = 1 << c.order;
        std::vector<float> x ((size_t)n, 0.0f);

        if (c.impulse)
            x[3] = 1.0f;
        else
            for (auto& v : x)
                v = 2.0f * random.nextFloat() - 1.0f;

        const auto copy = x;
        std::vector<float> power ((size_t)(n / 2 + 1), -1.0f);
        fft.powerSpectrum (x.data(), power.data());
        const auto expected = directPower (x);

        // Float rounding grows with the stages; relative to the total power it stays tiny.
        auto total = 0.0;

        for (const auto p : expected)
            total += p;

        SCOPED_TRACE (testing::Message() << "order " << c.order << (c.impulse ? ", impulse" : ", noise"));
        EXPECT_EQ (x, copy) << "the input must be left as it was";

        for (size_t k = 0; k < expected.size(); ++k)
            ASSERT_NEAR (power[k], expected[k], 1.0e-6 * total) << "bin " << k;
    }
}
