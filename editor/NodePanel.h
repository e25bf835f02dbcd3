#pragma once

#include "editor/Look.h"
#include "editor/Widgets.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SylvaretProcessor;

namespace ui
{
// The band card under the display: every control of one band, only those its kind uses,
// coloured and captioned for that kind, with the engine's live readouts. The spectrum view
// owns it and chooses the band; the main view refreshes its type-dependent parts at 20 Hz.
class NodePanel final : public juce::Component
{
public:
    NodePanel (SylvaretProcessor& processor, Look& look);
    ~NodePanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool hitTest (int x, int y) override;

    // Rebinds every control to a band and restyles the card for its kind; -1 hides the card
    // and leaves the old bindings until the next band is shown.
    void setBand (int newBand);

    // What follows the EQ type, the transient mode and the solo band without a rebind; a kind
    // changed elsewhere rebinds the card.
    void refreshTypeDependent();

    void onSoloClicked();
    void setTransientMode (int mode);
    int regionIndex() const;
    void setRegion (int index);

    std::function<void()> onDelete;
    std::function<void()> onClose;
    SylvaretProcessor& processor;
    Look& look;
    int band = -1;
    int kind = 0;

    Pill soloPill{"SOLO", false};
    Pill sidechainPill{"EXT SC", false};
    Pill bypassPill{"BYPASS", false};
    juce::TextButton deleteButton{"DELETE"};
    juce::TextButton closeButton;
    juce::ComboBox typeBox, slopeBox, placementBox, followBox;
    Knob freqKnob{"FREQ", false, juce::Colour (palette::gold)};
    Knob gainKnob{"GAIN", true, juce::Colour (palette::gold)};
    Knob qKnob{"Q", false, juce::Colour (palette::gold)};
    Knob sustainKnob{"SUSTAIN", true, juce::Colour (palette::gold)};
    Knob rangeKnob{"RANGE", true, juce::Colour (palette::gold)};
    Knob thresholdKnob{"THRESHOLD", false, juce::Colour (palette::gold)};
    Knob attackKnob{"ATTACK", false, juce::Colour (palette::gold)};
    Knob releaseKnob{"RELEASE", false, juce::Colour (palette::gold)};
    Knob attackTimeKnob{"ATK TIME", false, juce::Colour (palette::gold)};
    Knob decayKnob{"DECAY", false, juce::Colour (palette::gold)};
    Knob haasKnob{"HAAS", false, juce::Colour (palette::gold)};
    Knob feedbackKnob{"FEEDBACK", false, juce::Colour (palette::gold)};
    Knob sizeKnob{"SIZE", false, juce::Colour (palette::gold)};
    Knob dampKnob{"DAMP", false, juce::Colour (palette::gold)};
    Knob preDelayKnob{"PRE-DELAY", false, juce::Colour (palette::gold)};
    Pill pingPongPill{"PING-PONG", false};
    juce::ComboBox delayTimeBox;
    Segmented targetSelector{{"ALL", "ATTACK", "SUSTAIN"}};
    Segmented characterSelector{{"TUBE", "TAPE", "ANLG", "DIGI", "EVEN", "ODD"}};
    Segmented flavourSelector{{"WARM", "EVEN", "ODD", "OCTAVE", "RICH"}};
    Segmented regionSelector{{"BELL", "LOW", "HIGH"}};
    Segmented transientModeSelector{{"SHAPE", "PUNCH"}};

    using ComboAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    std::unique_ptr<ComboAttachment> delayTimeAttachment, typeAttachment, slopeAttachment, placementAttachment,
        followAttachment;

    // Where the transient meter is drawn; empty for every kind but Transient.
    juce::Rectangle<int> liveArea;

private:
    juce::Range<float> tabShoulders() const;
    juce::Path cardOutline() const;
    float value (const char* suffix) const;
    void bindCombo (std::unique_ptr<ComboAttachment>& attachment, juce::ComboBox& box, const char* suffix);
    void paintReadouts (juce::Graphics& g);
    void paintTransientMeter (juce::Graphics& g, juce::Colour colour);
    juce::Rectangle<int> statusLine() const;

    // The engine readouts as last painted. The display repaints the card whenever its own
    // picture changes, which these values do not decide: the card repaints them itself.
    int paintedLevelDb = 0;
    float paintedTransient = 0.0f, paintedTransientGainDb = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NodePanel)
};
} // namespace ui
