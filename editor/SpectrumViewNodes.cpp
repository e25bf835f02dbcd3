// The spectrum view's top layers: the band nodes with their markers, handles and tags, the
// hover card, the marquee, the hints of an empty page and the border.

#include "editor/SpectrumView.h"

#include "editor/EditorHelpers.h"
#include "editor/Look.h"
#include "processor/ParameterIds.h"
#include "processor/SylvaretProcessor.h"

#include <cmath>

namespace ui
{
namespace
{
    // Namespace-scope colours shared by the nodes, the hover card and its icons, so a state such
    // as bypass looks the same in both places.
    const juce::Colour brightText (palette::brightText);
    const juce::Colour cardFill (0xff1a202b);
    const juce::Colour iconColour = juce::Colour (palette::dimText).brighter (0.2f);
    const juce::Colour bypassColour (palette::warning);
    // Used both for drawing the dots and for working out how far the markers must move down to
    // keep their top dot inside the plot.
    constexpr float markerDotRadius = 2.6f;

    // One page's two centred lines: a letter-spaced title and, below it, a smaller explanation.
    struct PageHint
    {
        const char* title;
        const char* hint;
    };

    // Indexed directly by the page's mode, 0 to 6, so the order of the rows must follow the mode
    // numbers; paintEmptyPageHints checks that range before it reads a row.
    constexpr PageHint pageHints[] = {
        {"CLICK TO ADD AN EQ BAND", "drag = frequency + gain   |   scroll = Q (Shift = fine)   |   double-click a node = delete   |   drop a reference file for MATCH"},
        {"CLICK WHERE YOU WANT NEW HARMONICS", "higher = more overtones of that region   |   scroll = width   |   flavour (warm, even, odd ...) in the panel"},
        {"CLICK A REGION TO SHAPE ITS TRANSIENTS", "the node is the ATTACK (up = punchier, down = softer)   |   the small diamond is the SUSTAIN"},
        {"CLICK A REGION TO SATURATE IT", "higher = more drive   |   scroll = width   |   character (tube, tape ...) in the panel"},
        {"CLICK A REGION TO WIDEN OR NARROW IT", "higher = wider (side up), lower = narrower / mono   |   above 2.5 kHz = high shelf, below 200 Hz = low shelf   |   HAAS in the panel"},
        {"CLICK A REGION TO GIVE IT AN ECHO", "higher = louder echo   |   only the region repeats   |   TIME, FEEDBACK, PING-PONG in the panel (up to 4 delay bands)"},
        {"CLICK A REGION TO PUT IT IN A ROOM", "higher = more reverb   |   only the region gets a room   |   SIZE, DAMP, PRE-DELAY in the panel (up to 4 reverb bands)"},
    };

    // Kept out of the table because this text belongs to mode 8, while mode 7 shows no hint at
    // all.
    constexpr const char* motionPageTitle = "CLICK TO ADD A MOVING EQ BAND";
    constexpr const char* motionPageHint = "right-click = add a moving HARMONICS / SATURATION / DELAY / REVERB ... band   |   right-click a node = change what it is";

