#pragma once

#include "engine/EngineConstants.h"

// The analytic-signal filter shared by harmonic generation and pitch follow: two chains of
// four second-order all-pass sections whose outputs, chain A's one sample late, are in
// quadrature across the audio band. A channel's state is hilbertStateSize floats: four per
// section (in[n-1], in[n-2], out[n-1], out[n-2]), chain A's sections first, then the delay.
namespace hilbert
{
inline constexpr float chainA[4]{0.4794009f, 0.8762185f, 0.97659755f, 0.9974992f};
inline constexpr float chainB[4]{0.1617585f, 0.7330289f, 0.94534963f, 0.99059916f};

inline float allPassTick (float a, float* state, float x) noexcept
{
    const auto y = a * (x + state[3]) - state[1];
    state[1] = state[0];
    state[0] = x;
    state[3] = state[2];
    state[2] = y;
    return y;
}

struct AnalyticSample
{
    float re;
    float im;
};

inline AnalyticSample tick (float* state, float x) noexcept
{
    auto a = x;
    auto b = x;

    for (int s = 0; s < 4; ++s)
        a = allPassTick (chainA[s], state + 4 * s, a);

    for (int s = 0; s < 4; ++s)
        b = allPassTick (chainB[s], state + 16 + 4 * s, b);

    const auto re = state[32];
    state[32] = a;
    return {re, b};
}

static_assert (hilbertStateSize == 33, "eight sections of four states and one delay");
} // namespace hilbert
