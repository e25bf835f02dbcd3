#pragma once

#include "editor/Look.h"
#include "editor/Widgets.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class SylvaretProcessor;

namespace ui
{
// The motion page's overview: one small lane per band that is on (moving bands first, at most
// 16), each with its 16 steps and the running step. Clicking a lane selects its band.
class MotionLanes final : public juce::Component
{
public:
    explicit MotionLanes (SylvaretProcessor& processor);
    ~MotionLanes() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    // The bands shown, in lane order.
    juce::Array<int> visibleBands() const;

    // Lanes fill a 4 x 4 grid column by column.
    juce::Rectangle<float> laneBounds (int lane) const;

    int selectedBand = -1;
    std::function<void (int)> onSelect;
    SylvaretProcessor& processor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionLanes)
};

// The motion card under the display for the selected band: its FREQ, GAIN, Q and DEPTH, the
// shared SMOOTH and RATE, the pattern buttons and a 16-step editor drawn with the mouse.
class MotionPanel final : public juce::Component
{
public:
    MotionPanel (SylvaretProcessor& processor, Look& look);
    ~MotionPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;

    // Binds the card to a band; -1 hides it.
    void setBand (int newBand);

    // One of the pattern buttons: 0 GATE .. 5 RANDOM, 6 back to the shared pattern.
    void applyPattern (int pattern);

    // Draws the step under a position of the card; a drag fills every step it jumped over.
    void setStepFromMouse (juce::Point<float> position, bool dragging);

    struct PatternButtonInfo
    {
        const char* text;
        const char* tooltip;
    };

    static const std::array<PatternButtonInfo, 7> patternButtonInfo;

    // Where the 16 steps are drawn and edited, in card coordinates.
    static constexpr float stepAreaLeft = 222.0f;
    static constexpr float stepAreaRight = 608.0f;
    static constexpr float stepAreaTop = 40.0f;
    static constexpr float stepAreaBottom = 110.0f;

    std::function<void()> onClose;
    SylvaretProcessor& processor;
    Look& look;
    int band = -1;
    int lastStep = -1;

    Knob freqKnob{"FREQ", false, juce::Colour (palette::gold)};
    Knob gainKnob{"GAIN", true, juce::Colour (palette::gold)};
    Knob qKnob{"Q", false, juce::Colour (palette::gold)};
    Knob depthKnob{"DEPTH", false, juce::Colour (palette::gold)};
    Knob smoothKnob{"SMOOTH", false, juce::Colour (palette::gold)};
    juce::ComboBox rateBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> rateAttachment;
    std::array<juce::TextButton, 7> patternButtons;
    juce::TextButton closeButton;

private:
    juce::Path cardOutline() const;

    // Drawing or applying a pattern to a band that does not move would be silent: give it
    // full depth, as one host gesture.
    void raiseDepthIfStill();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionPanel)
};
} // namespace ui