    // Builds the box at the origin and then moves it, so callers can place text by its centre
    // instead of by a corner.
    juce::Rectangle<float> boxAround (juce::Point<float> centre, float width, float height)
    {
        return juce::Rectangle<float> (width, height).withCentre (centre);
    }
} // namespace

//==============================================================================
void SpectrumView::paintHarmonicMarkers (juce::Graphics& g, int band, juce::Point<float> node, juce::Colour colour) const
{
    const auto kind = bandKind (band);
    const auto gain = param (band, "gain");
    // The floor of 1e-9 keeps the logarithm finite when the engine reports silence; it comes out
    // as -180 dB, which the next step clamps to zero.
    const auto levelDb = 20.0f * std::log10 (std::max (processor.engine.bandHarmonicsLevel[band].load(), 1.0e-9f));
    // Maps -66 dB to 0 and -12 dB to 1, so a level of -39 dB gives 0.5.
    const auto level = juce::jlimit (0.0f, 1.0f, (levelDb + 66.0f) / 54.0f);
    const auto drive = juce::jlimit (0.0f, 1.25f, gain / 24.0f);
    const auto engineFreq = processor.engine.bandFreqHz[band].load();
    // Prefers the frequency the engine is using at the moment and falls back to the parameter
    // while the engine holds none, that is zero or less.
    const auto fundamental = engineFreq > 0.0f ? engineFreq : param (band, "freq");
    // The row index is clamped before the lookup, so an out-of-range parameter value still picks a
    // valid row.
    const auto& flavour = flavourRows[(size_t)juce::jlimit (0, numFlavours - 1, (int)param (band, "hmode"))];
    const auto bottom = plotArea.getBottom();

    struct Marker
    {
        float x, h;
    };

    // Room for the overtones 2 to 6. Skipped ones leave no gap, since count moves on only when a
    // marker is stored; a wider loop needs a larger array.
    Marker markers[5];
    auto count = 0;
    auto tallest = 0.0f;

    for (int n = 2; n <= 6; ++n)
    {
        const auto x = frequencyToX (fundamental * (float)n);

        // The overtones rise in frequency, so once one falls within 4 pixels of the right edge or
        // past it, the later ones are left out too.
        if (x > plotArea.getRight() - 4.0f)
            break;

        // Harmonics bands take their weights from the chosen flavour, whose first entry belongs to
        // overtone 2. Saturation bands use a fixed fall-off: 1 for overtone 2, about 0.57 for 3
        // and 0.28 for 6.
        const auto weight = kind == kindHarmonics ? flavour[(size_t)(n - 2)] : 1.0f / std::pow ((float)(n - 1), 0.8f);

        // An overtone the flavour leaves out gets no marker, not even the short minimum stem.
        if (weight <= 0.001f)
            continue;

        // The 8 pixels keep a stem visible in silence, and the level adds up to 46 more, scaled by
        // the drive. With a gain of 12 and a level of 0.5 this is (0.675 * 0.5 * 46 + 8), about
        // 23.5 pixels, times the weight; the most is 54.
        const auto h = ((std::min (drive, 1.0f) * 0.65f + 0.35f) * level * 46.0f + 8.0f) * weight;
        markers[count++] = {x, h};
        tallest = std::max (tallest, h);
    }

    // The markers rise from the node's height; for a node near the top of the plot they all
    // move down together, just far enough that the tallest one's dot stays inside.
    const auto base = std::max (node.y, plotArea.getY() + markerDotRadius + 1.0f + tallest);

    for (int i = 0; i < count; ++i)
    {
        const auto x = markers[i].x;
        const auto h = markers[i].h;
        const auto top = base - h;

        g.setColour (colour.withAlpha (0.1f));
        // A faint line carries on from the marker to the bottom of the plot, so the overtone's
        // frequency can be followed down.
        g.drawLine (x, top, x, bottom);

        g.setGradientFill (juce::ColourGradient (colour.brighter (0.3f).withAlpha (0.95f), x, top,
                                                 colour.withAlpha (0.25f), x, base + 4.0f, false));
        g.fillRoundedRectangle (x - 1.4f, top, 2.8f, h, 1.4f);

        g.setColour (colour.brighter (0.4f));
        g.fillEllipse (x - markerDotRadius, top - markerDotRadius, 2.0f * markerDotRadius, 2.0f * markerDotRadius);
    }
}

// Paints one band's node from back to front: markers, gain bar, sustain handle and guides first,
// then halo and ring, then the numbered body and its tags. Later steps cover earlier ones, so
// their order matters.
void SpectrumView::paintNode (juce::Graphics& g, int band) const
{
    const auto node = nodePosition (band);
    const auto x = node.x;
    const auto y = node.y;
    const auto isCard = band == cardBand;
    const auto radius = isCard ? 10.5f : 9.0f;
    const auto kind = bandKind (band);
    const auto colour = kindColour (kind);
    const auto bypassed = isBandBypassed (band);
    const auto top = plotArea.getY();
    const auto bottom = plotArea.getBottom();
    // Limits a height to the plot, for values that can lie beyond its gain range, such as a gain
    // plus its dynamic amount.
    const auto withinPlot = [top, bottom] (float value)
    { return juce::jlimit (top, bottom, value); };

    if ((kind == kindHarmonics || kind == kindSaturation) && mode != 8 && param ("layerOn") > 0.5f && param (band, "gain") > 0.05f && !bypassed)
        paintHarmonicMarkers (g, band, node, colour);

    const auto type = (int)param (band, "type");

    // The bar spans the range the dynamics can move the gain through: a gain of 3 with a dyn of -6
    // runs from +3 to -3 dB. Cut types are left out, as they are shown without a gain elsewhere
    // too.
    if (kind == kindEq && param (band, "dyn") != 0.0f && !isCutType (type))
    {
        const auto gain = param (band, "gain");
        const auto from = gainToY (gain);
        const auto to = withinPlot (gainToY (gain + param (band, "dyn")));
        g.setColour (colour.withAlpha (0.35f));
        g.fillRoundedRectangle (x - 2.0f, std::min (from, to), 4.0f, std::abs (to - from), 2.0f);

        // The open circle marks the gain the engine applies right now, so it travels along the bar
        // while the node itself stays at the set value.
        const auto liveY = withinPlot (gainToY (processor.engine.bandGainDb[band].load()));
        g.setColour (colour);
        g.drawEllipse (x - 4.0f, liveY - 4.0f, 8.0f, 8.0f, 1.5f);
    }

    // Modes and band kinds share their numbers here, so this limits the sustain handle to the
    // transient page; on other pages a transient band shows only its node.
    if (kind == kindTransient && mode == kindTransient)
    {
        const auto handle = sustainHandlePosition (band);
        const auto sx = handle.x;
        const auto sy = handle.y;

        g.setColour (colour.withAlpha (0.35f));
        g.drawLine (x, y, sx, sy, 1.0f);

        juce::Path diamond;
        // Two triangles on the same horizontal base, one pointing up and one down, form the
        // diamond.
        diamond.addTriangle (sx - 6.0f, sy, sx, sy - 6.0f, sx + 6.0f, sy);
        diamond.addTriangle (sx - 6.0f, sy, sx, sy + 6.0f, sx + 6.0f, sy);
        g.setColour (juce::Colour (palette::cardBottom));
        g.fillPath (diamond);

        // Lit while the mouse is over it, as the nodes are: its own position would light it always.
        const auto active = hoverSustainBand == band || (dragMode == 2 && dragBand == band);
        g.setColour (colour.withAlpha (active ? 1.0f : 0.8f));
        g.strokePath (diamond, juce::PathStrokeType (1.4f));

        const auto liveY = withinPlot (gainToY (processor.engine.bandGainDb[band].load()));
        g.setColour (colour.withAlpha (0.9f));
        g.fillEllipse (x - 3.0f, liveY - 3.0f, 6.0f, 6.0f);
    }

    if ((int)param (band, "track") != 0)
    {
        juce::Path line, dashed;
        line.startNewSubPath (x, top);
        line.lineTo (x, bottom);
        // Dash lengths alternate between drawn and skipped: 2 pixels on, 4 off. The final argument
        // of the call below is the number of entries in this array.
        const float dashes[] = {2.0f, 4.0f};
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, line, dashes, 2);
        g.setColour (brightText.withAlpha (0.3f));
        g.fillPath (dashed);
    }

