/*
 * Runs the level detectors of up to numBands bands together by keeping each band's constants and
 * states in one column of a table, which a kernel then processes. The kernel header is included
 * inside a namespace per instruction set, so each copy binds to the register type and arithmetic
 * found there. add() copies a band's states into its column; run() pads the table, calls the
 * kernel set picked at construction and copies the states back out. Later runs continue from the
 * table, not from the caller's memory, until clear() and a new add().
 */
#include "engine/DetectorLanes.h"
#include "engine/LaneRegisters.h"
#include "engine/OversamplerLanes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
// Reinterprets the bits through memcpy, which is defined behaviour where a pointer cast is not.
// The all-ones mask built with it is a NaN as a number, so it is meant for bitwise use, not
// arithmetic.
float bitsAsFloat (std::uint32_t bits) noexcept
{
    float x;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}

#if SYLVARET_LANES_X86
namespace sse2_detectors
{
    using namespace lane_sse2;

    // Gives a mask per lane, all bits set where x < y and zero otherwise; a NaN on either side
    // gives zero.
    inline Reg lessThan (Reg x, Reg y) noexcept
    {
        return _mm_cmplt_ps (x, y);
    }

#include "engine/DetectorLaneKernels.h"
} // namespace sse2_detectors
#else
// Plain floats where there is no SSE2: the same arithmetic, one lane after another.
namespace sse2_detectors
{
    // Stands in for a four-lane SSE register, so the kernels included below compile unchanged
    // against it.
    struct Reg
    {
        float v[4];
    };
    constexpr int width = 4;

    template <typename Op>
    inline Reg each (Reg x, Reg y, Op op) noexcept
    {
        Reg r;
        for (int i = 0; i < width; ++i)
            r.v[i] = op (x.v[i], y.v[i]);
        return r;
    }

    // Goes through integers because C++ has no bitwise operators on floats; memcpy keeps each bit
    // pattern intact, masks included.
    template <typename Op>
    inline Reg eachBits (Reg x, Reg y, Op op) noexcept
    {
        Reg r;
        for (int i = 0; i < width; ++i)
        {
            std::uint32_t a, b;
            std::memcpy (&a, &x.v[i], sizeof (a));
            std::memcpy (&b, &y.v[i], sizeof (b));
            r.v[i] = bitsAsFloat (op (a, b));
        }
        return r;
    }

    inline Reg load (const float* p) noexcept
    {
        Reg r;
        std::copy (p, p + width, r.v);
        return r;
    }
    inline void store (float* p, Reg x) noexcept
    {
        std::copy (x.v, x.v + width, p);
    }
    inline Reg broadcast (float x) noexcept
    {
        return {{x, x, x, x}};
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
    inline Reg bitAnd (Reg x, Reg y) noexcept
    {
        return eachBits (x, y, [] (std::uint32_t p, std::uint32_t q)
                         { return p & q; });
    }
    inline Reg bitOr (Reg x, Reg y) noexcept
    {
        return eachBits (x, y, [] (std::uint32_t p, std::uint32_t q)
                         { return p | q; });
    }
    // Inverts the first operand, as the SSE and-not does, so swapping the arguments changes the
    // result: an all-ones mask gives 0 and a zero mask gives y.
    inline Reg bitAndNot (Reg notThis, Reg y) noexcept
    {
        return eachBits (notThis, y, [] (std::uint32_t p, std::uint32_t q)
                         { return ~p & q; });
    }
    // The result must be a full 32-bit mask rather than 1.0f, so that it can select values through
    // bitAnd and bitAndNot.
    inline Reg lessThan (Reg x, Reg y) noexcept
    {
        Reg r;
        for (int i = 0; i < width; ++i)
            r.v[i] = bitsAsFloat (x.v[i] < y.v[i] ? 0xffffffffu : 0u);
        return r;
    }

#include "engine/DetectorLaneKernels.h"
} // namespace sse2_detectors
#endif

#if SYLVARET_LANES_AVX2
// Only AVX2 itself: with FMA allowed the compiler could fuse a multiply and an add, which rounds
// differently from the one-band loop.
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2_detectors
{
    using namespace lane_avx2;

    // _CMP_LT_OS is the same ordered comparison as _mm_cmplt_ps, so NaN lanes come out false here
    // too.
    inline Reg lessThan (Reg x, Reg y) noexcept
    {
        return _mm256_cmp_ps (x, y, _CMP_LT_OS);
    }

#include "engine/DetectorLaneKernels.h"
} // namespace avx2_detectors
#pragma GCC pop_options
#endif
} // namespace

