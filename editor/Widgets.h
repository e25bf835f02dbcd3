#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SylvaretProcessor;

// The small controls the panels are built from. For now they carry their construction and
// members; drawing of captions, bars and meters, binding and editing come with their own work.
namespace ui
{
class Knob final : public juce::Component
{
public:
    Knob (const juce::String& caption, bool bipolar, juce::Colour accent);
    ~Knob() override;

    void resized() override;

    juce::Slider slider;
    juce::String name;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

class Segmented final : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Segmented (const juce::StringArray& options);
    ~Segmented() override;

    juce::StringArray options;
    std::function<int()> getter;
    std::function<void (int)> setter;
    juce::Colour accent{0xffe1b062};
    SylvaretProcessor* processor = nullptr;
    juce::String parameterId;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Segmented)
};

class Bars final : public juce::Component, public juce::SettableTooltipClient
{
public:
    Bars();
    ~Bars() override;

    juce::Colour accent{0xffe1b062};
    bool showLabels = false;
    SylvaretProcessor* processor = nullptr;
    juce::StringArray parameterIds;
    juce::StringArray labels;
    int lastIndex = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Bars)
};

class Meter final : public juce::Component
{
public:
    Meter();
    ~Meter() override;

    juce::String label;
    float level = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};

class Pill final : public juce::TextButton
{
public:
    Pill (const juce::String& buttonText, bool status);
    ~Pill() override;

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pill)
};
} // namespace ui

namespace tessvale
{
class FavouriteStar final : public juce::Button
{
public:
    explicit FavouriteStar (const juce::String& buttonName);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    bool isFavourite = false;
    juce::Colour onColour{0xffffa500};
    juce::Colour offColour{0xff808080};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavouriteStar)
};
} // namespace tessvale
