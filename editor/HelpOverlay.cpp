/*
 * Sets up, shows, hides and paints the page that explains the controls. The text is a fixed table,
 * and each row's kind picks the colour of its dot. The click handlers only change visibility,
 * while the paint method lays the rows out at a fixed pitch, so the table's length and the
 * overlay's height have to agree.
 */
#include "editor/HelpOverlay.h"

#include "editor/MainViewPainting.h"
#include "editor/SylvaretUI.h"

// The shortcuts answer to the platform's command key, and the page names it as that platform does.
#if JUCE_MAC
#define SYLVARET_COMMAND_KEY "Cmd"
#else
// A string literal, so it joins the neighbouring literals of a row at compile time.
#define SYLVARET_COMMAND_KEY "Ctrl"
#endif

namespace ui
{
// Delay shares the Width row, so it has no dot of its own.
const std::array<HelpRow, 11> helpRows{{
    {-1, "Each tab is its own layer on the same display. One click on an empty spot adds a band of that kind; "
         "with a band open the click closes its panel. Drag on empty space = select several, then move them together."},
    {-1, "Drag a node: frequency + value (Shift = fine, " SYLVARET_COMMAND_KEY " = frequency only). Scroll: Q / width. "
         "Delete / double-click: remove. " SYLVARET_COMMAND_KEY "+A: all. BYPASS (panel / power icon): A/B a band while "
         "you SOLO it."},
    {0, "EQ: bell, shelves, cuts, notch, tilt. RANGE + THRESHOLD make it dynamic (a compressor for one region); "
        "EXT SC lets another track move it."},
    {1, "HARMONICS: clean overtones of the region (exact 2nd-6th, follow fast notes without crackle). Below zero = "
        "its overtones are reduced instead."},
    {2, "TRANSIENT: SHAPE = attack (node) and sustain (diamond). PUNCH = harder hit: attack up + body compressed "
        "(COMP), level kept by automatic make-up."},
    {3, "SATURATION: drives the region through a character (tube, tape, analog, digital, even, odd). Below zero = "
        "that character's overtones are cut."},
    {4, "WIDTH: the region's side level (narrower / wider) + HAAS (right channel a few ms later). DELAY: only the "
        "region echoes - TIME, FEEDBACK, PING-PONG."},
    {6, "REVERB: only the region goes into a room - SIZE, DAMP (darker tail), PRE-DELAY (keeps it upfront). "
        "RIGHT-CLICK a node: change it to any other kind, duplicate it."},
    {7, "RESONANCE: ringing frequencies go down only while they ring. LIFT pulls the weak partials up toward their "
        "neighbours. Drag FOCUS on the display."},
    {8, "MOTION: click = a moving EQ band, RIGHT-CLICK = a moving band of any kind (harmonics, saturation, delay "
        "...). Click a node: 16 steps, GATE / RAMP / PULSE..., DEPTH, RATE."},
    {-1, "A / B, COPY, UNDO / REDO, AUTO GAIN (equal loudness), DELTA (hear only the change), FREEZE (ghost "
         "spectrum), MATCH (EQ tab)."},
}};

#undef SYLVARET_COMMAND_KEY

void SylvaretUI::setUpHelpOverlay()
{
    // The -1 is the z-order and puts the button in front of the overlay's other children.
    helpOverlay.addAndMakeVisible (helpCloseButton, -1);
    helpCloseButton.onClick = [this]
    { onHelpCloseClicked(); };
}

void SylvaretUI::onHelpClicked()
{
    helpOverlay.setVisible (!helpOverlay.isVisible());
    // Hidden whichever way the help page was toggled, so the two overlays are not left open
    // together.
    settingsOverlay.setVisible (false);
}

void SylvaretUI::onHelpCloseClicked()
{
    helpOverlay.setVisible (false);
}

void SylvaretUI::paintHelpOverlay (juce::Graphics& g)
{
    const auto bounds = helpOverlay.getLocalBounds();
    paintOverlayFrame (g, bounds.toFloat(), look, "HOW IT WORKS");

    g.setFont (juce::Font (13.5f, juce::Font::plain));

    for (int i = 0; i < (int)helpRows.size(); ++i)
    {
        const auto& row = helpRows[(size_t)i];
        // The first row starts at 66 and the eleventh at 66 + 40 * 10 = 466, with its text box
        // ending at 500. One more row would reach 540, so check the overlay's height before adding
        // any.
        const auto y = 66 + 40 * i;

        // Rows of no page carry -1, which must not reach kindColour().
        g.setColour (row.kind < 0 ? juce::Colour (palette::brightText) : kindColour (row.kind));
        g.fillEllipse (34.0f, (float)y + 7.0f, 6.0f, 6.0f);

        g.setColour (juce::Colour (palette::text));
        // The width leaves 50 pixels on the left and 40 on the right. Text too long for two lines
        // is squeezed and then cut with an ellipsis, so keep rows short.
        g.drawFittedText (row.text, 50, y, bounds.getWidth() - 90, 34, juce::Justification::topLeft, 2);
    }
}
} // namespace ui
