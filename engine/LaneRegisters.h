#pragma once

// The register operations the lane kernels are written against, one namespace per instruction
// set. A kernel file brings one set into its own namespace and includes its kernel there, so the
// same source compiles to SSE2 and to AVX2 with the same operations in the same order per lane.

// SYLVARET_LANES_X86 says that SSE2 is there (every x86-64 processor has it); SYLVARET_LANES_AVX2
// that the compiler can build AVX2 code beside it, to be chosen at run time.
#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE2__)
#include <immintrin.h>
#define SYLVARET_LANES_X86 1

namespace lane_sse2
{
using Reg = __m128;
constexpr int width = 4;

inline Reg load (const float* p) noexcept
{
    return _mm_load_ps (p);
}
inline void store (float* p, Reg x) noexcept
{
    _mm_store_ps (p, x);
}
inline Reg broadcast (float x) noexcept
{
    return _mm_set1_ps (x);
}
inline Reg add (Reg x, Reg y) noexcept
{
    return _mm_add_ps (x, y);
}
inline Reg sub (Reg x, Reg y) noexcept
{
    return _mm_sub_ps (x, y);
}
inline Reg mul (Reg x, Reg y) noexcept
{
    return _mm_mul_ps (x, y);
}
inline Reg bitAnd (Reg x, Reg y) noexcept
{
    return _mm_and_ps (x, y);
}
inline Reg bitOr (Reg x, Reg y) noexcept
{
    return _mm_or_ps (x, y);
}
inline Reg bitAndNot (Reg notThis, Reg y) noexcept
{
    return _mm_andnot_ps (notThis, y);
}
} // namespace lane_sse2

#if defined(__GNUC__)
#define SYLVARET_LANES_AVX2 1

// Only AVX2 itself: with FMA allowed the compiler could fuse a multiply and an add, which rounds
// differently from the scalar code the lanes must match.
#pragma GCC push_options
#pragma GCC target("avx2")
namespace lane_avx2
{
using Reg = __m256;
constexpr int width = 8;

// Unaligned moves: the Windows build cannot keep its stack 32-byte aligned.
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
inline Reg add (Reg x, Reg y) noexcept
{
    return _mm256_add_ps (x, y);
}
inline Reg sub (Reg x, Reg y) noexcept
{
    return _mm256_sub_ps (x, y);
}
inline Reg mul (Reg x, Reg y) noexcept
{
    return _mm256_mul_ps (x, y);
}
inline Reg bitAnd (Reg x, Reg y) noexcept
{
    return _mm256_and_ps (x, y);
}
inline Reg bitOr (Reg x, Reg y) noexcept
{
    return _mm256_or_ps (x, y);
}
inline Reg bitAndNot (Reg notThis, Reg y) noexcept
{
    return _mm256_andnot_ps (notThis, y);
}
} // namespace lane_avx2
#pragma GCC pop_options
#endif
#endif