    // On the motion page the modulation shows as an arc round the node; elsewhere nodeTags writes
    // MOT instead, so the two never appear together.
    if (mode == 8 && param (band, "mot") > 0.001f)
    {
        // The lower limit leaves a sliver of arc visible when the motion is at zero. The arc
        // starts at the top and runs clockwise, so 0.25 covers a quarter turn.
        const auto motion = juce::jlimit (0.02f, 1.0f, processor.engine.bandMotion[band].load());
        juce::Path arc;
        arc.addCentredArc (x, y, radius + 5.0f, radius + 5.0f, 0.0f, 0.0f, juce::MathConstants<float>::twoPi * motion, true);
        g.setColour (juce::Colour (palette::motion));
        g.strokePath (arc, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // A dragged node stays highlighted even when it is no longer the one under the mouse.
    const auto hovered = band == hoverNode || band == dragBand;

    if (isCard || hovered)
    {
        const auto halo = radius + 6.0f;
        g.setColour (colour.withAlpha (isCard ? 0.25f : 0.14f));
        g.fillEllipse (x - halo, y - halo, 2.0f * halo, 2.0f * halo);
    }

    // The card's node already stands out by its size and fill, so the selection ring is drawn only
    // for the other selected nodes.
    if (!isCard && selection.contains (band))
    {
        const auto ring = radius + 4.0f;
        g.setColour (brightText.withAlpha (0.75f));
        g.drawEllipse (x - ring, y - ring, 2.0f * ring, 2.0f * ring, 1.2f);
    }

    // The layer fades the body, outline and number as one picture; fading each by itself would let
    // the fill show through the outline. It must be closed under the same condition further down.
    if (bypassed)
        g.beginTransparencyLayer (0.45f);

    const juce::Rectangle<float> body (x - radius, y - radius, 2.0f * radius, 2.0f * radius);

    // The card's node is filled with its colour and gets dark digits, while the others are dark
    // with a coloured outline and bright digits.
    if (isCard)
        g.setGradientFill (juce::ColourGradient (colour.brighter (0.35f), x, y - radius, colour.darker (0.25f), x, y + radius, false));
    else
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1c222d), x, y - radius, juce::Colour (0xff0c0f14), x, y + radius, false));

    g.fillEllipse (body);

    g.setColour (isCard ? brightText : colour.withAlpha (hovered ? 1.0f : 0.85f));
    g.drawEllipse (body, 1.6f);

    g.setColour (isCard ? juce::Colour (0xff12100a) : brightText);
    g.setFont (juce::Font (10.5f, juce::Font::bold));
    // Bands count from 0 internally and from 1 on screen.
    g.drawText (juce::String (band + 1), body, juce::Justification::centred, false);

    if (bypassed)
    {
        // Closed before the slash is drawn, so the slash keeps its full strength over the faded
        // node.
        g.endTransparencyLayer();
        g.setColour (bypassColour);
        g.drawLine (x - 0.8f * radius, y + 0.8f * radius, x + 0.8f * radius, y - 0.8f * radius, 1.6f);
    }

    if (const auto tags = nodeTags (band); tags.isNotEmpty())
    {
        g.setFont (look.font (7.5f));
        g.setColour (brightText.withAlpha (0.7f));
        g.drawText (tags, juce::Rectangle<float> (x - 40.0f, y + radius + 3.0f, 80.0f, 11.0f), juce::Justification::centred, false);
    }
}