DetectorLanes::DetectorLanes (InstructionSet set) noexcept
{
    // An explicit request for AVX2 still falls back to SSE2 when the processor lacks it.
    useAvx2 = (set == InstructionSet::avx2 || set == InstructionSet::automatic) && OversamplerLanes::hasAvx2();
#if !SYLVARET_LANES_AVX2
    useAvx2 = false;
#endif
}

// The envelope, fast, slow and filterState pointers are dereferenced here and again after each
// run, so they must be non-null and outlive the last run that includes the lane.
int DetectorLanes::add (const Lane& lane) noexcept
{
    if (count >= numBands)
        return -1;

    const auto k = count++;
    setFilter (k, lane.filter);
    rows[rowAttack][k] = lane.attack;
    rows[rowRelease][k] = lane.release;
    rows[rowWeightLeft][k] = lane.weightLeft;
    rows[rowWeightRight][k] = lane.weightRight;
    // Stored as a mask so that the choice of source can be made per lane without a branch.
    rows[rowSidechain][k] = bitsAsFloat (lane.sidechain ? 0xffffffffu : 0u);
    rows[rowIc1][k] = lane.filterState[0];
    rows[rowIc2][k] = lane.filterState[1];
    rows[rowEnvelope][k] = *lane.envelope;
    rows[rowFast][k] = *lane.fast;
    rows[rowSlow][k] = *lane.slow;
    // Stays set until clear(), since lanes cannot be removed singly.
    anySidechain = anySidechain || lane.sidechain;
    destinations[k] = {lane.filterState, lane.envelope, lane.fast, lane.slow};
    return k;
}

void DetectorLanes::run (const float* left, const float* right, const float* sidechainLeft, const float* sidechainRight,
                         int length, EnvelopeTimes times) noexcept
{
    if (count == 0 || length <= 0)
        return;

    // Leaves before anything is touched, so all states keep their values from the previous run.
    if (anySidechain && (sidechainLeft == nullptr || sidechainRight == nullptr))
        return;

    // Samples beyond subBlockSize are not processed; a caller with a longer block has to split it.
    length = std::min (length, subBlockSize);

    // The lanes past count in the last register run on zeros through a section that passes
    // its input, so they stay at zero.
    const auto used = std::min (numBands, count + 7 - (count + 7) % 8);
    // The padding rounds count up to a multiple of 8, the AVX2 register width: 9 lanes give 16 - 0
    // = 16, and 8 lanes give 15 - 7 = 8.
    const SvfCoefficients unused;

    for (int k = count; k < used; ++k)
    {
        // Clears whatever an earlier, larger set of lanes left in these columns. It has to come
        // before a1 and m0 are set, or it would wipe them.
        for (auto& row : rows)
            row[k] = 0.0f;

        rows[rowA1][k] = unused.a1;
        rows[rowM0][k] = unused.m0;
    }

#if SYLVARET_LANES_AVX2
    if (useAvx2)
        avx2_detectors::runAll (&rows[0][0], count, anySidechain, left, right, sidechainLeft, sidechainRight, length,
                                times.fastRise, times.fastFall, times.slowRise, times.slowFall);
    else
#endif
        sse2_detectors::runAll (&rows[0][0], count, anySidechain, left, right, sidechainLeft, sidechainRight, length,
                                times.fastRise, times.fastFall, times.slowRise, times.slowFall);

    // Padding lanes have no destination, so the copy stops at count rather than used.
    for (int k = 0; k < count; ++k)
    {
        const auto& to = destinations[k];
        to.filterState[0] = rows[rowIc1][k];
        to.filterState[1] = rows[rowIc2][k];
        *to.envelope = rows[rowEnvelope][k];
        *to.fast = rows[rowFast][k];
        *to.slow = rows[rowSlow][k];
    }
}
