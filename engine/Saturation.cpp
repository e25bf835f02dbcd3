/*
 * Projects each character's output for a sine back onto that sine, at amplitudes up to 6.
 */
#include "engine/Saturation.h"

void fillFundamentalGainTable (FundamentalGainTable& table) noexcept
{
    constexpr int points = 1024;
    constexpr double twoPi = 6.283185307179586476925;

    for (int c = 0; c < numCharacters; ++c)
    {
        for (int j = 0; j < fundamentalGainPoints; ++j)
        {
            const auto amplitude = std::max (6.0f * (float)j / (float)(fundamentalGainPoints - 1), 0.001f);
            auto sum = 0.0;

            for (int k = 0; k < points; ++k)
            {
                const auto s = std::sin (twoPi * (double)k / (double)points);
                sum += (double)saturate (c, amplitude * (float)s) * s;
            }

            // Scaling by 2 / points turns the sum into an amplitude: a linear curve at 0.5 sums to
            // 256, giving 0.5.
            table[c][j] = (float)(2.0 / (double)points * sum);
        }
    }
}
