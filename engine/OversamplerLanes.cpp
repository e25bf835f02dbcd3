#include "engine/OversamplerLanes.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <stdexcept>

#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE2__)
#include <immintrin.h>
#define SYLVARET_LANES_X86 1
#endif

#if SYLVARET_LANES_X86 && defined(__GNUC__)
#define SYLVARET_LANES_AVX2 1
#endif

namespace
{
#if SYLVARET_LANES_X86
namespace sse2_lanes
{
    using Reg = __m128;
    constexpr int width = 4;

    inline Reg load (const float* p) noexcept
    {
        return _mm_loadu_ps (p);
    }
    inline void store (float* p, Reg x) noexcept
    {
        _mm_storeu_ps (p, x);
    }
    inline Reg broadcast (float x) noexcept
    {
        return _mm_set1_ps (x);
    }
    inline Reg add (Reg a, Reg b) noexcept
    {
        return _mm_add_ps (a, b);
    }
    inline Reg sub (Reg a, Reg b) noexcept
    {
        return _mm_sub_ps (a, b);
    }
    inline Reg mul (Reg a, Reg b) noexcept
    {
        return _mm_mul_ps (a, b);
    }

#include "engine/OversamplerLaneKernels.h"
} // namespace sse2_lanes
#else
// Four plain floats where there is no SSE2: the same arithmetic, one lane after another.
namespace sse2_lanes
{
    struct Reg
    {
        float v[4];
    };
    constexpr int width = 4;

    inline Reg load (const float* p) noexcept
    {
        return {{p[0], p[1], p[2], p[3]}};
    }
    inline void store (float* p, Reg x) noexcept
    {
        std::copy (x.v, x.v + 4, p);
    }
    inline Reg broadcast (float x) noexcept
    {
        return {{x, x, x, x}};
    }
    inline Reg add (Reg a, Reg b) noexcept
    {
        return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}};
    }
    inline Reg sub (Reg a, Reg b) noexcept
    {
        return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}};
    }
    inline Reg mul (Reg a, Reg b) noexcept
    {
        return {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}};
    }

#include "engine/OversamplerLaneKernels.h"
} // namespace sse2_lanes
#endif

#if SYLVARET_LANES_AVX2
// Only AVX2 itself: with FMA allowed the compiler could fuse a multiply and an add, which rounds
// differently from JUCE's own code.
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2_lanes
{
    using Reg = __m256;
    constexpr int width = 8;

    inline Reg load (const float* p) noexcept
    {
        return _mm256_loadu_ps (p);
    }
    inline void store (float* p, Reg x) noexcept
    {
        _mm256_storeu_ps (p, x);
    }
    inline Reg broadcast (float x) noexcept
    {
        return _mm256_set1_ps (x);
    }
    inline Reg add (Reg a, Reg b) noexcept
    {
        return _mm256_add_ps (a, b);
    }
    inline Reg sub (Reg a, Reg b) noexcept
    {
        return _mm256_sub_ps (a, b);
    }
    inline Reg mul (Reg a, Reg b) noexcept
    {
        return _mm256_mul_ps (a, b);
    }

#include "engine/OversamplerLaneKernels.h"
} // namespace avx2_lanes
#pragma GCC pop_options
#endif

// JUCE's snap of a filter state: anything within 1e-8 of zero, and NaN, becomes 0.
inline float snappedToZero (float x) noexcept
{
    return (x < -1.0e-8f || x > 1.0e-8f) ? x : 0.0f;
}

// The all-pass coefficients of one direction of a JUCE 2x stage, in the order its processing
// reads them: the direct path, then the delayed path without its leading delay.
void appendCoefficients (std::vector<float>& to, float transitionWidth, float stopbandDb)
{
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);

    for (int i = 0; i < structure.directPath.size(); ++i)
        to.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);

    for (int i = 1; i < structure.delayedPath.size(); ++i)
        to.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
}
} // namespace

