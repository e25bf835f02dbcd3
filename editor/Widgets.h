#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class SylvaretProcessor;

// The small controls every panel is built from. Knobs and pills bind through the parameter
// tree's attachments; the selector and the bars write through the processor's parameter access.
namespace ui
{
// A rotary slider with its caption underneath; while hovered the caption gives way to the value.
class Knob final : public juce::Component
{
public:
    Knob (const juce::String& caption, bool bipolar, juce::Colour accent);
    ~Knob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Rebinds the knob; an id that no parameter has leaves it unbound.
    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);
    void setAccent (juce::Colour accent);

    juce::Slider slider;
    juce::String name;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    // The strip that shows the value or the caption lies outside the slider, which repaints
    // only itself as the mouse comes, goes and lets go; a panel that repaints seldom would keep
    // the wrong one. The knob repaints on these itself.
    struct HoverRepaint final : public juce::MouseListener
    {
        explicit HoverRepaint (Knob& k)
            : knob (k)
        {
        }

        void mouseEnter (const juce::MouseEvent&) override { knob.repaint(); }
        void mouseExit (const juce::MouseEvent&) override { knob.repaint(); }
        void mouseUp (const juce::MouseEvent&) override { knob.repaint(); }

        Knob& knob;
    };

    HoverRepaint hoverRepaint{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

// A row of options, one highlighted; bound either to a getter and setter or to a choice parameter.
class Segmented final : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Segmented (const juce::StringArray& options);
    ~Segmented() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    int getIndex() const;

    // The bound value may change elsewhere (host, undo, A/B): repaints only when the option
    // shown is no longer the one it holds.
    void refresh();

    juce::StringArray options;
    std::function<int()> getter;
    std::function<void (int)> setter;
    juce::Colour accent{0xffe1b062};
    SylvaretProcessor* processor = nullptr;
    juce::String parameterId;

private:
    int paintedIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Segmented)
};

// A row of 0..1 parameters drawn as bars; dragging across them draws their values.
class Bars final : public juce::Component, public juce::SettableTooltipClient
{
public:
    Bars();
    ~Bars() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    // Repaints only when a bar's parameter no longer has the value drawn.
    void refresh();

    juce::Colour accent{0xffe1b062};
    bool showLabels = false;
    SylvaretProcessor* processor = nullptr;
    juce::StringArray parameterIds;
    juce::StringArray labels;
    int lastIndex = -1;

private:
    void editAt (const juce::MouseEvent& e);
    void writeBar (int index, float value);
    float barValue (int index) const;

    std::vector<float> paintedValues;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Bars)
};

// A horizontal level bar from -60 to +6 dB with a tick at 0 dB; its owner feeds the level.
class Meter final : public juce::Component
{
public:
    Meter();
    ~Meter() override;

    void paint (juce::Graphics& g) override;

    juce::String label;
    float level = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};

// A toggle button drawn entirely by the look, optionally in the green/red "status" style.
class Pill final : public juce::TextButton
{
public:
    Pill (const juce::String& buttonText, bool status);
    ~Pill() override;

    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pill)
};

// The five-pointed star of the favourite button and the preset menu's markers.
juce::Path starPath (juce::Rectangle<float> area);
std::unique_ptr<juce::Drawable> starIcon (juce::Colour colour, bool filled);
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
