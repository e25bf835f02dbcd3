#pragma once

#include "engine/EngineConstants.h"

#include <algorithm>
#include <array>
#include <cmath>

// Every filter of the engine, the match fit and the spectrum view is built from the
// one trapezoidal state-variable section below, so all three see the same response.
// Everything here is pure and allocation-free; the per-sample parts stay inline.

enum FilterType
{
    filterBell = 0,
    filterLowShelf = 1,
    filterHighShelf = 2,
    filterLowCut = 3,
    filterHighCut = 4,
    filterNotch = 5,
    filterBandPass = 6,
    filterTilt = 7
};

//==============================================================================
// Scalar functions

inline float dbToGain (float db) noexcept
{
    return std::pow (10.0f, 0.05f * db);
}

inline float gainToDb (float gain) noexcept
{
    return 20.0f * std::log10 (std::max (gain, 1.0e-9f));
}

/** Per-sample pole of a one-pole smoother with the given time constant; 0 (no smoothing) for ms <= 0. */
inline float msToCoeff (float ms, double sampleRate) noexcept
{
    if (ms <= 0.0f)
        return 0.0f;

    return (float)std::exp (-1.0 / ((double)ms * 0.001 * sampleRate));
}

inline float lerp (float a, float b, float t) noexcept
{
    return a + (b - a) * t;
}

/** 7/6 Pade approximant of tanh; the clamp keeps it just below 1 in magnitude. */
inline float fastTanh (float x) noexcept
{
    x = std::clamp (x, -4.95f, 4.95f);
    const auto x2 = x * x;
    return x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2))) / (135135.0f + x2 * (62370.0f + x2 * (3150.0f + 28.0f * x2)));
}

/** Prewarped cutoff tan (pi f / fs), f held in 5 Hz .. 0.4999 fs (a NaN frequency counts as 5 Hz). */
float prewarp (float frequency, double sampleRate) noexcept;

//==============================================================================
/** Trapezoidal state-variable section; output = m0 x + m1 bp + m2 lp.
    Default constructed it is the identity section. */
struct SvfSection
{
    float g = 0.0f;  // tan (pi fc / fs)
    float k = 1.0f;  // 1 / Q
    float m0 = 1.0f; // input weight
    float m1 = 0.0f; // band-pass weight
    float m2 = 0.0f; // low-pass weight

    /** Advances the two integrator states of one channel by one sample. */
    static float tick (const SvfSection& s, float& ic1, float& ic2, float x) noexcept;
};

/** A section with the constants of its tick worked out once: the reciprocal
    a1 = 1 / (1 + g (g + k)) and its products with g. Ticking it is the same arithmetic as
    SvfSection::tick, so the output is the same to the last bit, without a division per sample. */
struct SvfCoefficients
{
    float a1 = 1.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float m0 = 1.0f;
    float m1 = 0.0f;
    float m2 = 0.0f;

    static SvfCoefficients of (const SvfSection& s) noexcept
    {
        const auto a1 = 1.0f / (1.0f + s.g * (s.g + s.k));
        const auto a2 = a1 * s.g;
        return {a1, a2, a2 * s.g, s.m0, s.m1, s.m2};
    }

    float tick (float& ic1, float& ic2, float x) const noexcept
    {
        const auto v3 = x - ic2;
        const auto bp = a1 * ic1 + a2 * v3;
        const auto lp = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * bp - ic1;
        ic2 = 2.0f * lp - ic2;
        return m0 * x + m1 * bp + m2 * lp;
    }
};

inline float SvfSection::tick (const SvfSection& s, float& ic1, float& ic2, float x) noexcept
{
    return SvfCoefficients::of (s).tick (ic1, ic2, x);
}

using SvfSections = std::array<SvfSection, maxFilterSections>;

/** A band filter: sections in series, an optional first-order stage, then a linear gain.
    A default design passes the signal unchanged. Plain value, cheap to copy. */
struct FilterDesign
{
    int sectionCount = 0;
    SvfSections sections{};
    bool hasOnePole = false;
    bool onePoleHighPass = false;
    float onePoleG = 0.0f;
    float outputGain = 1.0f;
};

/** Integrator states of a cascade, [channel][section][ic1, ic2]. */
using CascadeState = float[2][maxFilterSections][2];
/** One-pole stage state per channel. */
using OnePoleState = float[2];

/** Runs one channel of a cascade on state it does not own. The design gives the section
    count and one-pole flags; coefficients, one-pole g and output gain are referenced apart
    so that the caller can feed interpolated values without rebuilding the runner. */
struct FilterRunner
{
    const FilterDesign& design;
    const SvfSections& sections;
    CascadeState& state;
    OnePoleState& onePoleState;
    const float& onePoleG;
    const float& outputGain;

    float tick (int channel, float x) const noexcept
    {
        auto& channelState = state[channel];
        const auto count = std::min (design.sectionCount, maxFilterSections);

        for (int i = 0; i < count; ++i)
            x = SvfSection::tick (sections[(size_t)i], channelState[i][0], channelState[i][1], x);

        // The first-order stage is always computed and selected afterwards, so the per-sample
        // path carries no branch; its state only moves when the stage exists.
        // The division is kept off the recursion through z, which would otherwise carry its latency.
        auto& z = onePoleState[channel];
        const auto gain = onePoleG / (1.0f + onePoleG);
        const auto v = (x - z) * gain;
        const auto lp = v + z;
        z = design.hasOnePole ? lp + v : z;

        const auto staged = design.onePoleHighPass ? x - lp : lp;
        const auto y = design.hasOnePole ? staged : x;

        return y * outputGain;
    }
};

/** A design in the form its per-sample loops use: each section's tick constants, the
    first-order stage's gain gp / (1 + gp) and the output gain, worked out once per design. */