bool OversamplerLanes::hasAvx2() noexcept
{
#if SYLVARET_LANES_AVX2
    // Also false where the system does not save the AVX registers.
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

void OversamplerLanes::prepare (int stagesToUse, int maxSamples, InstructionSet set)
{
    numStages = std::clamp (stagesToUse, 1, 3);
    useAvx2 = set == InstructionSet::avx2 || (set == InstructionSet::automatic && hasAvx2());
    useAvx2 = useAvx2 && hasAvx2();
    width = useAvx2 ? 8 : 4;

    upCoefficients.clear();
    downCoefficients.clear();

    for (int n = 0; n < numStages; ++n)
    {
        // The transition widths and stop-band levels juce::dsp::Oversampling gives each stage at
        // maximum quality, in the same float arithmetic.
        const auto twUp = 0.10f * (n == 0 ? 0.5f : 1.0f);
        const auto twDown = 0.12f * (n == 0 ? 0.5f : 1.0f);
        auto& stage = stages[n];

        stage.upOffset = (int)upCoefficients.size();
        appendCoefficients (upCoefficients, twUp, -90.0f + 10.0f * (float)n);
        stage.upCount = (int)upCoefficients.size() - stage.upOffset;

        stage.downOffset = (int)downCoefficients.size();
        appendCoefficients (downCoefficients, twDown, -75.0f + 10.0f * (float)n);
        stage.downCount = (int)downCoefficients.size() - stage.downOffset;
    }

    if ((int)upCoefficients.size() > OversamplerLaneState::capacity || (int)downCoefficients.size() > OversamplerLaneState::capacity)
        throw std::length_error ("oversampling stages need more states than OversamplerLaneState holds");

    rowLength = std::max (maxSamples, 1) * getFactor();
    const auto frames = (size_t)rowLength * (size_t)width;

    for (auto& buffer : work)
        buffer.assign (frames, 0.0f);

    laneStates.assign ((size_t)(2 * OversamplerLaneState::capacity + 3) * (size_t)width, 0.0f);
    rows.assign ((size_t)rowLength * (size_t)width, 0.0f);
}

void OversamplerLanes::processUp (const float* const* inputs, OversamplerLaneState* const* states, const int* channels,
                                  int numLanes, int numSamples) noexcept
{
    numLanes = std::min (numLanes, width);
    const auto w = (size_t)width;
    const auto totalStates = (int)upCoefficients.size();

    // Lanes without a channel run on silence from silence, and their results are dropped.
    for (int k = 0; k < totalStates; ++k)
        for (int l = 0; l < width; ++l)
            laneStates[(size_t)k * w + (size_t)l] = l < numLanes ? states[l]->up[channels[l]][k] : 0.0f;

    auto* in = work[0].data();

    for (int i = 0; i < numSamples; ++i)
        for (int l = 0; l < width; ++l)
            in[(size_t)i * w + (size_t)l] = l < numLanes ? inputs[l][i] : 0.0f;

    auto frames = numSamples;

    for (int n = 0; n < numStages; ++n)
    {
        const auto& stage = stages[n];
        const auto* from = work[n % 2].data();
        auto* to = work[(n + 1) % 2].data();
        auto* stageStates = laneStates.data() + (size_t)stage.upOffset * w;
        const auto* coefficients = upCoefficients.data() + stage.upOffset;

#if SYLVARET_LANES_AVX2
        if (useAvx2)
            avx2_lanes::upStage (from, to, frames, coefficients, stage.upCount, stageStates);
        else
#endif
            sse2_lanes::upStage (from, to, frames, coefficients, stage.upCount, stageStates);

        frames *= 2;
    }

    const auto* out = work[numStages % 2].data();

    for (int l = 0; l < numLanes; ++l)
    {
        auto* row = getUpsampled (l);

        for (int j = 0; j < frames; ++j)
            row[j] = out[(size_t)j * w + (size_t)l];
    }

    for (int l = 0; l < numLanes; ++l)
        for (int k = 0; k < totalStates; ++k)
            states[l]->up[channels[l]][k] = snappedToZero (laneStates[(size_t)k * w + (size_t)l]);
}

void OversamplerLanes::processDown (float* const* outputs, OversamplerLaneState* const* states, const int* channels,
                                    int numLanes, int numSamples) noexcept
{
    numLanes = std::min (numLanes, width);
    const auto w = (size_t)width;
    const auto totalStates = (int)downCoefficients.size();
    auto* delays = laneStates.data() + (size_t)totalStates * w;

    for (int l = 0; l < width; ++l)
    {
        for (int k = 0; k < totalStates; ++k)
            laneStates[(size_t)k * w + (size_t)l] = l < numLanes ? states[l]->down[channels[l]][k] : 0.0f;

        for (int n = 0; n < numStages; ++n)
            delays[(size_t)n * w + (size_t)l] = l < numLanes ? states[l]->downDelay[channels[l]][n] : 0.0f;
    }

    auto frames = numSamples * getFactor();
    auto* top = work[0].data();

    for (int j = 0; j < frames; ++j)
        for (int l = 0; l < width; ++l)
            top[(size_t)j * w + (size_t)l] = l < numLanes ? getUpsampled (l)[j] : 0.0f;

    // From the highest rate down, as JUCE runs its stages.
    auto buffer = 0;

    for (int n = numStages - 1; n >= 0; --n)
    {
        const auto& stage = stages[n];
        const auto* from = work[buffer].data();
        auto* to = work[1 - buffer].data();
        auto* stageStates = laneStates.data() + (size_t)stage.downOffset * w;
        const auto* coefficients = downCoefficients.data() + stage.downOffset;
        frames /= 2;

#if SYLVARET_LANES_AVX2
        if (useAvx2)
            avx2_lanes::downStage (from, to, frames, coefficients, stage.downCount, stageStates, delays + (size_t)n * w);
        else
#endif
            sse2_lanes::downStage (from, to, frames, coefficients, stage.downCount, stageStates, delays + (size_t)n * w);

        buffer = 1 - buffer;
    }

    const auto* out = work[buffer].data();

    for (int l = 0; l < numLanes; ++l)
    {
        for (int i = 0; i < numSamples; ++i)
            outputs[l][i] = out[(size_t)i * w + (size_t)l];

        for (int k = 0; k < totalStates; ++k)
            states[l]->down[channels[l]][k] = snappedToZero (laneStates[(size_t)k * w + (size_t)l]);

        // JUCE leaves the delayed sample as it is.
        for (int n = 0; n < numStages; ++n)
            states[l]->downDelay[channels[l]][n] = delays[(size_t)n * w + (size_t)l];
    }
}
