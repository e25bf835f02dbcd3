#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class SylvaretProcessor;

class SylvaretEditor final : public juce::AudioProcessorEditor
{
public:
    explicit SylvaretEditor (SylvaretProcessor& processor);
    ~SylvaretEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    SylvaretProcessor& sylvaret;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SylvaretEditor)
};
