/*
 * Computes the squared magnitudes of a real block's spectrum through a complex transform of half
 * its length. The constructor fills the reordering and twiddle tables, which powerSpectrum then
 * reads in the same stage order. Each call overwrites the member buffers re and im, so one
 * instance must not run two calls at once. The caller supplies size input samples and room for
 * half + 1 results.
 */
#include "processor/RealFft.h"

#include <juce_core/juce_core.h>

#include <cmath>

RealFft::RealFft (int order)
    : size (1 << order)
    , half (size / 2)
    , reversed ((size_t)half)
    , re ((size_t)half)
    , im ((size_t)half)
    , splitRe ((size_t)half)
    , splitIm ((size_t)half)
{
    jassert (order >= 2);

    const auto bits = order - 1;

    for (int m = 0; m < half; ++m)
    {
        // Mirrors the low bits of m: with order 4, half is 8 and m = 1 (001) goes to 4 (100).
        auto r = 0;

        for (int b = 0; b < bits; ++b)
            r |= ((m >> b) & 1) << (bits - 1 - b);

        reversed[(size_t)m] = r;
    }

    constexpr auto twoPi = 2.0 * juce::MathConstants<double>::pi;

    for (int span = 2; span <= half; span *= 2)
    {
        for (int j = 0; j < span / 2; ++j)
        {
            // Angles are computed in double and only then narrowed. The stages add up to half - 1
            // entries: 1 + 2 + 4 = 7 for half = 8.
            twiddleRe.push_back ((float)std::cos (twoPi * j / span));
            twiddleIm.push_back ((float)-std::sin (twoPi * j / span));
        }
    }

    for (int k = 0; k < half; ++k)
    {
        splitRe[(size_t)k] = (float)std::cos (twoPi * k / size);
        splitIm[(size_t)k] = (float)-std::sin (twoPi * k / size);
    }
}

void RealFft::powerSpectrum (const float* input, float* power) noexcept
{
    // z[m] = x[2m] + i x[2m + 1], stored in bit-reversed order for the stages below.
    for (int m = 0; m < half; ++m)
    {
        const auto r = (size_t)reversed[(size_t)m];
        re[r] = input[2 * m];
        im[r] = input[2 * m + 1];
    }

    auto* zr = re.data();
    auto* zi = im.data();
    const auto* wr = twiddleRe.data();
    const auto* wi = twiddleIm.data();

    for (int span = 2; span <= half; span *= 2)
    {
        const auto h = span / 2;

        for (int start = 0; start < half; start += span)
        {
            auto* ar = zr + start;
            auto* ai = zi + start;
            auto* br = ar + h;
            auto* bi = ai + h;

            for (int j = 0; j < h; ++j)
            {
                const auto tr = br[j] * wr[j] - bi[j] * wi[j];
                const auto ti = br[j] * wi[j] + bi[j] * wr[j];
                // The lower half is written first because it still needs the old upper value.
                br[j] = ar[j] - tr;
                bi[j] = ai[j] - ti;
                ar[j] += tr;
                ai[j] += ti;
            }
        }

        // Steps past this stage's h twiddles to the next stage's, matching the order the
        // constructor pushed them.
        wr += h;
        wi += h;
    }

    // X[k] = (Z[k] + conj Z[half - k]) / 2 - i e^(-2 pi i k / size) (Z[k] - conj Z[half - k]) / 2
    power[0] = (zr[0] + zi[0]) * (zr[0] + zi[0]);
    // Bins 0 and half both come from Z[0], whose real part sums the even samples and imaginary
    // part the odd ones.
    power[half] = (zr[0] - zi[0]) * (zr[0] - zi[0]);

    for (int k = 1; k < half; ++k)
    {
        const auto c = half - k;
        const auto evenRe = 0.5f * (zr[k] + zr[c]);
        const auto evenIm = 0.5f * (zi[k] - zi[c]);
        // The division by i is already folded in, which is why real and imaginary parts swap here.
        const auto oddRe = 0.5f * (zi[k] + zi[c]);
        const auto oddIm = 0.5f * (zr[c] - zr[k]);
        const auto xr = evenRe + splitRe[(size_t)k] * oddRe - splitIm[(size_t)k] * oddIm;
        const auto xi = evenIm + splitRe[(size_t)k] * oddIm + splitIm[(size_t)k] * oddRe;
        power[k] = xr * xr + xi * xi;
    }
}
