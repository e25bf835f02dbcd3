#include "engine/OversamplerLanes.h"
#include "engine/LaneRegisters.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <stdexcept>

namespace
{
// Each kernel works on two registers at once: one channel group's all-pass chain is a serial
// chain of multiplies and adds, so a second, independent group beside it keeps the arithmetic
// units busy while the first waits for its results.
#if SYLVARET_LANES_X86
namespace sse2_lanes
{
    struct Reg
    {
        __m128 a, b;
    };
    constexpr int width = 8;

    inline Reg load (const float* p) noexcept
    {
        return {_mm_loadu_ps (p), _mm_loadu_ps (p + 4)};
    }
    inline void store (float* p, Reg x) noexcept
    {
        _mm_storeu_ps (p, x.a);
        _mm_storeu_ps (p + 4, x.b);
    }
    inline Reg broadcast (float x) noexcept
    {
        return {_mm_set1_ps (x), _mm_set1_ps (x)};
    }
    inline Reg add (Reg x, Reg y) noexcept
    {
        return {_mm_add_ps (x.a, y.a), _mm_add_ps (x.b, y.b)};
    }
    inline Reg sub (Reg x, Reg y) noexcept
    {
        return {_mm_sub_ps (x.a, y.a), _mm_sub_ps (x.b, y.b)};
    }
    inline Reg mul (Reg x, Reg y) noexcept
    {
        return {_mm_mul_ps (x.a, y.a), _mm_mul_ps (x.b, y.b)};
    }

#include "engine/OversamplerLaneKernels.h"
} // namespace sse2_lanes
#else
// Plain floats where there is no SSE2: the same arithmetic, one lane after another.
namespace sse2_lanes
{
    struct Reg
    {
        float v[8];
    };
    constexpr int width = 8;