// Collects short marks for settings the node's position can't show, joined by spaces, for instance
// "ATK M SC". Kinds other than EQ, harmonics and saturation get an empty string, and paintNode
// then draws no text.
juce::String SpectrumView::nodeTags (int band) const
{
    const auto kind = bandKind (band);

    if (kind != kindEq && kind != kindHarmonics && kind != kindSaturation)
        return {};

    juce::StringArray tags;
    const auto target = (int)param (band, "target");
    const auto place = (int)param (band, "place");

    if (target == 1)
        tags.add ("ATK");
    else if (target == 2)
        tags.add ("SUS");

    // The letters sit at the even positions of the string: 1 gives M, 2 gives S, 3 gives L and 4
    // gives R. Place 0 is the default and has no tag. A longer list of choices needs more letters
    // here.
    if (place > 0 && place < placementChoices().size())
        tags.add (juce::String::charToString ("S M S L R"[2 * place]));

    // The side-chain switch is only worth a tag when the band has a dynamic amount for it to act
    // on.
    if (param (band, "sc") > 0.5f && param (band, "dyn") != 0.0f)
        tags.add ("SC");

    if (param (band, "mot") > 0.001f && mode != 8)
        tags.add ("MOT");

    return tags.joinIntoString (" ");
}

//==============================================================================
void SpectrumView::drawHoverCard (juce::Graphics& g, int band) const
{
    const auto card = hoverCardBounds (band);
    const auto cx = card.getX();
    const auto cy = card.getY();
    const auto w = card.getWidth();
    const auto h = card.getHeight();
    const auto kind = bandKind (band);
    const auto colour = kindColour (kind);
    const auto cl = cx + 10.0f;
    const auto ct = cy + 6.0f;
    const auto cw = w - 20.0f;
    const auto ch = std::max (0.0f, h - 12.0f);
    const auto node = nodePosition (band);

    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 14, {0, 3}).drawForRectangle (g, card.toNearestInt());
    g.setColour (cardFill.withAlpha (0.96f));
    g.fillRoundedRectangle (card, 6.0f);
    g.setColour (colour.withAlpha (0.45f));
    g.drawRoundedRectangle (card.reduced (0.5f), 6.0f, 1.0f);

    juce::Path pointer;

    // The pointer leaves the edge that faces the node: the lower one when the node lies below the
    // card, otherwise the upper one. It follows the node's x, not the card's centre.
    if (node.y > cy + h)
        pointer.addTriangle (node.x - 5.0f, cy + h, node.x + 5.0f, cy + h, node.x, cy + h + 6.0f);
    else
        pointer.addTriangle (node.x - 5.0f, cy, node.x + 5.0f, cy, node.x, cy - 6.0f);

    // Filled after the card's outline, so it covers the piece of border at its base and seems to
    // grow out of the card.
    g.setColour (cardFill);
    g.fillPath (pointer);

    const juce::PathStrokeType iconStroke (1.4f);

    {
        // The icons run from right to left: cross, headphones, power. Each draws from its own x
        // offset, so one can move without the others.
        const auto bx = cx + w - 22.0f;
        g.setColour (iconColour);
        g.drawLine (bx + 3.0f, ct + 3.0f, bx + 11.0f, ct + 11.0f, 1.4f);
        g.drawLine (bx + 11.0f, ct + 3.0f, bx + 3.0f, ct + 11.0f, 1.4f);
    }

    {
        const auto sx = cx + w - 42.0f;
        const auto halfPi = juce::MathConstants<float>::halfPi;
        juce::Path headband;
        // Half a circle over the top, from the left ear pad to the right one.
        headband.addCentredArc (sx + 7.0f, ct + 8.0f, 5.5f, 5.5f, 0.0f, -halfPi, halfPi, true);
        // The solo state is a single band number, so at most one band's icon can be lit.
        g.setColour (processor.soloBand.load() == band ? colour : iconColour);
        g.strokePath (headband, iconStroke);
        g.fillRoundedRectangle (sx + 1.0f, ct + 8.0f, 3.0f, 5.0f, 1.0f);
        g.fillRoundedRectangle (sx + 10.0f, ct + 8.0f, 3.0f, 5.0f, 1.0f);
    }

    {
        const auto px = cx + w - 55.0f;
        juce::Path power;
        // The angles run clockwise from the top, from 0.5 to two pi minus 0.5. This leaves a gap
        // of one radian at the top, through which the stem of the power symbol passes.
        power.addCentredArc (px, ct + 8.0f, 5.0f, 5.0f, 0.0f, 0.5f, 5.7831855f, true);
        g.setColour (isBandBypassed (band) ? bypassColour : iconColour);
        g.strokePath (power, iconStroke);
        g.drawLine (px, ct + 1.0f, px, ct + 8.0f, 1.4f);
    }

    g.setColour (colour);
    g.fillEllipse (cl, ct + 4.0f, 6.0f, 6.0f);

    const auto lines = hoverCardLines (band);
    // One row for each string of hoverCardLines, in the same order. Heights are cut to what the
    // card has left: with 40 pixels inside, the row at 30 keeps 10, while the one at 45 comes out
    // at -5 and is raised to zero when drawn.
    const struct
    {
        float offset, height;
        juce::Font font;
        juce::Colour colour;
    } rows[] = {
        {0.0f, std::min (15.0f, ch), juce::Font (12.5f, juce::Font::bold), brightText},
        {16.0f, std::min (14.0f, ch - 16.0f), juce::Font (11.5f), juce::Colour (palette::text)},
        {30.0f, std::min (14.0f, ch - 30.0f), juce::Font (11.5f), juce::Colour (palette::text)},
        {45.0f, std::min (14.0f, ch - 45.0f), juce::Font (hoverCardDetailFontHeight), juce::Colour (palette::dimText).brighter (0.15f)},
    };

    // Expects four lines, so a line added to hoverCardLines needs a row here as well.
    for (int i = 0; i < 4; ++i)
    {
        const auto& row = rows[i];
        g.setFont (row.font);
        g.setColour (row.colour);
        g.drawText (lines[i], juce::Rectangle<float> (cl + 11.0f, ct + row.offset, cw - 11.0f, std::max (0.0f, row.height)),
                    juce::Justification::centredLeft, true);
    }
}

