#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

// The per-band DSP state of the engine. A reset replaces the whole record with a default one,
// keeping only the oversampler, which is built on the message thread.
struct BandState
{
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
};
