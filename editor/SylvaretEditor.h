#pragma once

#include "editor/SylvaretUI.h"

#include <juce_audio_processors/juce_audio_processors.h>

class SylvaretProcessor;

// The window the host shows: resizable at the design's aspect ratio, scaling the main view
// uniformly from its 1180 x 720 design space so that all of it fits the window.
class SylvaretEditor final : public juce::AudioProcessorEditor
{
public:
    explicit SylvaretEditor (SylvaretProcessor& p);
    ~SylvaretEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int designWidth = 1180;
    static constexpr int designHeight = 720;

    ui::SylvaretUI mainView;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SylvaretEditor)
};