// Returns the card's text from top to bottom: frequency, note name, main value and a detail line
// that depends on the band's kind. The detail may vary, but the count stays at four.
juce::StringArray SpectrumView::hoverCardLines (int band) const
{
    const auto kind = bandKind (band);
    const auto freq = bandFrequency (band, true);
    const auto gain = param (band, "gain");
    const auto type = (int)param (band, "type");
    const auto q = param (band, "q");

    // A cut filter shows the name of its type in place of a gain; everything else shows its label
    // and formatted value.
    const auto valueText = kind == kindEq && isCutType (type)
                               ? bandTypeChoices()[type]
                               : juce::String (kindValueLabel (kind)).toLowerCase() + "  " + formatBandValue (kind, gain);

    // Rounds a parameter to a whole number after scaling; a scale of 100 turns a fraction into a
    // percentage, so 0.354 reads 35.
    const auto nearest = [this, band] (const char* suffix, float scale)
    { return juce::String (juce::roundToInt (param (band, suffix) * scale)); };
    juce::String detail;

    switch (kind)
    {
        case kindEq:
            detail = "Q " + juce::String (q, 2);
            break;
        case kindTransient:
        {
            const auto sustain = param (band, "sus");
            // The plus sign waits for more than 0.05, as a smaller value would read "+0.0" at one
            // decimal. Negative values bring their own sign.
            detail = "width " + juce::String (q, 2) + "   sustain " + (sustain > 0.05f ? "+" : "") + juce::String (sustain, 1) + " dB   decay " + nearest ("tdec", 1.0f) + " ms";
            break;
        }
        case kindWidth:
            detail = "width " + juce::String (q, 2);

            // Amounts that would round to 0.0 ms are left out of the line.
            if (param (band, "haas") > 0.05f)
                detail << "   haas " << juce::String (param (band, "haas"), 1) << " ms";
            break;
        case kindDelay:
            // The division index is clamped to the list, so the text stays valid whatever the
            // parameter holds.
            detail = delayDivisionChoices()[juce::jlimit (0, delayDivisionChoices().size() - 1, (int)param (band, "dtime"))] + "   fb " + nearest ("dfb", 100.0f) + " %" + (param (band, "dpp") > 0.5f ? "   ping-pong" : "");
            break;
        case kindReverb:
            detail = "size " + nearest ("rsize", 100.0f) + " %   damp " + nearest ("rdamp", 100.0f) + " %   pre " + nearest ("rpre", 1.0f) + " ms";
            break;
        default: // Harmonics and Saturation read their Q as a width
            detail = "width " + juce::String (q, 2);
            break;
    }

    return {formatHz (freq), noteName (freq, true), valueText, detail};
}

