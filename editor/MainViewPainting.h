#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SylvaretProcessor;

// What the main view paints besides its children: the readouts of the bottom and output
// panels, the band cards, the message line and the frame the overlays share. The texts and
// rectangles are worked out here, apart from the drawing, so each state can be checked alone.
namespace ui
{
class Look;
class SylvaretUI;

struct Readout
{
    juce::String text;
    juce::Colour colour;
};

// Match page: where the reference stands, and how much of this track has been learnt.
Readout matchStatusReadout (SylvaretProcessor& processor);
juce::String learntReadout (SylvaretProcessor& processor);

// Harmonics page: the layer's level and the note the pitch follower hears.
juce::String layerLevelReadout (SylvaretProcessor& processor);
Readout pitchReadout (SylvaretProcessor& processor);

// Resonance page: the average cut while the suppressor runs.
juce::String resonanceReadout (SylvaretProcessor& processor);

// Output panel: empty while auto gain is off.
juce::String autoGainReadout (SylvaretProcessor& processor);

// Band cards of the transient, saturation, width, delay and reverb tabs: the first eight
// bands that are on and of the tab's kind, in band order.
juce::Array<int> bandCardBands (SylvaretProcessor& processor, int tab);
juce::Rectangle<float> bandCardArea (juce::Rectangle<int> bottomPanel, int tab);
juce::Rectangle<float> bandCardBounds (juce::Rectangle<float> area, int card);

// The live value 0..1 a card's bar shows.
float bandCardLevel (SylvaretProcessor& processor, int tab, int band);

const char* bandCardHint (int tab);

// Where the live readouts of the current tab (and the output panel's auto gain) are drawn: the
// only parts of the panels that change between tab switches.
juce::RectangleList<int> readoutArea (const SylvaretUI& view);

// The message line fades out over its last 0.35 s.
float toastAlpha (double secondsLeft);
juce::Rectangle<float> toastBounds (const juce::String& text);

// The plate both overlays draw before their own contents, with its spaced title.
void paintOverlayFrame (juce::Graphics& g, juce::Rectangle<float> bounds, const Look& look, const juce::String& title);
} // namespace ui
