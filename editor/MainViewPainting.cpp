/*
 * Draws what the main view shows around its child components, in two layers: a backdrop of header,
 * panels and titles, and over it the readouts that change while a tab stays open.
 * SylvaretUI::paint asks for the backdrop under a key made from the tab and the logo, then
 * paintReadouts picks what to draw for the current tab. Texts, bar levels and card rectangles come
 * from free functions that draw nothing. readoutArea repeats the box numbers used by the paint
 * functions, so moving a live readout means changing both places. The fading message is drawn
 * separately, after the children.
 */
#include "editor/MainViewPainting.h"

#include "editor/EditorHelpers.h"
#include "editor/Look.h"
#include "editor/SylvaretUI.h"
#include "processor/SylvaretProcessor.h"

namespace ui
{
namespace
{
    // The message box is centred on this width and the backdrop gradient ends at the height below,
    // so both are laid out in these fixed units and not in the component's current size.
    constexpr float designWidth = 1180.0f;
    constexpr float designHeight = 720.0f;
    // Four columns of two rows, which is what bandCardBounds fits into the width of the area; a
    // ninth card would start a fifth column outside it.
    constexpr int maxBandCards = 8;
    constexpr double toastFadeSeconds = 0.35;

    juce::Font plainFont (float height)
    {
        return juce::Font (height, juce::Font::plain);
    }

    bool isOn (SylvaretProcessor& processor, const char* id)
    {
        return processor.getParameterValue (id) > 0.5f;
    }

    // A tab number doubles as a band kind here. The test is a range, so it holds only while the
    // kinds with cards are numbered in one run from kindTransient to kindReverb.
    bool showsBandCards (int tab)
    {
        return tab >= kindTransient && tab <= kindReverb;
    }

    void paintPanel (juce::Graphics& g, juce::Rectangle<int> panel)
    {
        const auto r = panel.toFloat();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff151b25), 0.0f, r.getY(),
                                                 juce::Colour (palette::cardBottom), 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (r, 9.0f);

