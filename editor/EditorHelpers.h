#pragma once

#include "processor/UserEdits.h"

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

class SylvaretProcessor;
struct FilterDesign;

// Small stateless helpers that every part of the editor shares: value texts, the letter-spaced
// captions, one-gesture parameter writes and the band response evaluation used for drawing.
namespace ui
{
juce::String formatHz (float hz);
juce::String formatDb (float db);
juce::String noteName (float hz, bool withCents);

// One line of text with extra pixels after every character, in the context's current font
// and colour, always centred vertically in the area.
void drawSpacedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     juce::Justification justification, float spacing);

// Writes a plain value as one complete host gesture; an unknown id does nothing.
void setParameterWithGesture (SylvaretProcessor& processor, const juce::String& parameterId, float plainValue);

// The parameter tree copies values into its state, and so into the undo history, only on its
// timer. Every edit boundary flushes first, so an edit's changes stay in its own transaction
// and an undo right after an edit takes back that edit. The edit that begins is the user's for
// as long as the result is held: what it writes without a gesture enters the history too.
[[nodiscard]] UserEdits::Edit beginUndoTransaction (SylvaretProcessor& processor, const juce::String& name = {});
void undoLastEdit (SylvaretProcessor& processor);
void redoLastEdit (SylvaretProcessor& processor);

// A menu, dialog or file chooser has the keyboard while it is open, and when it closes a host
// keeps it: the plug-in's shortcuts would go to the host. Every one of them, when it closes,
// gives the keys back to the outermost component around this one that takes them (the main
// view), window and all.
void takeBackKeyboardFocus (juce::Component& component);

float bandValue (SylvaretProcessor& processor, int band, const char* suffix);

float uiGainToDb (float gain);

// The design's analog prototype at a pre-warped frequency tan (pi f / fs): the digital
// filter's exact response at f, without a tan per call.
float filterChainMagnitudeDb (const FilterDesign& design, float warpedFrequency);

bool filterDesignEqual (const FilterDesign& a, const FilterDesign& b);

const char* kindValueLabel (int kind);

// A band's "gain" value as its kind reads it (drive, width, send level or plain dB).
juce::String formatBandValue (int kind, float gainDb);
} // namespace ui
