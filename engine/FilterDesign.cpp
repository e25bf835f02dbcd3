/*
 * Turns band settings into coefficients for the shared state-variable section, and computes the
 * response of the result. Frequencies first pass through prewarp, which holds them in range and
 * gives the cutoff g; the Prewarped variants start from that g, so a caller can reuse it. A design
 * is a cascade of sections, an optional first-order stage and an output gain, and
 * filterMagnitudeDb multiplies those same parts together in the frequency domain. Harmonic weights
 * are worked out separately from flavour tables or a power law.
 */
#include "engine/FilterDesign.h"

#include <complex>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Butterworth order of the cut filters by slope index (6 .. 48 dB/oct).
constexpr std::array<int, numFilterSlopes> cutOrders{1, 2, 3, 4, 6, 8};

// The character values for which harmonicWeights keeps just the even or just the odd harmonics.
constexpr int evenCharacter = 4;
constexpr int oddCharacter = 5;

// Written so that NaN falls to the lower bound; std::clamp would pass it through.
double holdIn (double x, double lo, double hi) noexcept
{
    if (!(x >= lo))
        return lo;

    return std::min (x, hi);
}

// The upper limit keeps the angle below pi / 2, where tan would blow up and then change sign. For
// example, 12 kHz at 48 kHz gives tan (pi / 4) = 1.
float prewarpHeld (float frequency, double sampleRate, double lowestHz) noexcept
{
    const auto f = holdIn ((double)frequency, lowestHz, 0.4999 * sampleRate);
    return (float)std::tan (pi * f / sampleRate);
}
} // namespace

float prewarp (float frequency, double sampleRate) noexcept
{
    return prewarpHeld (frequency, sampleRate, 5.0);
}

FilterDesign designFilter (int type, float frequency, float gainDb, float q, int slope, double sampleRate) noexcept
{
    return designFilterPrewarped (type, prewarp (frequency, sampleRate), gainDb, q, slope);
}