struct PreparedDesign
{
    int sectionCount = 0;
    std::array<SvfCoefficients, maxFilterSections> sections{};
    bool hasOnePole = false;
    bool onePoleHighPass = false;
    float onePoleGain = 0.0f;
    float outputGain = 1.0f;

    static PreparedDesign of (const FilterDesign& design) noexcept
    {
        PreparedDesign prepared;
        prepared.sectionCount = std::clamp (design.sectionCount, 0, maxFilterSections);

        for (int i = 0; i < prepared.sectionCount; ++i)
            prepared.sections[(size_t)i] = SvfCoefficients::of (design.sections[(size_t)i]);

        prepared.hasOnePole = design.hasOnePole;
        prepared.onePoleHighPass = design.onePoleHighPass;
        prepared.onePoleGain = design.onePoleG / (1.0f + design.onePoleG);
        prepared.outputGain = design.outputGain;
        return prepared;
    }
};

/** Up to five bells in series with their own states; a bell whose m0 is negative is off. */
struct BellBank
{
    std::array<SvfSection, bellBankSize> bells{};
    float state[2][bellBankSize][2]{}; // [channel][bell][ic1, ic2]

    float tick (int channel, float x) noexcept
    {
        auto& channelState = state[channel];

        for (int i = 0; i < bellBankSize; ++i)
        {
            const auto& bell = bells[(size_t)i];

            if (bell.m0 < 0.0f)
                continue;

            x = SvfSection::tick (bell, channelState[i][0], channelState[i][1], x);
        }

        return x;
    }
};

//==============================================================================
/** Designs a band filter of the given type (0..7), frequency, gain, Q and slope index (0..5).
    Q is held in 0.025..40 and the frequency in 5 Hz .. 0.4999 fs; an unknown type gives the
    default (flat) design. */
FilterDesign designFilter (int type, float frequency, float gainDb, float q, int slope, double sampleRate) noexcept;

/** designFilter for a caller that already holds the frequency's prewarped cutoff
    g = prewarp (frequency, sampleRate); the result is the same. */
FilterDesign designFilterPrewarped (int type, float g, float gainDb, float q, int slope) noexcept;

/** Magnitude of a design at a frequency (held in 1 Hz .. 0.4999 fs), in dB with a -180 dB floor. */
float filterMagnitudeDb (const FilterDesign& design, float frequency, double sampleRate) noexcept;

SvfSection bandPassSection (float frequency, float q, double sampleRate) noexcept;
SvfSection lowPassSection (float frequency, float q, double sampleRate) noexcept;
SvfSection highPassSection (float frequency, float q, double sampleRate) noexcept;

inline SvfSection lerpSection (const SvfSection& a, const SvfSection& b, float t) noexcept
{
    return {lerp (a.g, b.g, t), lerp (a.k, b.k, t), lerp (a.m0, b.m0, t), lerp (a.m1, b.m1, t), lerp (a.m2, b.m2, t)};
}

/** Harmonics band flavours: weights of H2..H6 ("Warm", "Even", "Odd", "Octave", "Rich").
    Harmonic generation uses them as they stand; harmonicWeights normalises them. */
// Damping of a second-order Butterworth section (1 / Q with Q = 1 / sqrt 2), as the band
// split, the slot filters, the layer cuts and the solo-listen filter all use it.
inline constexpr float butterworthDamping = 1.4142271f;

// The region of the spectrum a band's filter type acts on, as one section: a low pass for the
// low shelf and low cut, a high pass for the high shelf, high cut and tilt, else a unity-gain
// band pass of the band's Q, held at minimumQ or above. Harmonic generation splits its band
// with it and solo listening hears the band through it.
SvfSection regionSection (int type, float frequency, float q, float minimumQ, double sampleRate) noexcept;

/** regionSection for a caller that already holds g = prewarp (frequency, sampleRate). */
SvfSection regionSectionPrewarped (int type, float g, float q, float minimumQ) noexcept;

inline constexpr std::array<std::array<float, numHarmonicWeights>, numFlavours> flavourRows{{
    {0.8f, 0.3f, 0.14f, 0.06f, 0.03f}, // Warm
    {0.9f, 0.0f, 0.4f, 0.0f, 0.16f},   // Even
    {0.0f, 0.8f, 0.0f, 0.32f, 0.0f},   // Odd
    {1.0f, 0.0f, 0.0f, 0.0f, 0.0f},    // Octave
    {0.7f, 0.55f, 0.4f, 0.3f, 0.2f},   // Rich
}};

/** Relative strength of harmonics 2..6 for a band kind, Harmonics flavour and saturation character. */
std::array<float, numHarmonicWeights> harmonicWeights (int kind, int flavour, int character) noexcept;

/** Gain law of a band: the static gain weighted by the target, plus the dynamic range faded in
    over the 12 dB above the threshold, all scaled by the motion multiplier. Here in the header
    because every band step of every band takes it. */
inline float bandGain (float gainDb, float rangeDb, float levelDb, float thresholdDb, float transient, float motion, int target) noexcept
{
    auto weight = 1.0f;

    if (target == 1)
        weight = transient;
    else if (target == 2)
        weight = 1.0f - transient;

    auto g = gainDb * weight;

    if (rangeDb != 0.0f)
    {
        const auto e = std::clamp ((levelDb - thresholdDb) / 12.0f, 0.0f, 1.0f);
        g += rangeDb * e * e * (3.0f - 2.0f * e);
    }

    return g * motion;
}

/** A detector's level in dB, as the gain law and the level readout take it. */
inline float levelToDb (float level) noexcept
{
    return 20.0f * std::log10 (std::max (level, 1.0e-9f));
}
