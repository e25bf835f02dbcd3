#pragma once

#include "engine/FilterDesign.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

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

    // Harmonic-cut bells: their states, and the designs of the current sub-block.
    BellBank bellState;

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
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
