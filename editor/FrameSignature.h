#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

class SylvaretProcessor;

namespace ui
{
class SpectrumView;

// One number for everything a display frame is drawn from besides its analyser and resonance
// curves: every parameter, the engine's display values and the view's own state. Two frames
// with the same signature differ only in those curves, so the rest of their picture can be
// kept.
class FrameSignature final
{
public:
    explicit FrameSignature (SylvaretProcessor& processor);

    juce::uint64 of (const SpectrumView& view) const;

private:
    SylvaretProcessor& processor;

    // The parameters' own values, read straight: asking each for its normalised value costs a
    // range conversion apiece.
    std::vector<const std::atomic<float>*> parameterValues;
    std::vector<const juce::AudioProcessorParameter*> otherParameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrameSignature)
};
} // namespace ui