        g.setColour (juce::Colour (palette::outline));
        // The half-pixel inset centres the one-pixel stroke on whole pixels inside the panel. The
        // limits keep an empty panel from giving a negative size.
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f),
                                std::max (r.getHeight() - 1.0f, 0.0f), 9.0f, 1.0f);
    }

    void drawReadout (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
                      juce::Justification justification = juce::Justification::centredLeft)
    {
        // Colour and font are whatever the caller set last. The final argument shortens a text
        // that is too long with an ellipsis, so it stays within its box.
        g.drawText (text, box, justification, true);
    }

    void paintHeader (SylvaretUI& view, juce::Graphics& g, juce::Colour kind)
    {
        const auto& logo = view.logo;
        // Scales the logo to 24 units high with its proportions kept: a 120 x 60 image gives a
        // width of 48, and the title then starts at 78. The division needs a logo with a height,
        // which is why paintBackdrop checks that it is valid first.
        const auto w = (float)logo.getWidth() * 24.0f / (float)logo.getHeight();
        g.drawImage (logo, {16.0f, 14.0f, w, 24.0f}, juce::RectanglePlacement::centred, false);

        g.setColour (juce::Colour (palette::brightText));
        g.setFont (view.look.font (19.0f));
        drawSpacedText (g, "SYLVARET", {w + 30.0f, 10.0f, 220.0f, 32.0f}, juce::Justification::left, 2.2f);

        g.setColour (kind.withAlpha (0.9f));
        g.setFont (view.look.font (7.5f));
        drawSpacedText (g, "ADAPTIVE HARMONIC EQ", {w + 32.0f, 34.0f, 220.0f, 12.0f}, juce::Justification::left, 1.4f);
    }

    // Expects the font to be set already by paintReadouts. The status and learnt boxes are the
    // same two that readoutArea lists for tab 0.
    void paintMatchReadouts (SylvaretUI& view, juce::Graphics& g)
    {
        const auto panel = view.bottomPanelBounds;
        const auto status = matchStatusReadout (view.processor);
        g.setColour (status.colour);
        drawReadout (g, status.text, {panel.getX() + 180, panel.getY() + 9, 420, 22});

        g.setColour (juce::Colour (palette::dimText));
        drawReadout (g, learntReadout (view.processor), {panel.getX() + 712, panel.getY() + 9, 216, 22},
                     juce::Justification::centredRight);

        // This advice never changes, so readoutArea has no box for it.
        g.drawFittedText ("MATCH writes EQ bands that move this track toward the reference. Pick a reference, "
                          "play this track a few seconds, press MATCH.",
                          {panel.getX() + 334, panel.getY() + 72, 594, 36}, juce::Justification::centredLeft, 2);
    }

    void paintHarmonicsReadouts (SylvaretUI& view, juce::Graphics& g)
    {
        // The level stands right of the SOLO pill, which would hide the start of it at the
        // panel's own inset.
        const auto solo = view.layerSoloPill.getBounds();
        g.setColour (juce::Colour (palette::dimText));
        drawReadout (g, layerLevelReadout (view.processor), {solo.getRight() + 12, view.bottomPanelBounds.getY() + 9, 90, 22});

        const auto pitch = pitchReadout (view.processor);
        // The pitch text hangs on the pill's own bounds, so it follows when the pill is moved;
        // readoutArea works from the same pill.
        const auto pill = view.followPitchPill.getBounds();
        g.setColour (pitch.colour);
        drawReadout (g, pitch.text, {pill.getRight() + 12, pill.getY(), 220, 24});
    }

    void paintBandCards (SylvaretUI& view, juce::Graphics& g, juce::Colour kind)
    {
        const auto tab = view.currentTab;
        const auto area = bandCardArea (view.bottomPanelBounds, tab);
        const auto bands = bandCardBands (view.processor, tab);

        for (int j = 0; j < bands.size(); ++j)
        {
            const auto band = bands[j];
            const auto card = bandCardBounds (area, j);
            // One column, a quarter of the area, as in bandCardBounds. The card itself is 12
            // narrower, so the widths below are taken from the column: an area of 928 gives a
            // column of 232 and a card of 220.
            const auto c = area.getWidth() * 0.25f;
            const auto x = card.getX();
            const auto y = card.getY();

            g.setColour (juce::Colour (palette::control));
            g.fillRoundedRectangle (card, 5.0f);

            g.setColour (kind);
            g.fillEllipse (x + 7.0f, y + 7.0f, 6.0f, 6.0f);

            g.setColour (juce::Colour (palette::brightText));
            g.setFont (juce::Font (11.0f, juce::Font::bold));
            g.drawText (juce::String (band + 1) + "  " + formatHz (bandValue (view.processor, band, "freq")),
                        juce::Rectangle<float> (x + 18.0f, y, std::max (c - 30.0f, 0.0f), 18.0f),
                        juce::Justification::centredLeft, true);

            // The bar starts 7 inside the card, and taking 26 off the column leaves 7 free on the
            // right as well: for a column of 232 the track is 206 wide in a card of 220.
            const auto trackWidth = std::max (c - 26.0f, 0.0f);
            const auto level = bandCardLevel (view.processor, tab, band);
            g.setColour (juce::Colour (palette::background));
            g.fillRoundedRectangle (x + 7.0f, y + 21.0f, trackWidth, 5.0f, 2.0f);
            g.setColour (kind);
            g.fillRoundedRectangle (x + 7.0f, y + 21.0f, std::max (trackWidth * level, 0.0f), 5.0f, 2.0f);
        }

        // The card titles leave a bold font behind, so the plain one is set again for the hint and
        // the label below.
        g.setFont (plainFont (11.5f));
        g.setColour (juce::Colour (palette::dimText));

        if (bands.isEmpty())
            g.drawFittedText (bandCardHint (tab), area.toNearestInt(), juce::Justification::centredLeft, 3);

        // The label stands beside the solo pill, in the strip on the left that bandCardArea keeps
        // clear of cards on this tab.
        if (tab == kindSaturation)
        {
            const auto solo = view.saturationSoloPill.getBounds();
            drawReadout (g, "overtone layer", {solo.getRight() + 10, solo.getY(), 120, 24});
        }
    }

    void paintReadouts (SylvaretUI& view, juce::Graphics& g, juce::Colour kind)
    {
        // Set before the branches because the resonance and motion texts use this font and colour
        // without setting their own.
        g.setFont (plainFont (11.5f));
        g.setColour (juce::Colour (palette::dimText));

        const auto tab = view.currentTab;

        if (tab == 0)
        {
            paintMatchReadouts (view, g);
        }
        else if (tab == 1)
        {
            paintHarmonicsReadouts (view, g);
        }
        else if (showsBandCards (tab))
        {
            paintBandCards (view, g, kind);
        }
        else if (tab == 7)
        {
            const auto listen = view.resoListenPill.getBounds();
            drawReadout (g, resonanceReadout (view.processor), {listen.getRight() + 14, listen.getY(), 160, 22});
        }
        else if (tab == 8)
        {
            const auto panel = view.bottomPanelBounds;
            drawReadout (g, "click the display to add a moving band  |  click a node or a lane to edit its pattern",
                         {panel.getX() + 120, panel.getY() + 9, 560, 22});
        }

        // Drawn on every tab, after the tab's own readouts. Font and colour are set again below
        // because the branches above may have changed them.
        const auto autoGain = autoGainReadout (view.processor);

        if (autoGain.isNotEmpty())
        {
            const auto panel = view.outputPanelBounds;
            g.setFont (plainFont (11.5f));
            g.setColour (juce::Colour (palette::dimText));
            drawReadout (g, autoGain, {panel.getRight() - 96, panel.getY() + 9, 86, 22}, juce::Justification::centredRight);
        }
    }
} // namespace