// Takes g as given and does not hold it in range, so it should come from prewarp. Q is held here,
// which keeps the divisions by heldQ finite.
FilterDesign designFilterPrewarped (int type, float g, float gainDb, float q, int slope) noexcept
{
    FilterDesign design;

    const auto heldQ = (float)holdIn ((double)q, 0.025, 40.0);

    // Returns with sectionCount still 0 and an output gain of 1, so the signal passes unchanged.
    if (type < 0 || type >= numFilterTypes)
        return design;

    auto& s = design.sections[0];
    design.sectionCount = 1;

    switch (type)
    {
        case filterBell:
        {
            // a is the square root of the linear gain, so a * a is the full gain: 12 dB gives a =
            // 1.995 and a * a = 3.98. At the centre the band-pass part equals 1 / k, so the output
            // is 1 + m1 / k = a * a. Having a in k as well makes a cut the exact inverse of a
            // boost of the same size.
            const auto a = std::pow (10.0f, gainDb / 40.0f);
            s.g = g;
            s.k = 1.0f / (a * heldQ);
            s.m0 = 1.0f;
            s.m1 = s.k * (a * a - 1.0f);
            s.m2 = 0.0f;
            break;
        }

        case filterLowShelf:
        {
            // Low frequencies come out at m0 + m2 = a * a and high ones at m0 = 1. Dividing g by
            // sqrt (a) puts half the dB gain at the given frequency.
            const auto a = std::pow (10.0f, gainDb / 40.0f);
            s.g = g / std::sqrt (a);
            s.k = 1.0f / heldQ;
            s.m0 = 1.0f;
            s.m1 = s.k * (a - 1.0f);
            s.m2 = a * a - 1.0f;
            break;
        }

        case filterHighShelf:
        case filterTilt:
        {
            // Mirrors the low shelf: a * a at the top, m0 + m2 = 1 at the bottom, and g moved the
            // other way to keep half the dB gain at the frequency. For a tilt of 6 dB the shelf
            // runs from 0 to +6 dB and the output gain of -3 dB shifts that to -3 and +3, with 0
            // dB at the pivot.
            const auto a = std::pow (10.0f, gainDb / 40.0f);
            s.g = g * std::sqrt (a);
            s.k = 1.0f / heldQ;
            s.m0 = a * a;
            s.m1 = s.k * (1.0f - a) * a;
            s.m2 = 1.0f - a * a;

            // The tilt pivots around the frequency: half the gain below, half above.
            if (type == filterTilt)
                design.outputGain = std::pow (10.0f, -gainDb / 40.0f);

            break;
        }

        case filterNotch:
            s.g = g;
            s.k = 1.0f / heldQ;
            s.m0 = 1.0f;
            // At the centre the band-pass part is 1 / k, so subtracting k times it cancels the
            // input completely.
            s.m1 = -s.k;
            s.m2 = 0.0f;
            break;

        case filterBandPass:
            s.g = g;
            s.k = 1.0f / heldQ;
            s.m0 = 0.0f;
            // Scaling by k gives a peak gain of 1 whatever the Q.
            s.m1 = s.k;
            s.m2 = 0.0f;
            break;

        case filterLowCut:
        case filterHighCut:
        default:
        {
            // Slope index 2 gives order 3: 3 / 2 = 1 section plus the first-order stage. Index 0
            // gives order 1, which has no section at all, so Q has no effect there.
            const auto order = cutOrders[(size_t)std::clamp (slope, 0, numFilterSlopes - 1)];
            const auto odd = (order % 2) != 0;
            const auto highPass = type == filterLowCut;
            design.sectionCount = order / 2;

            for (int i = 0; i < design.sectionCount; ++i)
            {
                // The angles of the Butterworth pole pairs from the real axis. Order 4 gives pi /
                // 8 and 3 pi / 8, hence Q 0.541 and 1.307; order 3 gives pi / 3, hence Q 1. Q
                // rises with i, which is why the last section is the most resonant.
                const auto angle = odd ? (i + 1) * pi / order
                                       : (2 * i + 1) * pi / (2.0 * order);
                auto sectionQ = (float)(1.0 / (2.0 * std::cos (angle)));

                // Only the last (most resonant) section carries the band's Q, so the
                // default Q of 0.7071 leaves a plain Butterworth response.
                if (i == design.sectionCount - 1)
                    sectionQ *= heldQ / 0.70710677f;

                auto& section = design.sections[(size_t)i];
                section.g = g;
                section.k = 1.0f / sectionQ;
                // The high pass is what remains of the input after taking away k times the
                // band-pass part and the low-pass part.
                section.m0 = highPass ? 1.0f : 0.0f;
                section.m1 = highPass ? -section.k : 0.0f;
                section.m2 = highPass ? -1.0f : 1.0f;
            }

            // An odd order has one real pole left over, which the first-order stage supplies at
            // the same cutoff.
            if (odd)
            {
                design.hasOnePole = true;
                design.onePoleG = g;
                design.onePoleHighPass = highPass;
            }

            break;
        }
    }

    return design;
}

// Evaluates the analogue form of each section at s = j w / g. Because w is warped by the same tan
// as g, this equals the response of the digital filter, and s is exactly j at the cutoff. Each
// counted section needs a nonzero g, as it divides here.
float filterMagnitudeDb (const FilterDesign& design, float frequency, double sampleRate) noexcept
{
    using Complex = std::complex<double>;

    const auto f = holdIn ((double)frequency, 1.0, 0.4999 * sampleRate);
    const auto w = std::tan (pi * f / sampleRate);
    Complex h{(double)design.outputGain, 0.0};

    const auto count = std::clamp (design.sectionCount, 0, maxFilterSections);

    for (int i = 0; i < count; ++i)
    {
        const auto& sec = design.sections[(size_t)i];
        const Complex s{0.0, w / (double)sec.g};
        h *= (double)sec.m0 + ((double)sec.m1 * s + (double)sec.m2) / (s * s + (double)sec.k * s + 1.0);
    }

    if (design.hasOnePole)
    {
        const Complex s{0.0, w / (double)design.onePoleG};
        h *= design.onePoleHighPass ? s / (1.0 + s) : 1.0 / (1.0 + s);
    }

    // The floor of 1e-9 is -180 dB and keeps the logarithm finite at the zero of a notch or a cut.
    return (float)(20.0 * std::log10 (std::max (std::hypot (h.real(), h.imag()), 1.0e-9)));
}

