#pragma once

#include "engine/FilterDesign.h"
#include "engine/OversamplerLanes.h"

#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <cstring>
#include <memory>

inline bool sameBits (float a, float b) noexcept
{
    std::uint32_t x, y;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    return x == y;
}

// The last argument and result of a costly scalar function (a logarithm, an exponential, a
// tangent): the same argument to the bit gives the same result without calling it again.
struct ScalarMemo
{
    template <typename Function>
    float operator() (float argument, Function&& function) noexcept
    {
        if (!valid || !sameBits (argument, lastArgument))
        {
            lastArgument = argument;
            lastResult = function (argument);
            valid = true;
        }

        return lastResult;
    }

    float lastArgument = 0.0f;
    float lastResult = 0.0f;
    bool valid = false;
};

// The last section made from a filter type, g and Q: the same three to the bit give the same
// section without working out its constants again.
struct SectionMemo
{
    template <typename Function>
    const SvfCoefficients& operator() (int type, float g, float q, Function&& function) noexcept
    {
        if (type != lastType || !sameBits (g, lastG) || !sameBits (q, lastQ))
        {
            lastType = type;
            lastG = g;
            lastQ = q;
            lastResult = function (type, g, q);
        }

        return lastResult;
    }

    int lastType = -1;
    float lastG = 0.0f;
    float lastQ = 0.0f;
    SvfCoefficients lastResult;
};

// The per-band DSP state of the engine. A reset replaces the whole record with a default one,
// keeping only the oversampler, which is built on the message thread; so every default below
// is also the value after a reset.
struct BandState
{
    // Band filter: the previous sub-block's design, which the next one interpolates from.
    FilterDesign design;
    bool hasDesign = false;
    int designType = -1;
    int designSlope = -1;
    CascadeState filterState{};
    OnePoleState onePoleState{};
    // What design was made from besides its type and slope, and its per-sample constants: a
    // sub-block whose inputs are the same to the bit runs these again without designing.
    float designFrequency = 0.0f;
    float designGain = 0.0f;
    float designQ = 0.0f;
    PreparedDesign prepared;

    // Smoothed parameters, seeded from their targets the first time the band runs.
    float logFreq = 0.0f;
    float gainDb = 0.0f;
    float q = 1.0f;
    float harm = 0.0f;
    float sustain = 0.0f;
    float motion = 1.0f;
    float harmonicAmount = 0.0f;
    // The amount the previous chunk's harmonics ended at: the next chunk glides from there, so
    // a change of amount never steps the harmonics at a chunk boundary. Below 0 until the band
    // has run a chunk: a band that comes on starts at its amount, like its other values.
    float generatedAmount = -1.0f;
    // The kind the amount above was made by: another kind's harmonics are no level to glide from.
    int generatedKind = -1;
    bool initialised = false;

    // Level detector and transient follower.
    float detectorState[2]{};
    float envelope = 0.0f;
    float fastEnvelope = 0.0f;
    float slowEnvelope = 0.0f;
    float transient = 0.0f;
    float lastMotionGain = 1.0f;

    // Harmonic generation: band split, post filters and the Hilbert pair per channel.
    float splitState[2][2]{};
    float postHighPassState[2][2]{};
    float postLowPassState[2]{};
    float hilbertState[2][hilbertStateSize]{};

    // Punch mode of a Transient band; a slow level below -150 dB means not yet measured.
    float punchSlowLevelDb = -200.0f;
    float punchMeanGain = 0.0f;
    float punchWeightedGain = 0.0f;
    float punchWeight = 0.0f;

    // Harmonic-cut bells: their states, and the designs of the current sub-block with what
    // they were made from (frequency, gain, motion, Q, kind, flavour, character).
    BellBank bellState;
    SvfCoefficients preparedBells[bellBankSize]{};
    float bellInputs[4]{};
    int bellChoices[3]{};
    bool bellsDesigned = false;

    // The band's costly scalar functions of slowly changing values.
    ScalarMemo logTargetMemo; // ln of the held target frequency
    ScalarMemo frequencyMemo; // exp of logFreq
    ScalarMemo prewarpMemo;   // tan (pi F / fs)
    ScalarMemo attackMemo, releaseMemo, transientRiseMemo, transientFallMemo;
    SectionMemo detectorSectionMemo;

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    // The filter states of the band's oversampling, which the engine's OversamplerLanes runs
    // with the oversampler's coefficients; they start empty with every new oversampler.
    OversamplerLaneState oversamplerState;
    float harmonicsLevel = 0.0f;

    // Haas widening. haasRunning tells whether the previous sub-block ran the Haas step, so a
    // restart can clear what the line still holds from the last time.
    float haasFilterState[2]{};
    int haasWritePos = 0;
    bool haasRunning = false;

    // Delay and Reverb band input filters and the delay feedback low-pass.
    float delayFilterState[2][2]{};
    float delayFeedbackState[2]{};
    float reverbFilterState[2][2]{};
};