//==============================================================================
Readout matchStatusReadout (SylvaretProcessor& processor)
{
    // A new file being analysed keeps the old reference in force, so the line stays bright.
    const auto colour = juce::Colour (processor.hasMatchReference ? palette::brightText : palette::dimText);

    // Tested first, so the line reports the running analysis even when an earlier reference is
    // still held.
    if (processor.referenceLoading.load())
        return {"analysing file...", colour};

    if (processor.hasMatchReference)
        return {"reference: " + processor.parameters.state.getProperty ("matchRefName", "").toString(), colour};

    return {"reference: none - drop an audio file on the display", colour};
}

juce::String learntReadout (SylvaretProcessor& processor)
{
    // The cast drops the fraction, so 12.9 captured seconds still read as 12 and the count moves
    // on only when a second is complete.
    return "learnt " + juce::String ((int)processor.getCapturedSeconds()) + " s of this track";
}

juce::String layerLevelReadout (SylvaretProcessor& processor)
{
    const auto level = processor.engine.layerLevel.load();

    // Zero never reaches the conversion to dB; a level at or below this tiny limit reads as silent
    // instead of as a huge negative number.
    if (level > 1.0e-6f)
        return juce::String (uiGainToDb (level), 1) + " dB";

    return "silent";
}

Readout pitchReadout (SylvaretProcessor& processor)
{
    const auto following = isOn (processor, "pfOn");
    // Confidence and pitch are loaded once each, so the colour and the text below are decided from
    // the same values even if the engine stores new ones meanwhile.
    const auto confidence = processor.engine.pitchConfidence.load();
    const auto hz = processor.engine.pitchHz.load();
    const auto colour = juce::Colour (following && confidence > 0.45f ? palette::brightText : palette::dimText);

    if (!following)
        return {"adds H2 - H6 of the played note", colour};

    // The note appears above a confidence of 0.3 but turns bright only above 0.45. At 0.4 with 220
    // Hz the note is shown dimmed; at 0.2, or with a pitch of 0, the listening text stands
    // instead.
    if (confidence > 0.3f && hz > 0.0f)
        return {noteName (hz, false) + "  " + juce::String (hz, 1) + " Hz", colour};

    return {"listening for a note", colour};
}