// The peak gain is 1 because m1 equals k. Unlike designFilter, this and the two functions below do
// not hold q, so it must be above zero.
SvfSection bandPassSection (float frequency, float q, double sampleRate) noexcept
{
    const auto k = 1.0f / q;
    return {prewarp (frequency, sampleRate), k, 0.0f, k, 0.0f};
}

SvfSection lowPassSection (float frequency, float q, double sampleRate) noexcept
{
    return {prewarp (frequency, sampleRate), 1.0f / q, 0.0f, 0.0f, 1.0f};
}

SvfSection highPassSection (float frequency, float q, double sampleRate) noexcept
{
    const auto k = 1.0f / q;
    return {prewarp (frequency, sampleRate), k, 1.0f, -k, -1.0f};
}

// Entry i belongs to harmonic i + 2. The Harmonics kind scales its flavour row to a peak of 1, so
// Warm's 0.8 and 0.3 become 1 and 0.375; every other kind uses the power law below.
std::array<float, numHarmonicWeights> harmonicWeights (int kind, int flavour, int character) noexcept
{
    std::array<float, numHarmonicWeights> weights{};

    if (kind == kindHarmonics)
    {
        const auto& row = flavourRows[(size_t)std::clamp (flavour, 0, (int)flavourRows.size() - 1)];
        auto strongest = std::max (row[0], 0.0f);

        for (const auto value : row)
            strongest = std::max (strongest, value);

        // Keeps the division below finite even for a row of zeros.
        strongest = std::max (strongest, 0.01f);

        for (size_t i = 0; i < weights.size(); ++i)
            weights[i] = row[i] / strongest;

        return weights;
    }

    for (int n = 2; n <= 6; ++n)
    {
        const auto even = (n % 2) == 0;
        const auto silenced = (character == evenCharacter && !even) || (character == oddCharacter && even);
        // Falls from 1 at harmonic 2 through 0.66 at harmonic 3 to 0.38 at harmonic 6. These
        // weights are not rescaled, so with the odd character the strongest one stays at 0.66.
        weights[(size_t)(n - 2)] = silenced ? 0.0f : 1.0f / std::pow ((float)(n - 1), 0.6f);
    }

    return weights;
}

SvfSection regionSection (int type, float frequency, float q, float minimumQ, double sampleRate) noexcept
{
    return regionSectionPrewarped (type, prewarp (frequency, sampleRate), q, minimumQ);
}

SvfSection regionSectionPrewarped (int type, float g, float q, float minimumQ) noexcept
{
    switch (type)
    {
        // Shelves, cuts and the tilt ignore q and minimumQ and use the fixed Butterworth damping.
        case filterLowShelf:
        case filterLowCut:
            return {g, butterworthDamping, 0.0f, 0.0f, 1.0f};

        case filterHighShelf:
        case filterHighCut:
        case filterTilt:
            return {g, butterworthDamping, 1.0f, -butterworthDamping, -1.0f};

        default:
        {
            // The lower bound on Q limits how wide the band gets: q = 0.1 with minimumQ = 0.5
            // gives k = 2 instead of 10.
            const auto k = 1.0f / std::max (q, minimumQ);
            return {g, k, 0.0f, k, 0.0f};
        }
    }
}