//==============================================================================
void SpectrumView::paintMarquee (juce::Graphics& g) const
{
    // A marquee with no area on either axis draws nothing. The negated test also catches a size
    // that is not a number.
    if (!(marquee.getWidth() > 0.0f && marquee.getHeight() > 0.0f))
        return;

    const auto modeColour = kindColour (mode);
    g.setColour (modeColour.withAlpha (0.08f));
    g.fillRect (marquee);
    g.setColour (modeColour.withAlpha (0.7f));
    g.drawRect (marquee, 1.0f);
}

// Picks the text for the current mode and returns without drawing as soon as one band makes the
// page non-empty. What counts as a band differs: the pages 0 to 6 ask isBandShown, the motion page
// takes any band that is switched on.
void SpectrumView::paintEmptyPageHints (juce::Graphics& g) const
{
    const char* title = nullptr;
    const char* hint = nullptr;
    float width = 0.0f, hintWidth = 0.0f, spacing = 0.0f;
    auto titleColour = kindColour (mode);

    if (mode >= 0 && mode <= 6)
    {
        for (int b = 0; b < numBands; ++b)
            if (isBandShown (b))
                return;

        title = pageHints[mode].title;
        hint = pageHints[mode].hint;
        width = 700.0f;
        hintWidth = 760.0f;
        spacing = 1.5f;
        titleColour = titleColour.withAlpha (0.9f);
    }
    else if (mode == 8)
    {
        for (int b = 0; b < numBands; ++b)
            if (param (b, "on") >= 0.5f)
                return;

        title = motionPageTitle;
        hint = motionPageHint;
        width = 800.0f;
        hintWidth = 800.0f;
        spacing = 1.3f;
    }
    else
    {
        return;
    }

    // The plot's centre is the 0 dB line, where the flat curves and the input's peaks run: the
    // hints stand clear above it, on a dark plate that keeps the spectrum from showing through.
    const auto centre = plotArea.getCentre();
    // The title box spans 68 to 48 pixels above the centre and the hint box 44 to 24, so the plate
    // with its 6 pixel margins ends 18 pixels above the 0 dB line.
    const auto titleBox = boxAround (centre.translated (0.0f, -58.0f), width, 20.0f);
    const auto hintBox = boxAround (centre.translated (0.0f, -34.0f), hintWidth, 20.0f);
    const auto titleFont = look.font (11.0f);
    const juce::Font hintFont (12.5f);

    // The font's own width knows nothing of the extra letter spacing, so it is added once per
    // character.
    const auto titleWidth = titleFont.getStringWidthFloat (title) + spacing * (float)juce::String (title).length();
    // Wide enough for the longer line plus 20 pixels on each side, but never closer than 4 pixels
    // to the plot's edges.
    const auto plateWidth = std::min (std::max (titleWidth, hintFont.getStringWidthFloat (hint)) + 40.0f, plotArea.getWidth() - 8.0f);
    const juce::Rectangle<float> plate (centre.x - plateWidth / 2.0f, titleBox.getY() - 6.0f, plateWidth,
                                        hintBox.getBottom() + 6.0f - (titleBox.getY() - 6.0f));
    g.setColour (juce::Colour (palette::background).withAlpha (0.85f));
    g.fillRoundedRectangle (plate, 8.0f);

    g.setFont (titleFont);
    g.setColour (titleColour);
    drawSpacedText (g, title, titleBox, juce::Justification::centred, spacing);

    g.setFont (hintFont);
    g.setColour (juce::Colour (palette::dimText).withAlpha (0.9f));
    g.drawText (hint, hintBox, juce::Justification::centred, false);
}

void SpectrumView::paintBorder (juce::Graphics& g) const
{
    // Side by side rather than as one rectangle list: a strip painted alone then only meets
    // the sides it touches instead of rasterising the whole frame against its clip.
    const auto bounds = getLocalBounds();
    g.setColour (juce::Colour (palette::outline));
    g.fillRect (bounds.withHeight (1));
    g.fillRect (bounds.withTop (bounds.getBottom() - 1));
    // The side strips leave out the first and last row, which the horizontal strips have already
    // filled. In a view 200 pixels high they cover rows 1 to 198, so no corner pixel is painted
    // twice.
    g.fillRect (bounds.reduced (0, 1).withWidth (1));
    g.fillRect (bounds.reduced (0, 1).withLeft (bounds.getRight() - 1));
}
} // namespace ui
