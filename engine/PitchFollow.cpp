// Pitch follow: harmonics H2..H6 of the detected note, made from the note's own fundamental
// in the unprocessed input and added to the harmonics bus, so the harmonic layer carries them.

#include "engine/BandEngine.h"
#include "engine/FilterDesign.h"
#include "engine/HilbertPair.h"

#include <algorithm>
#include <cmath>

namespace
{
// Per-sample step of a one-pole follower with time constant seconds.
float followerStep (double seconds, double sampleRate) noexcept
{
    return (float)(1.0 - std::exp (-1.0 / (seconds * sampleRate)));
}
} // namespace

void BandEngine::processPitchFollow (const ChunkContext& chunk, const EngineParams& params) noexcept
{
    auto& state = pitchFollowState;

    // A soloed band is heard without the layer's own additions; the voicing restarts from 0
    // so the harmonics fade in again when pitch follow comes back.
    if (!params.pfOn || !params.layerOn || !(params.pfAmount > 0.001f) || chunk.soloBand >= 0)
    {
        state.voicing = 0.0f;
        return;
    }

    const auto fs = sampleRate;
    const auto n = chunk.numSamples;
    const auto pitch = pitchDetector.pitch;
    const auto noteValid = chunk.trackingValid && pitch >= params.pfLow && pitch <= params.pfHigh && pitchDetector.confidence > 0.45f;

    if (noteValid)
    {
        if (state.followedPitch <= 0.0f)
        {
            state.followedPitch = pitch;
        }
        else if (std::abs (std::log (pitch / state.followedPitch)) > 0.03f)
        {
            // A new note retunes at once and dips the harmonics briefly, so the jump is not heard
            // as a glide through the filters.
            state.followedPitch = pitch;
            state.retriggerCountdown = (int)(0.007 * fs);
        }
        else
        {
            state.followedPitch = (pitch + state.followedPitch) * 0.5f;
        }
    }

    // Without a valid note the last pitch stays, so a fading note keeps its harmonics in tune.
    const auto f0 = state.followedPitch;

    if (!(f0 > 0.0f))
        return;

    const auto bandPass = bandPassSection (f0, 2.5f, fs);
    const auto highPass = highPassSection (1.4f * f0, 0.7071f, fs);
    const auto voicingUp = followerStep (0.01, fs);
    const auto voicingDown = followerStep (0.12, fs);
    const auto retriggerDown = followerStep (0.001, fs);
    const auto retriggerUp = followerStep (0.006, fs);
    const auto level = params.pfAmount * 0.8f;

    auto* gate = pitchFollowControl.getWritePointer (0);
    auto* voicing = pitchFollowControl.getWritePointer (1);
    const auto voicingTarget = noteValid ? 1.0f : 0.0f;

    for (int i = 0; i < n; ++i)
    {
        auto gateTarget = 1.0f;

        if (state.retriggerCountdown >= 1)
        {
            gateTarget = 0.0f;
            --state.retriggerCountdown;
        }

        state.retriggerGate += (gateTarget - state.retriggerGate) * (gateTarget < state.retriggerGate ? retriggerDown : retriggerUp);
        gate[i] = state.retriggerGate;

        state.voicing += (voicingTarget - state.voicing) * (voicingTarget > state.voicing ? voicingUp : voicingDown);
        voicing[i] = state.voicing;
    }

    const auto& h = params.pfH;
    const auto stereo = chunk.isStereo();

    // One channel's sample: the fundamental's phase, normalised by its envelope, drives the
    // Chebyshev polynomials, T_h (cos p) = cos (h p), so each harmonic sits at the
    // fundamental's level before its amount.
    auto generate = [&] (int c, float x, float control) noexcept
    {
        auto& pass1 = state.bandPassState[0][c];
        auto& pass2 = state.bandPassState[1][c];
        auto y = SvfSection::tick (bandPass, pass1[0], pass1[1], x);
        y = SvfSection::tick (bandPass, pass2[0], pass2[1], y);

        const auto analytic = hilbert::tick (state.hilbertState[c], y);
        const auto e = std::sqrt (analytic.re * analytic.re + analytic.im * analytic.im) + 1.0e-9f;
        const auto u = std::clamp (analytic.re / e, -1.0f, 1.0f);
        const auto t2 = 2.0f * u * u - 1.0f;
        const auto t3 = 2.0f * u * t2 - u;
        const auto t4 = 2.0f * u * t3 - t2;
        const auto t5 = 2.0f * u * t4 - t3;
        const auto t6 = 2.0f * u * t5 - t4;
        const auto harmonics = (h[0] * t2 + h[1] * t3 + h[2] * t4 + h[3] * t5 + h[4] * t6) * e * control;

        auto& high = state.highPassState[c];
        return SvfSection::tick (highPass, high[0], high[1], harmonics);
    };

    const auto* dryLeft = dryChunk.getReadPointer (0);
    const auto* dryRight = dryChunk.getReadPointer (1);
    auto* busLeft = harmonicsBus.getWritePointer (0);
    auto* busRight = harmonicsBus.getWritePointer (1);

    // Both channels in one pass: their filter chains are independent and overlap in the CPU.
    for (int i = 0; i < n; ++i)
    {
        const auto control = voicing[i] * gate[i] * level;
        busLeft[i] += generate (0, dryLeft[i], control);

        if (stereo)
            busRight[i] += generate (1, dryRight[i], control);
    }

    if (!stereo)
        juce::FloatVectorOperations::copy (harmonicsBus.getWritePointer (1), harmonicsBus.getReadPointer (0), n);
}
