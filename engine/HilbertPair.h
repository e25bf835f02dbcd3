#pragma once

#include "engine/EngineConstants.h"

#include <juce_dsp/juce_dsp.h>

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

/** Runs one or two channels over n samples (n <= subBlockSize), each channel with its own state
    as tick keeps it. Chains A and B of both channels go side by side in the four lanes of one SIMD
    register (A left, A right, B left, B right); every lane does tick's arithmetic, so re and im are
    the same to the last bit. */
inline void runChannels (float* const state[2], int numChannels, const float* const input[2],
                         float* const re[2], float* const im[2], int n) noexcept
{
    using Lanes = juce::dsp::SIMDRegister<float>;

    if constexpr (Lanes::SIMDNumElements != 4)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            for (int i = 0; i < n; ++i)
            {
                const auto analytic = tick (state[c], input[c][i]);
                re[c][i] = analytic.re;
                im[c][i] = analytic.im;
            }
        }
    }
    else
    {
        // Lane l reads channel l % 2 of chain l / 2; a second channel that is not used runs on a
        // zero state and zero input and is never written back.
        float unused[hilbertStateSize]{};
        float* const laneState[2]{state[0], numChannels > 1 ? state[1] : unused};
        const auto* const second = numChannels > 1 ? input[1] : nullptr;

        const auto gather = [&laneState] (int chainOffset0, int chainOffset1, int index)
        {
            alignas (16) float v[4]{laneState[0][chainOffset0 + index], laneState[1][chainOffset0 + index],
                                    laneState[0][chainOffset1 + index], laneState[1][chainOffset1 + index]};
            return Lanes::fromRawArray (v);
        };

        const auto scatter = [&laneState, numChannels] (Lanes value, int chainOffset0, int chainOffset1, int index)
        {
            alignas (16) float v[4];
            value.copyToRawArray (v);
            laneState[0][chainOffset0 + index] = v[0];
            laneState[0][chainOffset1 + index] = v[2];

            if (numChannels > 1)
            {
                laneState[1][chainOffset0 + index] = v[1];
                laneState[1][chainOffset1 + index] = v[3];
            }
        };

        Lanes coefficient[4], in1[4], in2[4], out1[4], out2[4];

        for (int s = 0; s < 4; ++s)
        {
            alignas (16) const float a[4]{chainA[s], chainA[s], chainB[s], chainB[s]};
            coefficient[s] = Lanes::fromRawArray (a);
            in1[s] = gather (4 * s, 16 + 4 * s, 0);
            in2[s] = gather (4 * s, 16 + 4 * s, 1);
            out1[s] = gather (4 * s, 16 + 4 * s, 2);
            out2[s] = gather (4 * s, 16 + 4 * s, 3);
        }

        alignas (16) float lanesIn[subBlockSize][4];
        alignas (16) float lanesOut[subBlockSize][4];

        for (int i = 0; i < n; ++i)
        {
            const auto x0 = input[0][i];
            const auto x1 = second != nullptr ? second[i] : 0.0f;
            lanesIn[i][0] = x0;
            lanesIn[i][1] = x1;
            lanesIn[i][2] = x0;
            lanesIn[i][3] = x1;
        }

        for (int i = 0; i < n; ++i)
        {
            auto x = Lanes::fromRawArray (lanesIn[i]);

            for (int s = 0; s < 4; ++s)
            {
                const auto y = coefficient[s] * (x + out2[s]) - in2[s];
                in2[s] = in1[s];
                in1[s] = x;
                out2[s] = out1[s];
                out1[s] = y;
                x = y;
            }

            x.copyToRawArray (lanesOut[i]);
        }

        for (int s = 0; s < 4; ++s)
        {
            scatter (in1[s], 4 * s, 16 + 4 * s, 0);
            scatter (in2[s], 4 * s, 16 + 4 * s, 1);
            scatter (out1[s], 4 * s, 16 + 4 * s, 2);
            scatter (out2[s], 4 * s, 16 + 4 * s, 3);
        }

        // Chain A's output reaches re one sample late, through the delay at the end of the state.
        for (int c = 0; c < numChannels; ++c)
        {
            auto delayed = state[c][32];

            for (int i = 0; i < n; ++i)
            {
                re[c][i] = delayed;
                delayed = lanesOut[i][c];
                im[c][i] = lanesOut[i][2 + c];
            }

            state[c][32] = delayed;
        }
    }
}

static_assert (hilbertStateSize == 33, "eight sections of four states and one delay");
} // namespace hilbert