juce::String resonanceReadout (SylvaretProcessor& processor)
{
    if (isOn (processor, "resoOn"))
        return "avg cut " + juce::String (processor.engine.resonanceAverageCut.load(), 1) + " dB";

    return "off - no latency";
}

juce::String autoGainReadout (SylvaretProcessor& processor)
{
    // The empty string tells paintReadouts to draw nothing.
    if (!isOn (processor, "autoGain"))
        return {};

    const auto db = processor.engine.autoGainDb.load();
    // The plus sign starts at 0.05 so that a value rounding to zero goes without one: 0.04 gives
    // "auto 0.0 dB", 1.5 gives "auto +1.5 dB", and -3 brings its own minus sign.
    return "auto " + juce::String (db > 0.05f ? "+" : "") + juce::String (db, 1) + " dB";
}

juce::Array<int> bandCardBands (SylvaretProcessor& processor, int tab)
{
    juce::Array<int> bands;

    // Stops as soon as eight bands are found, so further matching bands get no card. Parameter
    // values are floats, hence the 0.5 threshold for the switch and the cast for the kind.
    for (int b = 0; b < numBands && bands.size() < maxBandCards; ++b)
        if (bandValue (processor, b, "on") >= 0.5f && (int)bandValue (processor, b, "kind") == tab)
            bands.add (b);

    return bands;
}

juce::Rectangle<float> bandCardArea (juce::Rectangle<int> bottomPanel, int tab)
{
    // Insets of 14 at the sides and 34 at the top, with 44 off the height. Two rows of cards need
    // 70 (38 + 32), so they fit from a panel height of 114. The limits stop a small panel from
    // giving negative sizes.
    juce::Rectangle<float> area ((float)bottomPanel.getX() + 14.0f, (float)bottomPanel.getY() + 34.0f,
                                 (float)std::max (bottomPanel.getWidth() - 28, 0),
                                 (float)std::max (std::max (bottomPanel.getHeight() - 20, 0) - 24, 0));

    // The saturation page keeps its own controls on the left.
    if (tab == kindSaturation)
        area = area.withTrimmedLeft (310.0f);

    return area;
}

juce::Rectangle<float> bandCardBounds (juce::Rectangle<float> area, int card)
{
    // Cards fill downwards first, then to the right. Card 5 is in column 2 (5 / 2), lower row (5 %
    // 2): in an area 928 wide it stands 464 right and 38 down, 220 wide. Rows are 38 apart and
    // cards 32 high, leaving a gap of 6.
    const auto column = area.getWidth() * 0.25f;
    return {area.getX() + (float)(card / 2) * column, area.getY() + (float)(card % 2) * 38.0f, column - 12.0f, 32.0f};
}

float bandCardLevel (SylvaretProcessor& processor, int tab, int band)
{
    const auto& engine = processor.engine;

    if (tab == kindTransient)
        return engine.bandTransient[band].load();

    // Maps -66 dB to an empty bar and -12 dB to a full one, clamped at both ends: -39 dB gives 27
    // / 54, half the bar.
    if (tab == kindSaturation)
        return juce::jlimit (0.0f, 1.0f, (uiGainToDb (engine.bandHarmonicsLevel[band].load()) + 66.0f) / 54.0f);

    // The node's gain sets the bar, -30 dB being empty and +9 dB full, and the engine's motion
    // value then scales it. At 0 dB that is 30 / 39, about 0.77, and a motion of 0.5 halves it to
    // about 0.38.
    return juce::jlimit (0.0f, 1.0f, (bandValue (processor, band, "gain") + 30.0f) / 39.0f) * engine.bandMotion[band].load();
}

