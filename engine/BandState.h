#pragma once

#include "engine/EngineConstants.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

// The per-band DSP state of the engine. A reset replaces the whole record with a default one,
// keeping only the oversampler, which is built on the message thread.
struct BandState
{
    float logFreq = 0.0f;
    float gainDb = 0.0f;
    float q = 1.0f;
    float harm = 0.0f;
    float harmonicAmount = 0.0f;
    float transient = 0.0f;
    float lastMotionGain = 1.0f;

    // Harmonic generation: band split, Hilbert pair and post filters, per channel.
    float splitState[2][2]{};
    float postHighPassState[2][2]{};
    float postLowPassState[2]{};
    float hilbertState[2][hilbertStateSize]{};

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    float harmonicsLevel = 0.0f;
};
