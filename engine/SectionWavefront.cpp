#include "engine/SectionWavefront.h"
#include "engine/LaneRegisters.h"
#include "engine/OversamplerLanes.h"

#include <cstddef>

namespace
{
#if SYLVARET_LANES_X86
namespace sse2_wavefront
{
    using namespace lane_sse2;

    inline Reg lessEqual (Reg x, Reg y) noexcept
    {
        return _mm_cmple_ps (x, y);
    }
    inline Reg entering (float x, float y) noexcept
    {
        return _mm_setr_ps (0.0f, 0.0f, x, y);
    }
    inline Reg enter (Reg previous, Reg out) noexcept
    {
        return _mm_shuffle_ps (previous, out, _MM_SHUFFLE (1, 0, 3, 2));
    }
    inline int picker (int lane) noexcept
    {
        return lane;
    }
    inline void emit (Reg out, int lane, float* x, float* y) noexcept
    {
        const auto pair = lane == 0 ? out : _mm_movehl_ps (out, out);
        _mm_store_ss (x, pair);
        _mm_store_ss (y, _mm_shuffle_ps (pair, pair, _MM_SHUFFLE (1, 1, 1, 1)));
    }

#include "engine/SectionWavefrontKernel.h"
} // namespace sse2_wavefront
#endif

#if SYLVARET_LANES_AVX2
// Only AVX2 itself: with FMA allowed the compiler could fuse a multiply and an add, which rounds
// differently from one section after another.
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2_wavefront
{
    using namespace lane_avx2;

    inline Reg lessEqual (Reg x, Reg y) noexcept
    {
        return _mm256_cmp_ps (x, y, _CMP_LE_OS);
    }
    inline Reg entering (float x, float y) noexcept
    {
        return _mm256_setr_ps (0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, x, y);
    }
    inline Reg enter (Reg previous, Reg out) noexcept
    {
        // Each register moved up one section (two lanes), its top section into lanes 0 and 1.
        const auto up = _mm256_setr_epi32 (6, 7, 0, 1, 2, 3, 4, 5);
        return _mm256_blend_ps (_mm256_permutevar8x32_ps (out, up), _mm256_permutevar8x32_ps (previous, up), 0x03);
    }
    inline __m256i picker (int lane) noexcept
    {
        return _mm256_setr_epi32 (lane, lane + 1, 0, 0, 0, 0, 0, 0);
    }
    inline void emit (Reg out, __m256i pick, float* x, float* y) noexcept
    {
        const auto pair = _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (out, pick));
        _mm_store_ss (x, pair);
        _mm_store_ss (y, _mm_shuffle_ps (pair, pair, _MM_SHUFFLE (1, 1, 1, 1)));
    }

#include "engine/SectionWavefrontKernel.h"
} // namespace avx2_wavefront
#pragma GCC pop_options
#endif

#if SYLVARET_LANES_AVX2
// Asked once as the library loads, so the audio thread never meets a first-use guard.
const bool avx2Available = OversamplerLanes::hasAvx2();
#endif

bool useAvx2 (SectionWavefront::InstructionSet set) noexcept
{
#if SYLVARET_LANES_AVX2
    return set != SectionWavefront::InstructionSet::sse2 && avx2Available;
#else
    (void)set;
    return false;
#endif
}
} // namespace

void SectionWavefront::run (const SvfCoefficients* c, int count, float* left, float* right, int length,
                            const std::array<float*, 2>* states, InstructionSet set) noexcept
{
    if (length <= 0)
        return;

#if SYLVARET_LANES_X86
    // Four registers hold as many sections as can be in flight without the constants and states
    // spilling far beyond the register file.
    const auto avx2 = useAvx2 (set);
    const auto perRun = avx2 ? 16 : 8;

    for (int s = 0; s < count; s += perRun)
    {
        const auto these = count - s < perRun ? count - s : perRun;
#if SYLVARET_LANES_AVX2
        if (avx2)
            avx2_wavefront::runUpToFourRegisters (c + s, these, left, right, length, states + s);
        else
#endif
            sse2_wavefront::runUpToFourRegisters (c + s, these, left, right, length, states + s);
    }
#else
    (void)set;

    for (int s = 0; s < count; ++s)
    {
        for (int i = 0; i < length; ++i)
        {
            left[i] = c[s].tick (states[s][0][0], states[s][0][1], left[i]);
            right[i] = c[s].tick (states[s][1][0], states[s][1][1], right[i]);
        }
    }
#endif
}