    inline Reg load (const float* p) noexcept
    {
        Reg r;
        std::copy (p, p + 8, r.v);
        return r;
    }
    inline void store (float* p, Reg x) noexcept
    {
        std::copy (x.v, x.v + 8, p);
    }
    inline Reg broadcast (float x) noexcept
    {
        Reg r;
        std::fill (r.v, r.v + 8, x);
        return r;
    }
    template <typename Op>
    inline Reg each (Reg x, Reg y, Op op) noexcept
    {
        for (int i = 0; i < 8; ++i)
            x.v[i] = op (x.v[i], y.v[i]);

        return x;
    }
    inline Reg add (Reg x, Reg y) noexcept
    {
        return each (x, y, [] (float p, float q)
                     { return p + q; });
    }
    inline Reg sub (Reg x, Reg y) noexcept
    {
        return each (x, y, [] (float p, float q)
                     { return p - q; });
    }
    inline Reg mul (Reg x, Reg y) noexcept
    {
        return each (x, y, [] (float p, float q)
                     { return p * q; });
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
    struct Reg
    {
        __m256 a, b;
    };
    constexpr int width = 16;

    inline Reg load (const float* p) noexcept
    {
        return {_mm256_loadu_ps (p), _mm256_loadu_ps (p + 8)};
    }
    inline void store (float* p, Reg x) noexcept
    {
        _mm256_storeu_ps (p, x.a);
        _mm256_storeu_ps (p + 8, x.b);
    }
    inline Reg broadcast (float x) noexcept
    {
        return {_mm256_set1_ps (x), _mm256_set1_ps (x)};
    }
    inline Reg add (Reg x, Reg y) noexcept
    {
        return {_mm256_add_ps (x.a, y.a), _mm256_add_ps (x.b, y.b)};
    }
    inline Reg sub (Reg x, Reg y) noexcept
    {
        return {_mm256_sub_ps (x.a, y.a), _mm256_sub_ps (x.b, y.b)};
    }
    inline Reg mul (Reg x, Reg y) noexcept
    {
        return {_mm256_mul_ps (x.a, y.a), _mm256_mul_ps (x.b, y.b)};
    }

#include "engine/OversamplerLaneKernels.h"
} // namespace avx2_lanes
#pragma GCC pop_options
#endif

// Rows of samples into lane-interleaved frames and back, four lanes by four samples at a time.
void interleave (const float* const* rows, float* frames, int width, int numSamples) noexcept
{
    const auto w = (size_t)width;
    auto i = 0;

#if SYLVARET_LANES_X86
    for (; i + 4 <= numSamples; i += 4)
    {
        for (int q = 0; q < width; q += 4)
        {
            auto r0 = _mm_loadu_ps (rows[q] + i);
            auto r1 = _mm_loadu_ps (rows[q + 1] + i);
            auto r2 = _mm_loadu_ps (rows[q + 2] + i);
            auto r3 = _mm_loadu_ps (rows[q + 3] + i);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            auto* to = frames + (size_t)i * w + (size_t)q;
            _mm_storeu_ps (to, r0);
            _mm_storeu_ps (to + w, r1);
            _mm_storeu_ps (to + 2 * w, r2);
            _mm_storeu_ps (to + 3 * w, r3);
        }
    }
#endif

    for (; i < numSamples; ++i)
        for (int l = 0; l < width; ++l)
            frames[(size_t)i * w + (size_t)l] = rows[l][i];
}

void deinterleave (const float* frames, float* const* rows, int width, int numSamples) noexcept
{
    const auto w = (size_t)width;
    auto i = 0;

#if SYLVARET_LANES_X86
    for (; i + 4 <= numSamples; i += 4)
    {
        for (int q = 0; q < width; q += 4)
        {
            const auto* from = frames + (size_t)i * w + (size_t)q;
            auto r0 = _mm_loadu_ps (from);
            auto r1 = _mm_loadu_ps (from + w);
            auto r2 = _mm_loadu_ps (from + 2 * w);
            auto r3 = _mm_loadu_ps (from + 3 * w);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _mm_storeu_ps (rows[q] + i, r0);
            _mm_storeu_ps (rows[q + 1] + i, r1);
            _mm_storeu_ps (rows[q + 2] + i, r2);
            _mm_storeu_ps (rows[q + 3] + i, r3);
        }
    }
#endif

    for (; i < numSamples; ++i)
        for (int l = 0; l < width; ++l)
            rows[l][i] = frames[(size_t)i * w + (size_t)l];
}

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
    // The library fills in what the processor offers before main; a call from a static
    // initialiser elsewhere may come first.
    __builtin_cpu_init();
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
    width = useAvx2 ? 16 : 8;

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
    // Rows a whole number of 4 KB apart would fall on the same cache sets, and the lanes read
    // and write all of them at the same index; a line's worth more keeps them apart.
    rowStride = rowLength + 16;
    rows.assign ((size_t)rowStride * (size_t)width, 0.0f);
    silence.assign ((size_t)rowLength, 0.0f);
    discarded.assign ((size_t)rowLength, 0.0f);
}

void OversamplerLanes::processUp (const float* const* inputs, OversamplerLaneState* const* states, const int* channels,
                                  int numLanes, int numSamples) noexcept
{
    numLanes = std::min (numLanes, width);
    // A few channels take the narrower kernels, so that a single band does not pay for sixteen
    // lanes; every lane's arithmetic is the same in both.
    const auto callWidth = useAvx2 && numLanes > sse2_lanes::width ? width : sse2_lanes::width;
    const auto callAvx2 = callWidth > sse2_lanes::width;
    const auto w = (size_t)callWidth;
    const auto totalStates = (int)upCoefficients.size();

    // Lanes without a channel run on silence from silence, and their results are dropped.
    for (int k = 0; k < totalStates; ++k)
        for (int l = 0; l < callWidth; ++l)
            laneStates[(size_t)k * w + (size_t)l] = l < numLanes ? states[l]->up[channels[l]][k] : 0.0f;

    const float* laneInputs[maxWidth];
    float* laneRows[maxWidth];

    for (int l = 0; l < callWidth; ++l)
    {
        laneInputs[l] = l < numLanes ? inputs[l] : silence.data();
        laneRows[l] = getUpsampled (l);
    }

    interleave (laneInputs, work[0].data(), callWidth, numSamples);
    auto frames = numSamples;

    for (int n = 0; n < numStages; ++n)
    {
        const auto& stage = stages[n];
        const auto* from = work[n % 2].data();
        auto* to = work[(n + 1) % 2].data();
        auto* stageStates = laneStates.data() + (size_t)stage.upOffset * w;
        const auto* coefficients = upCoefficients.data() + stage.upOffset;

#if SYLVARET_LANES_AVX2
        if (callAvx2)
            avx2_lanes::upStage (from, to, frames, coefficients, stage.upCount, stageStates);
        else
#endif
            sse2_lanes::upStage (from, to, frames, coefficients, stage.upCount, stageStates);

        frames *= 2;
    }

    deinterleave (work[numStages % 2].data(), laneRows, callWidth, frames);

    for (int l = 0; l < numLanes; ++l)
        for (int k = 0; k < totalStates; ++k)
            states[l]->up[channels[l]][k] = snappedToZero (laneStates[(size_t)k * w + (size_t)l]);
}

void OversamplerLanes::processDown (float* const* outputs, OversamplerLaneState* const* states, const int* channels,
                                    int numLanes, int numSamples) noexcept
{
    numLanes = std::min (numLanes, width);
    // A few channels take the narrower kernels, so that a single band does not pay for sixteen
    // lanes; every lane's arithmetic is the same in both.
    const auto callWidth = useAvx2 && numLanes > sse2_lanes::width ? width : sse2_lanes::width;
    const auto callAvx2 = callWidth > sse2_lanes::width;
    const auto w = (size_t)callWidth;
    const auto totalStates = (int)downCoefficients.size();
    auto* delays = laneStates.data() + (size_t)totalStates * w;

    for (int l = 0; l < callWidth; ++l)
    {
        for (int k = 0; k < totalStates; ++k)
            laneStates[(size_t)k * w + (size_t)l] = l < numLanes ? states[l]->down[channels[l]][k] : 0.0f;

        for (int n = 0; n < numStages; ++n)
            delays[(size_t)n * w + (size_t)l] = l < numLanes ? states[l]->downDelay[channels[l]][n] : 0.0f;
    }

    const float* laneRows[maxWidth];
    float* laneOutputs[maxWidth];

    for (int l = 0; l < callWidth; ++l)
    {
        // A lane without a channel may hold anything the caller left in its row: start it from
        // silence so that nothing of it can reach a number that matters.
        laneRows[l] = l < numLanes ? getUpsampled (l) : silence.data();
        laneOutputs[l] = l < numLanes ? outputs[l] : discarded.data();
    }

    auto frames = numSamples * getFactor();
    interleave (laneRows, work[0].data(), callWidth, frames);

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
        if (callAvx2)
            avx2_lanes::downStage (from, to, frames, coefficients, stage.downCount, stageStates, delays + (size_t)n * w);
        else
#endif
            sse2_lanes::downStage (from, to, frames, coefficients, stage.downCount, stageStates, delays + (size_t)n * w);

        buffer = 1 - buffer;
    }

    deinterleave (work[buffer].data(), laneOutputs, callWidth, numSamples);

    for (int l = 0; l < numLanes; ++l)
    {
        for (int k = 0; k < totalStates; ++k)
            states[l]->down[channels[l]][k] = snappedToZero (laneStates[(size_t)k * w + (size_t)l]);

        // JUCE leaves the delayed sample as it is.
        for (int n = 0; n < numStages; ++n)
            states[l]->downDelay[channels[l]][n] = delays[(size_t)n * w + (size_t)l];
    }
}