const char* bandCardHint (int tab)
{
    switch (tab)
    {
        case kindTransient:
            return "Click a region on the display: its attack goes up or down with the node, its sustain with the "
                   "diamond. ATK TIME / DECAY in the panel.";
        case kindSaturation:
            return "Click a region on the display to saturate it. Oversampling and the overtone level are shared "
                   "with HARMONICS.";
        case kindWidth:
            return "Click a region on the display: up = wider, down = narrower (mono). Typical: low shelf below "
                   "150 Hz down (mono bass), high shelf up (wide air).";
        case kindDelay:
            return "Click a region on the display: only that region echoes (a hi-hat ping-pong, a vocal's presence "
                   "slap). TIME follows the song tempo.";
        case kindReverb:
            return "Click a region on the display: only that region gets reverb (air on the vocal top, a room on "
                   "the snare, no reverb on the bass). SIZE, DAMP, PRE-DELAY in the panel.";
        // Tabs without band cards get an empty text; paintBandCards is only reached for the tabs
        // listed above.
        default:
            return "";
    }
}

juce::RectangleList<int> readoutArea (const SylvaretUI& view)
{
    // A little slack: glyph edges may spill a pixel past the boxes they are fitted into.
    constexpr int slack = 2;
    const auto panel = view.bottomPanelBounds;
    const auto output = view.outputPanelBounds;
    const auto tab = view.currentTab;
    juce::RectangleList<int> area;

    if (tab == 0)
    {
        // The same boxes as in paintMatchReadouts; the advice under them is left out because it is
        // fixed.
        area.add ({panel.getX() + 180, panel.getY() + 9, 420, 22});
        area.add ({panel.getX() + 712, panel.getY() + 9, 216, 22});
    }
    else if (tab == 1)
    {
        area.add ({view.layerSoloPill.getRight() + 12, panel.getY() + 9, 90, 22});
        const auto pill = view.followPitchPill.getBounds();
        area.add ({pill.getRight() + 12, pill.getY(), 220, 24});
    }
    else if (showsBandCards (tab))
    {
        // The card area has fractional edges in general, so it is rounded outwards to cover every
        // pixel it touches. It holds the hint too, which takes the place of the cards when the
        // last one goes.
        area.add (bandCardArea (panel, tab).getSmallestIntegerContainer());
    }
    else if (tab == 7)
    {
        const auto listen = view.resoListenPill.getBounds();
        area.add ({listen.getRight() + 14, listen.getY(), 160, 22});
    }

    // Added on every tab and even with auto gain off, so the box is covered when the text has just
    // disappeared. On tab 8 it is the only entry, since the hint there is fixed.
    area.add ({output.getRight() - 96, output.getY() + 9, 86, 22});

    juce::RectangleList<int> padded;

    // Grows each box by the slack on all four sides, so 86 x 22 becomes 90 x 26. A second list is
    // built because the boxes may touch once they are larger, and adding them one by one lets the
    // list keep them from overlapping.
    for (const auto& r : area)
        padded.add (r.expanded (slack));

    return padded;
}

float toastAlpha (double secondsLeft)
{
    // Full strength until 0.35 s remain, then a straight fade: 0.175 s gives 0.5. Zero or less
    // gives 0.
    return (float)juce::jlimit (0.0, 1.0, secondsLeft / toastFadeSeconds);
}

juce::Rectangle<float> toastBounds (const juce::String& text)
{
    // Measured with the font paintOverChildren draws with, so the two sizes must stay equal. The
    // text gets 16 on each side: 200 wide makes a box of 232 starting at x 474.
    const auto width = plainFont (13.0f).getStringWidthFloat (text) + 32.0f;
    return {(designWidth - width) / 2.0f, 104.0f, width, 28.0f};
}

void paintOverlayFrame (juce::Graphics& g, juce::Rectangle<float> bounds, const Look& look, const juce::String& title)
{
    // Not quite opaque: the display stays faintly visible behind.
    g.setColour (juce::Colour (palette::menu).withAlpha (0.98f));
    g.fillRoundedRectangle (bounds, 8.0f);

    g.setColour (juce::Colour (palette::outline));
    g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f, std::max (bounds.getWidth() - 1.0f, 0.0f),
                            std::max (bounds.getHeight() - 1.0f, 0.0f), 8.0f, 1.0f);

    g.setColour (juce::Colour (palette::brightText));
    g.setFont (look.font (13.0f));
    // The title has a fixed place in the component and does not follow the bounds passed in, so an
    // overlay's plate has to cover that spot.
    drawSpacedText (g, title, {32.0f, 24.0f, 300.0f, 24.0f}, juce::Justification::left, 2.0f);
}

//==============================================================================
void SylvaretUI::paint (juce::Graphics& g)
{
    drawBackdrop (g);
    paintReadouts (*this, g, kindColour (currentTab));
}

// The tab is added below a multiple of 16, so tabs numbered 0 to 15 give different keys for the
// same logo. A larger tab number could give the key of another tab with another logo.
juce::int64 SylvaretUI::backdropKey() const
{
    // Everything but the readouts changes only with the tab (and with the logo, were it
    // replaced or lost).
    return (juce::int64)currentTab + 16 * (juce::int64) (juce::pointer_sized_int)logo.getPixelData();
}

void SylvaretUI::drawBackdrop (juce::Graphics& g)
{
    // Anything new that paintBackdrop depends on should also go into the key passed here.
    backdrop.draw (g, getLocalBounds(), backdropKey(), true, [this] (juce::Graphics& layer)
                   { paintBackdrop (layer); });
}

void SylvaretUI::paintBackdrop (juce::Graphics& g)
{
    const auto kind = kindColour (currentTab);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff11161e), 0.0f, 0.0f,
                                             juce::Colour (palette::background), 0.0f, designHeight, false));
    g.fillAll();

    // Without the logo the header keeps its controls but loses the whole maker's mark.
    if (logo.isValid())
        paintHeader (*this, g, kind);

    paintPanel (g, bottomPanelBounds);
    paintPanel (g, outputPanelBounds);

    // The short accent bar lies on the panel's top edge, so it has to be drawn after the panel.
    g.setColour (kind.withAlpha (0.7f));
    g.fillRoundedRectangle ((float)bottomPanelBounds.getX() + 14.0f, (float)bottomPanelBounds.getY(), 48.0f, 2.0f, 1.0f);

    // On the harmonics and resonance pages the title starts right of the page's ON pill.
    const auto titleInset = (currentTab == 1 || currentTab == 7) ? 66.0f : 14.0f;
    g.setColour (juce::Colour (palette::brightText));
    g.setFont (look.font (9.5f));
    // currentTab is used directly as an index, so it must name an existing tab before painting.
    // Font and colour set above serve both titles.
    drawSpacedText (g, tabs[(size_t)currentTab].panelTitle,
                    {(float)bottomPanelBounds.getX() + titleInset, (float)bottomPanelBounds.getY() + 9.0f, 260.0f, 22.0f},
                    juce::Justification::left, 1.6f);
    drawSpacedText (g, "OUTPUT",
                    {(float)outputPanelBounds.getX() + 12.0f, (float)outputPanelBounds.getY() + 9.0f, 200.0f, 22.0f},
                    juce::Justification::left, 1.6f);
}

// JUCE calls this once the children are painted, which puts the message on top of them.
void SylvaretUI::paintOverChildren (juce::Graphics& g)
{
    if (toastSecondsLeft <= 0.0 || toastText.isEmpty())
        return;

    // One alpha scales plate, border and text, so they fade together; halfway through the fade the
    // border stands at 0.3.
    const auto alpha = toastAlpha (toastSecondsLeft);
    const auto box = toastBounds (toastText);

    g.setColour (juce::Colour (palette::tooltip).withAlpha (alpha));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (kindColour (currentTab).withAlpha (0.6f * alpha));
    g.drawRoundedRectangle (box, 6.0f, 1.0f);

    g.setFont (plainFont (13.0f));
    g.setColour (juce::Colour (palette::brightText).withAlpha (alpha));
    g.drawText (toastText, box, juce::Justification::centred, true);
}
} // namespace ui
