// The editing side of the spectrum view: selection, the mouse, the two menus and the band
// operations with their undo transactions and host gestures. The drawing is in SpectrumView.cpp
// and SpectrumViewNodes.cpp.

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
    // Hit radii are stored squared so the tests can compare them with dx * dx + dy * dy and skip
    // the square root. The comparison is strict: a press 5 px across and 12 px down gives 169 and
    // just misses.
    constexpr float nodeHitRadiusSquared = 169.0f;   // 13 px
    constexpr float sustainHitRadiusSquared = 81.0f; // 9 px
    constexpr float focusLineMargin = 8.0f;
    constexpr float hoverCardMargin = 8.0f;
    constexpr float marqueeThreshold = 4.0f;
    constexpr float fineFactor = 0.15f;
    constexpr float wheelStep = 0.22f;
    constexpr float fineWheelStep = 0.035f;
    // Two guards cover a quick second click on a newly added band: this one stops mouseDoubleClick
    // from deleting it, and repeatClickGuardMs makes mouseUp select it instead of clearing the
    // selection or adding another.
    constexpr double doubleClickGuardMs = 600.0;
    constexpr double repeatClickGuardMs = 500.0;
    constexpr float repeatClickDistance = 40.0f;
    constexpr float duplicateFrequencyFactor = 1.26f;

    constexpr float minFrequency = 20.0f;
    constexpr float maxFrequency = 20000.0f;
    constexpr float maxGainDb = 30.0f;
    constexpr float maxSustainDb = 24.0f;
    constexpr float minQ = 0.1f;
    constexpr float maxQ = 18.0f;

    // Set by mouseDown and read by mouseDrag and mouseUp. The modes that move a value open host
    // gestures on the press, and mouseUp picks which ones to close from the mode, so it must not
    // change in between.
    enum DragMode
    {
        dragNone = 0,
        dragNodes = 1,
        dragSustain = 2,
        dragFocusLow = 3,
        dragFocusHigh = 4,
        dragEmptyPlot = 5
    };

    // Ids start at 1 because JUCE reports a dismissed menu as 0. Each list of choices has its own
    // block of a hundred, and nodeMenuResult subtracts the block's base to get the choice back:
    // 402 is kind 2.
    enum NodeMenuId
    {
        nodeMenuSolo = 1,
        nodeMenuDelete = 2,
        nodeMenuDuplicate = 3,
        nodeMenuType = 100,
        nodeMenuPlace = 200,
        nodeMenuTarget = 300,
        nodeMenuKind = 400
    };

    // These are the values held by the "type" parameter, so their numbers must stay in step with
    // the order of the type choices.
    constexpr int lowCutType = 3;
    constexpr int highCutType = 4;
    constexpr int lowShelfType = 1;
    constexpr int highShelfType = 2;
    constexpr int bellType = 0;
    constexpr float cutQ = 0.7071f;

    juce::String allBandsInUse()
    {
        return "All " + juce::String (numBands) + " bands are in use";
    }

    void setWithGesture (SylvaretProcessor& processor, int band, const char* suffix, float value)
    {
        setParameterWithGesture (processor, bandParameterId (band, suffix), value);
    }
} // namespace

//==============================================================================
void applyKindDefaults (SylvaretProcessor& processor, int band, int kind, float freq, float gain, bool fresh)
{
    // A changed EQ band keeps its gain unless that lies beyond 12 dB either way: 18 becomes 12,
    // while -7 is not written at all. Its type and Q are left alone.
    if (kind == kindEq)
    {
        if (fresh)
            setWithGesture (processor, band, "gain", gain);
        else if (std::abs (gain) > 12.0f)
            setWithGesture (processor, band, "gain", juce::jlimit (-12.0f, 12.0f, gain));

        return;
    }

    // The range test relies on the kinds from kindHarmonics to kindReverb being numbered without a
    // gap. Anything outside gets no defaults.
    if (kind < kindHarmonics || kind > kindReverb)
        return;

    // Shelves survive a change of kind and every other type falls back to a bell. This runs before
    // the switch so that a fresh Width band can still replace the bell with a shelf.
    const auto type = (int)bandValue (processor, band, "type");

    if (type != lowShelfType && type != highShelfType)
        setWithGesture (processor, band, "type", (float)bellType);

    // For Harmonics and Saturation the gain serves as a positive amount. An existing band at -10
    // dB keeps its strength and becomes 10, whereas a fresh band placed at -10 is raised to the
    // lower limit of 4.
    const auto magnitude = fresh ? gain : std::abs (gain);
    float newGain = gain;
    float newQ = 1.0f;

    switch (kind)
    {
        case kindHarmonics:
            newGain = juce::jlimit (4.0f, 24.0f, magnitude);
            newQ = 1.2f;
            break;
        case kindTransient:
            newGain = juce::jlimit (-12.0f, 12.0f, gain);
            newQ = 0.8f;
            break;
        case kindSaturation:
            newGain = juce::jlimit (4.0f, 24.0f, magnitude);
            newQ = 0.9f;
            break;
        case kindWidth:
            // A gain within 1 dB of zero would leave the new band with next to no effect, so it
            // starts at 4 instead. Other values are only limited: 20 becomes 9.
            newGain = std::abs (gain) < 1.0f ? 4.0f : juce::jlimit (-30.0f, 9.0f, gain);
            newQ = 0.7f;

            // A fresh Width band at the ends of the spectrum widens everything beyond it.
            if (fresh && freq > 2500.0f)
                setWithGesture (processor, band, "type", (float)highShelfType);
            else if (fresh && freq < 200.0f)
                setWithGesture (processor, band, "type", (float)lowShelfType);
            break;
        case kindDelay:
            // This is not a plain clamp: a gain above -3 drops to a moderate -10 rather than to
            // the limit, so a band at +6 starts at -10, one at -15 stays there and one at -30
            // becomes -24. Reverb works the same way with -9.
            newGain = gain > -3.0f ? -10.0f : (gain < -24.0f ? -24.0f : gain);
            newQ = 0.9f;
            break;
        case kindReverb:
            newGain = gain > -3.0f ? -9.0f : (gain < -24.0f ? -24.0f : gain);
            newQ = 0.8f;
            break;
        default:
            break;
    }

    setWithGesture (processor, band, "gain", newGain);

    // An existing band keeps its own width unless it is far narrower than this kind works with.
    if (fresh || bandValue (processor, band, "q") > 6.0f)
        setWithGesture (processor, band, "q", newQ);
}

//==============================================================================
UserEdits::Edit SpectrumView::beginTransaction (const juce::String& name)
{
    // The header marks the result nodiscard. Each caller keeps it in a local, so the edit object
    // lives to the end of the scope that makes the changes.
    return beginUndoTransaction (processor, name);
}

juce::RangedAudioParameter* SpectrumView::bandParameter (int band, const char* suffix) const
{
    // getParameter gives null for an id it does not know, so callers test the pointer before using
    // it.
    return processor.parameters.getParameter (bandParameterId (band, suffix));
}

void SpectrumView::setBandParameter (int band, const char* suffix, float plainValue)
{
    // A complete change with its own gesture. Inside a drag, where the gesture is already open,
    // use writeDragValue instead.
    setWithGesture (processor, band, suffix, plainValue);
}

void SpectrumView::beginBandGesture (int band, const char* suffix)
{
    if (auto* parameter = bandParameter (band, suffix))
        parameter->beginChangeGesture();
}

void SpectrumView::endBandGesture (int band, const char* suffix)
{
    if (auto* parameter = bandParameter (band, suffix))
        parameter->endChangeGesture();
}

void SpectrumView::writeDragValue (int band, const char* suffix, float plainValue)
{
    // Sends the value without a gesture, so it belongs between beginBandGesture and
    // endBandGesture. The host works in 0 to 1, hence the conversion from the plain value.
    if (auto* parameter = bandParameter (band, suffix))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void SpectrumView::toggleSolo (int band)
{
    // Only one band can be soloed, with -1 for none: toggling band 3 while band 1 is soloed moves
    // the solo to 3, and toggling 3 again clears it.
    const auto current = processor.soloBand.load();
    processor.soloBand.exchange (current == band ? -1 : band);
}

//==============================================================================
void SpectrumView::selectBand (int band)
{
    // Any group is reduced to this one band, and -1 clears everything. The card and selection are
    // updated before onSelectionChanged runs, so a listener that reads them sees the new state.
    cardBand = band;
    selection.clearQuick();

    if (band >= 0)
    {
        selection.add (band);

        // Pages 0 to 6 show the node panel and page 8 the motion panel. Page 7 matches neither
        // test, so both panels are hidden there even with a band selected.
        const auto bandPage = mode >= 0 && mode <= 6;

        if (bandPage)
            nodePanel.setBand (band);
        else if (mode == 8)
            motionPanel.setBand (band);

        nodePanel.setVisible (bandPage);
        motionPanel.setVisible (mode == 8);
    }
    else
    {
        nodePanel.setVisible (false);
        motionPanel.setVisible (false);

        // Clearing the selection also ends any solo, whichever band holds it. Deleting a band or
        // clicking empty plot comes through here too.
        if (processor.soloBand.load() >= 0)
            processor.soloBand.exchange (-1);
    }

    if (onSelectionChanged)
        onSelectionChanged (band);

    repaint();
}

void SpectrumView::setSelection (const juce::Array<int>& bands)
{
    if (bands.isEmpty())
    {
        selectBand (-1);
        return;
    }

    // selectBand cuts the selection down to one band, so the full list has to be stored after it.
    // For the same reason the argument must not be the selection member itself, which would be
    // cleared before it is copied. During onSelectionChanged only the first band is selected.
    selectBand (bands.getFirst());
    selection = bands;

    if (bands.size() > 1 && onStatus)
        onStatus (juce::String (bands.size()) + " bands selected - drag one to move them all, Delete removes them");

    repaint();
}

void SpectrumView::selectAll()
{
    juce::Array<int> shown;

    for (int b = 0; b < numBands; ++b)
        if (isBandShown (b))
            shown.add (b);

    setSelection (shown);
}

void SpectrumView::setMode (int page)
{
    mode = page;
    hoverNode = -1;
    hoverCardBand = -1;
    hoverSustainBand = -1;
    // mode is written first because selectBand chooses the panel from it. The call is made even
    // when the card band stays the same, since the panel that belongs to it may differ on the new
    // page.
    selectBand (cardBand < 0 || isBandShown (cardBand) ? cardBand : -1);
    repaint();
}

//==============================================================================
int SpectrumView::hitTestNode (juce::Point<float> position) const
{
    // The nearest shown node within reach wins. Starting the best distance at the hit radius makes
    // one comparison serve both tests, and on an exact tie the lower band number is kept.
    auto best = -1;
    auto bestDistance = nodeHitRadiusSquared;

    for (int b = 0; b < numBands; ++b)
    {
        if (!isBandShown (b))
            continue;

        const auto offset = nodePosition (b) - position;
        const auto distance = offset.x * offset.x + offset.y * offset.y;

        if (distance < bestDistance)
        {
            best = b;
            bestDistance = distance;
        }
    }

    return best;
}

int SpectrumView::hitTestSustainHandle (juce::Point<float> position) const
{
    // Page numbers 0 to 6 equal the band kinds, so the page can be compared with a kind directly.
    // Unlike hitTestNode, this returns the first band in reach rather than the nearest.
    if (mode != kindTransient)
        return -1;

    for (int b = 0; b < numBands; ++b)
    {
        if (!isBandShown (b))
            continue;

        const auto offset = sustainHandlePosition (b) - position;

        if (offset.x * offset.x + offset.y * offset.y < sustainHitRadiusSquared)
            return b;
    }

    return -1;
}

bool SpectrumView::mouseNearFocusLine (juce::Point<float> position, const char* parameterId) const
{
    // Only the horizontal distance counts, so a focus line can be grabbed at any height.
    return std::abs (frequencyToX (param (parameterId)) - position.x) <= focusLineMargin;
}

//==============================================================================
void SpectrumView::mouseMove (const juce::MouseEvent& e)
{
    const auto position = e.position;
    const auto node = hitTestNode (position);
    auto cardOwner = node;

    // The card stays open while the pointer is on it or within 8 px of it, so its icons can be
    // reached after leaving the node. It even takes precedence over another node lying under the
    // card.
    if (isBandShown (hoverCardBand) && hoverCardBounds (hoverCardBand).expanded (hoverCardMargin).contains (position))
        cardOwner = hoverCardBand;

    const auto sustain = hitTestSustainHandle (position);
    const auto overHandle = node >= 0 || sustain >= 0 || (mode == 7 && (mouseNearFocusLine (position, "resoLo") || mouseNearFocusLine (position, "resoHi")));

    if (overHandle)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else
        setMouseCursor (mode == 7 ? juce::MouseCursor::NormalCursor : juce::MouseCursor::CrosshairCursor);

    // Mouse moves arrive far more often than the hover state changes, so a repaint is asked for
    // only when one of the three differs.
    if (node != hoverNode || cardOwner != hoverCardBand || sustain != hoverSustainBand)
    {
        hoverNode = node;
        hoverCardBand = cardOwner;
        hoverSustainBand = sustain;
        repaint();
    }
}

void SpectrumView::mouseExit (const juce::MouseEvent&)
{
    hoverNode = -1;
    hoverSustainBand = -1;

    // A drag may carry the pointer out of the view; the card of the dragged band then stays.
    if (dragBand < 0)
        hoverCardBand = -1;

    repaint();
}

void SpectrumView::mouseDown (const juce::MouseEvent& e)
{
    const auto press = e.position;
    dragMode = dragNone;
    dragBand = -1;

    // The hover card's icons, and a press anywhere else on the card to open its band.
    if (isBandShown (hoverCardBand) && mode != 8)
    {
        // The card is tested before nodes and handles, so it takes presses meant for anything it
        // covers.
        const auto card = hoverCardBounds (hoverCardBand);

        if (card.contains (press))
        {
            const auto band = hoverCardBand;
            // The boxes are 18 px wide and measured from the card's right edge. With that edge at
            // 300, delete spans 276 to 294, solo 256 to 274 and bypass 236 to 254.
            const auto iconBox = [&card] (float fromRight)
            { return juce::Rectangle<float> (card.getRight() - fromRight, card.getY() + 4.0f, 18.0f, 18.0f); };

            if (iconBox (24.0f).contains (press))
            {
                deleteBand (band);
                return;
            }

            if (iconBox (44.0f).contains (press))
            {
                toggleSolo (band);
            }
            else if (iconBox (64.0f).contains (press))
            {
                const auto edit = beginTransaction ("Bypass");
                setBandParameter (band, "byp", isBandBypassed (band) ? 0.0f : 1.0f);
            }

            selectBand (band);
            return;
        }
    }

    if (mode == 7)
    {
        const char* const lines[] = {"resoLo", "resoHi"};

        for (int i = 0; i < 2; ++i)
        {
            // The low line is tested first, so it wins when both lines are within reach of the
            // press.
            if (!mouseNearFocusLine (press, lines[i]))
                continue;

            dragMode = i == 0 ? dragFocusLow : dragFocusHigh;
            const auto edit = beginTransaction ("Focus");

            // This gesture stays open for the whole drag and is closed in mouseUp, which finds the
            // parameter again from dragMode.
            if (auto* parameter = processor.parameters.getParameter (lines[i]))
                parameter->beginChangeGesture();

            return;
        }

        return;
    }

    const auto node = hitTestNode (press);
    const auto handle = hitTestSustainHandle (press);

    // Where a handle and a node overlap, the node takes the press.
    if (handle >= 0 && node < 0)
    {
        if (handle != cardBand)
            selectBand (handle);

        dragBand = handle;
        dragMode = dragSustain;
        dragStart = press;
        dragStartSustain = param (handle, "sus");
        const auto edit = beginTransaction ("Sustain");
        beginBandGesture (handle, "sus");
        return;
    }

    if (node < 0)
    {
        if (!plotArea.contains (press))
            return;

        // The popup test has to come before the left button test, because on macOS a Ctrl-click
        // counts as both.
        if (e.mods.isPopupMenu())
        {
            showAddMenu (press);
        }
        else if (e.mods.isLeftButtonDown())
        {
            // The press alone decides nothing. If the marquee is still empty on release, mouseUp
            // treats it as a click; otherwise it keeps the bands inside.
            dragMode = dragEmptyPlot;
            dragStart = press;
            marquee = {};
        }

        return;
    }

    if (e.mods.isAltDown())
    {
        deleteBand (node);
        return;
    }

    if (e.mods.isPopupMenu())
    {
        selectBand (node);
        showNodeMenu (node);
        return;
    }

    if (!e.mods.isLeftButtonDown())
        return;

    const auto cardVisible = nodePanel.isVisible() || motionPanel.isVisible();

    if (!cardVisible || !selection.contains (node))
    {
        // Pressing one member of a group keeps the group together, with the pressed band's card.
        const auto previous = selection;
        selectBand (node);

        if (previous.contains (node) && previous.size() > 1)
            selection = previous;
    }
    else if (node != cardBand)
    {
        // The pressed band already belongs to the selection, so only the card moves to it. Calling
        // selectBand here would break up the group.
        cardBand = node;

        if (mode >= 0 && mode <= 6)
            nodePanel.setBand (node);
        else if (mode == 8)
            motionPanel.setBand (node);

        if (onSelectionChanged)
            onSelectionChanged (node);
    }

    const auto edit = beginTransaction ("Move band");
    dragBand = node;
    dragMode = dragNodes;
    dragStart = press;
    // The drag works through the selection alone, so the pressed band must be in it.
    selection.addIfNotAlreadyThere (node);

    for (const auto band : selection)
    {
        // The array holds three blocks of numBands values: frequency at band, gain at numBands +
        // band and Q at 2 * numBands + band. The drag is worked out from these starting values,
        // not from the last position, so rounding does not build up.
        dragStartValues[band] = param (band, "freq");
        dragStartValues[numBands + band] = param (band, "gain");
        dragStartValues[2 * numBands + band] = param (band, "q");

        // All three gestures are opened, since modifier keys and filter type can change what the
        // drag writes. mouseUp closes them for the bands selected then, so the selection must stay
        // the same until the release.
        for (const auto* suffix : {"freq", "gain", "q"})
            beginBandGesture (band, suffix);
    }
}

void SpectrumView::mouseDrag (const juce::MouseEvent& e)
{
    const auto position = e.position;

    if (dragMode == dragEmptyPlot)
    {
        // Up to 4 px of travel counts as an unsteady click and leaves the marquee empty.
        if (position.getDistanceFrom (dragStart) > marqueeThreshold)
        {
            marquee = juce::Rectangle<float> (dragStart, position).getIntersection (plotArea);
            // The selection is rebuilt on each move, so bands drop out again when the marquee
            // shrinks.
            selection.clearQuick();

            for (int b = 0; b < numBands; ++b)
            {
                if (!isBandShown (b))
                    continue;

                const auto p = nodePosition (b);

                if (p.x >= marquee.getX() && p.x < marquee.getRight() && p.y >= marquee.getY() && p.y < marquee.getBottom())
                    selection.add (b);
            }
        }

        repaint();
        return;
    }

    if ((dragMode == dragNodes || dragMode == dragSustain) && dragBand >= 0)
    {
        const auto fine = e.mods.isShiftDown() ? fineFactor : 1.0f;
        const auto dy = position.y - dragStart.y;
        // The distance is read as a move away from the 0 dB line: with that line at y = 200,
        // dragging 30 px up asks for the gain at y = 170.
        const auto dragGain = yToGain (dy + gainToY (0.0f)); // upwards raises the value

        // Shift scales the distance from the press, not the result: a drag worth 10 dB from a
        // start of 2 dB gives 10 * 0.15 + 2 = 3.5 dB.
        if (dragMode == dragSustain)
            writeDragValue (dragBand, "sus", juce::jlimit (-maxSustainDb, maxSustainDb, dragGain * fine + dragStartSustain));
        else
            dragSelectedNodes (e);

        repaint();
        return;
    }

    if (dragMode == dragFocusLow || dragMode == dragFocusHigh)
    {
        if (auto* parameter = processor.parameters.getParameter (dragMode == dragFocusLow ? "resoLo" : "resoHi"))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (juce::jlimit (minFrequency, maxFrequency, xToFrequency (position.x))));

        repaint();
    }
}

void SpectrumView::dragSelectedNodes (const juce::MouseEvent& e)
{
    const auto fine = e.mods.isShiftDown() ? fineFactor : 1.0f;
    const auto dx = e.position.x - dragStart.x;
    const auto dy = e.position.y - dragStart.y;
    const auto dragGain = yToGain (dy + gainToY (0.0f)) * fine;
    // Alt held at the press deletes the node, so this lock on frequency applies when Alt goes down
    // after the drag has begun.
    const auto keepFrequency = e.mods.isAltDown();
    const auto keepGain = e.mods.isCommandDown();

    for (const auto band : selection)
    {
        const auto startFreq = dragStartValues[band];
        const auto startGain = dragStartValues[numBands + band];
        // For cut types Q is multiplied rather than shifted: a drag worth +6 dB about doubles it,
        // from 0.7071 to 1.41, and -6 dB about halves it.
        const auto startQ = dragStartValues[2 * numBands + band];

        // Moving by pixels on the logarithmic axis shifts all selected bands by the same musical
        // interval. A band held at 20 Hz or 20 kHz regains its spacing when the drag returns,
        // because its start value is untouched.
        if (!keepFrequency)
            writeDragValue (band, "freq", juce::jlimit (minFrequency, maxFrequency, xToFrequency (frequencyToX (startFreq) + dx * fine)));

        if (keepGain)
            continue;

        // Cut-type EQ bands have no gain: their vertical drag sharpens or widens them instead.
        if (bandKind (band) == kindEq && isCutType ((int)param (band, "type")))
            writeDragValue (band, "q", juce::jlimit (minQ, maxQ, std::pow (10.0f, dragGain / 20.0f) * startQ));
        else
            writeDragValue (band, "gain", juce::jlimit (-maxGainDb, maxGainDb, dragGain + startGain));
    }

    hoverCardBand = dragBand;
}

void SpectrumView::mouseUp (const juce::MouseEvent& e)
{
    if (dragMode == dragEmptyPlot)
    {
        dragMode = dragNone;

        if (marquee.isEmpty())
        {
            const auto click = e.position;
            const auto now = juce::Time::getMillisecondCounterHiRes();

            // The second click of a quick pair lands on the band the first one added.
            if (lastAddedBand >= 0 && now - lastAddTime < repeatClickGuardMs && click.getDistanceFrom (lastAddPosition) <= repeatClickDistance)
            {
                if (isBandShown (lastAddedBand))
                    selectBand (lastAddedBand);
            }
            else if (cardBand >= 0 || !selection.isEmpty())
            {
                // With something selected, a click on empty plot only clears it; adding a band
                // takes another click.
                selectBand (-1);
            }
            else if ((mode >= 0 && mode <= 6) || mode == 8)
            {
                const auto added = addBand (click, -1);

                if (added >= 0)
                    hoverCardBand = added;
            }
        }
        else
        {
            marquee = {};
            // The copy is needed because setSelection takes a reference and clears the member on
            // its way.
            const auto chosen = selection;
            setSelection (chosen);
        }

        repaint();
        return;
    }

    if (dragMode == dragNodes)
    {
        // Mirrors the gestures opened in mouseDown, including those for values the drag never
        // wrote.
        for (const auto band : selection)
            for (const auto* suffix : {"freq", "gain", "q"})
                endBandGesture (band, suffix);
    }
    else if (dragMode == dragSustain && dragBand >= 0)
    {
        endBandGesture (dragBand, "sus");
    }
    else if (dragMode == dragFocusLow || dragMode == dragFocusHigh)
    {
        if (auto* parameter = processor.parameters.getParameter (dragMode == dragFocusLow ? "resoLo" : "resoHi"))
            parameter->endChangeGesture();
    }

    dragBand = -1;
    dragMode = dragNone;
}

void SpectrumView::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto band = hitTestNode (e.position);

    if (band < 0)
        return;

    // The double click whose first click created this band must not delete it again.
    if (band == lastAddedBand && juce::Time::getMillisecondCounterHiRes() - lastAddTime < doubleClickGuardMs)
        return;

    deleteBand (band);
}

void SpectrumView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Away from any node the wheel adjusts the band whose card is open.
    auto band = hitTestNode (e.position);

    if (band < 0)
        band = cardBand;

    if (band < 0 || mode == 7)
        return;

    auto* q = bandParameter (band, "q");

    if (q == nullptr)
        return;

    const auto step = e.mods.isShiftDown() ? fineWheelStep : wheelStep;
    // Some systems turn the wheel into horizontal scrolling while Shift is held, so deltaX stands
    // in when deltaY is zero.
    const auto delta = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;

    q->beginChangeGesture();
    // The step is taken in the parameter's 0 to 1 range: a delta of 0.5 moves it by 0.11, or by
    // 0.0175 with Shift.
    q->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, q->getValue() + step * delta));
    q->endChangeGesture();

    hoverCardBand = band;
    repaint();
}

//==============================================================================
int SpectrumView::addBand (juce::Point<float> position, int kind)
{
    const auto slot = processor.findFreeBand();

    if (slot < 0)
    {
        if (onStatus)
            onStatus (allBandsInUse());

        return -1;
    }

    const auto edit = beginTransaction ("Add band");

    // A slot keeps its old values while it is off; a new band starts from the defaults.
    for (const auto& suffix : bandParamSuffixes)
        if (auto* parameter = processor.parameters.getParameter (bandParameterId (slot, suffix)))
            parameter->setValueNotifyingHost (parameter->getDefaultValue());

    processor.clearSteps (slot);

    const auto freq = juce::jlimit (minFrequency, maxFrequency, xToFrequency (position.x));
    const auto gain = juce::jlimit (-maxGainDb, maxGainDb, yToGain (position.y));
    const auto motionPage = mode == 8;

    // A negative kind lets the page decide: pages 0 to 6 add their own kind, any other page adds
    // EQ.
    if (kind < 0)
        kind = (mode >= 0 && mode <= 6) ? mode : kindEq;

    setBandParameter (slot, "kind", (float)kind);

    if (kind != kindEq)
    {
        applyKindDefaults (processor, slot, kind, freq, gain, true);
    }
    else if (motionPage)
    {
        // An EQ bell near 0 dB would give the motion nothing audible to move, so it starts at 6
        // dB.
        setBandParameter (slot, "gain", std::abs (gain) < 1.0f ? 6.0f : gain);
        setBandParameter (slot, "q", 1.4f);
    }
    else
    {
        // Both ends of the plot create cuts, by frequency or by position. On a plot 1000 px wide
        // starting at x = 40, a click at 90 is at 0.05 and gives a low cut.
        const auto relativeX = (position.x - plotArea.getX()) / plotArea.getWidth();
        const auto type = (freq < 32.0f || relativeX < 0.06f) ? lowCutType
                                                              : ((freq > 15000.0f || relativeX > 0.95f) ? highCutType : bellType);
        setBandParameter (slot, "type", (float)type);

        if (type == bellType)
            setBandParameter (slot, "gain", gain);
        else
            setBandParameter (slot, "q", cutQ);
    }

    if (motionPage)
    {
        setBandParameter (slot, "mot", 1.0f);

        // The starting pattern alternates, with even steps at 1 and odd steps at 0.
        for (int step = 0; step < numSteps; ++step)
            processor.setStep (slot, step, step % 2 == 0 ? 1.0f : 0.0f);
    }

    setBandParameter (slot, "freq", freq);
    // Switched on last, once the other settings are in place, so the band does not start with half
    // of its values.
    setBandParameter (slot, "on", 1.0f);

    // Remembered for the click guards in mouseUp and mouseDoubleClick.
    lastAddedBand = slot;
    lastAddTime = juce::Time::getMillisecondCounterHiRes();
    lastAddPosition = position;
    selectBand (slot);
    return slot;
}

void SpectrumView::changeKind (int band, int kind)
{
    if (band < 0 || kind == bandKind (band))
        return;

    const auto edit = beginTransaction ("Change band kind");
    const auto gain = param (band, "gain");
    setBandParameter (band, "kind", (float)kind);
    applyKindDefaults (processor, band, kind, param (band, "freq"), gain, false);

    if (onStatus)
        onStatus ("Band " + juce::String (band + 1) + " is now " + kindChoices()[kind].toUpperCase());

    // Kinds and their pages share numbers, so the kind serves as the tab to open. The motion page
    // is not left.
    if (mode != 8 && mode != kind && onRequestTab)
        onRequestTab (kind);

    selectBand (band);
}

int SpectrumView::duplicateBand (int source)
{
    if (source < 0)
        return -1;

    const auto slot = processor.findFreeBand();

    if (slot < 0)
    {
        if (onStatus)
            onStatus (allBandsInUse());

        return -1;
    }

    const auto edit = beginTransaction ("Duplicate band");

    for (const auto& suffix : bandParamSuffixes)
        setParameterWithGesture (processor, bandParameterId (slot, suffix), bandValue (processor, source, suffix.toRawUTF8()));

    processor.clearSteps (slot);

    // Steps are copied only when the source has a pattern of its own; otherwise the copy keeps the
    // cleared state set above.
    if (processor.ownPattern[source].load())
        for (int step = 0; step < numSteps; ++step)
            processor.setStep (slot, step, processor.getStep (source, step));

    // The copy is moved up so that it does not hide the original: 1000 Hz becomes 1260 Hz. From 18
    // kHz the result of 22680 is limited to 20 kHz.
    setBandParameter (slot, "freq", juce::jlimit (minFrequency, maxFrequency, param (source, "freq") * duplicateFrequencyFactor));
    setBandParameter (slot, "on", 1.0f);
    selectBand (slot);
    return slot;
}

void SpectrumView::deleteBand (int band)
{
    if (band < 0)
        return;

    const auto edit = beginTransaction ("Delete band");
    // Deleting only switches the band off and clears its steps. The other values stay in the slot,
    // which is why addBand resets them.
    setBandParameter (band, "on", 0.0f);
    processor.clearSteps (band);

    auto expected = band;
    processor.soloBand.compare_exchange_strong (expected, -1);

    if (hoverCardBand == band)
        hoverCardBand = -1;

    selectBand (-1);
}

void SpectrumView::deleteSelectedBands()
{
    // Works on a copy, falling back to the card's band. The loop does not call deleteBand, which
    // would begin a transaction and clear the selection for each band.
    auto bands = selection;

    if (bands.isEmpty() && cardBand >= 0)
        bands.add (cardBand);

    if (bands.isEmpty())
        return;

    const auto edit = beginTransaction ("Delete bands");

    for (const auto band : bands)
    {
        setBandParameter (band, "on", 0.0f);
        processor.clearSteps (band);

        // A failed compare_exchange_strong overwrites expected with the current value, so it must
        // be set afresh for each band.
        auto expected = band;
        processor.soloBand.compare_exchange_strong (expected, -1);
    }

    hoverCardBand = -1;
    selectBand (-1);
}

//==============================================================================
juce::PopupMenu SpectrumView::createAddMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (mode == 8 ? "Add a moving band here" : "Add a band here");

    // Ids are the kind plus one, keeping 0 free for a dismissed menu; addMenuResult takes the one
    // off again.
    for (int kind = 0; kind < kindChoices().size(); ++kind)
        menu.addColouredItem (kind + 1, kindChoices()[kind], kindColour (kind));

    return menu;
}

juce::PopupMenu SpectrumView::createNodeMenu (int band) const
{
    // The limit keeps the kind usable as an index into the names.
    const auto kind = juce::jlimit (0, 6, bandKind (band));
    juce::PopupMenu menu;
    menu.addSectionHeader ("BAND " + juce::String (band + 1) + "  " + kindChoices()[kind].toUpperCase());

    juce::PopupMenu kinds;

    for (int k = 0; k < kindChoices().size(); ++k)
        kinds.addColouredItem (nodeMenuKind + k, kindChoices()[k], kindColour (k), true, k == kind);

    menu.addSubMenu ("Change to", kinds);
    menu.addItem (nodeMenuDuplicate, "Duplicate band");
    menu.addSeparator();

    const auto addChoices = [&menu] (const juce::String& title, const juce::StringArray& names, int firstId, int current)
    {
        juce::PopupMenu sub;

        for (int i = 0; i < names.size(); ++i)
            sub.addItem (firstId + i, names[i], true, i == current);

        menu.addSubMenu (title, sub);
    };

    if (kind == kindEq)
        addChoices ("Type", bandTypeChoices(), nodeMenuType, (int)param (band, "type"));

    if (kind == kindEq || kind == kindHarmonics || kind == kindTransient || kind == kindSaturation)
        addChoices ("Stereo", placementChoices(), nodeMenuPlace, (int)param (band, "place"));

    if (kind == kindEq || kind == kindHarmonics || kind == kindSaturation)
        addChoices ("Acts on", bandTargetChoices(), nodeMenuTarget, (int)param (band, "target"));

    menu.addItem (nodeMenuSolo, "Solo band", true, processor.soloBand.load() == band);
    menu.addSeparator();
    menu.addItem (nodeMenuDelete, "Delete band");
    return menu;
}

void SpectrumView::showAddMenu (juce::Point<float> position)
{
    juce::Component::SafePointer<SpectrumView> safe (this);
    const auto onResult = [safe, position] (int id)
    {
        if (safe == nullptr)
            return;

        // Runs for a dismissed menu too, since the id is checked only afterwards.
        takeBackKeyboardFocus (*safe);
        safe->addMenuResult (position, id);
    };

    createAddMenu().showMenuAsync (juce::PopupMenu::Options(), onResult);
}

void SpectrumView::showNodeMenu (int band)
{
    juce::Component::SafePointer<SpectrumView> safe (this);
    const auto onResult = [safe, band] (int id)
    {
        if (safe == nullptr)
            return;

        takeBackKeyboardFocus (*safe);
        safe->nodeMenuResult (band, id);
    };

    createNodeMenu (band).showMenuAsync (juce::PopupMenu::Options(), onResult);
}

void SpectrumView::addMenuResult (juce::Point<float> position, int id)
{
    if (id <= 0)
        return;

    const auto kind = id - 1;
    const auto band = addBand (position, kind);

    if (band < 0)
        return;

    hoverCardBand = band;

    if (mode != 8 && kind != mode && onRequestTab)
        onRequestTab (kind);

    // addBand has already selected the band, but the tab request may have changed the page, and
    // the panel to show depends on that.
    selectBand (band);
}

void SpectrumView::nodeMenuResult (int band, int id)
{
    if (id <= 0 || band < 0)
        return;

    const auto edit = beginTransaction ({});

    if (id == nodeMenuSolo)
    {
        toggleSolo (band);
    }
    else if (id == nodeMenuDelete)
    {
        // Falls through harmlessly to the end: deleteBand leaves cardBand at -1, which cannot
        // equal this band.
        deleteBand (band);
    }
    else if (id == nodeMenuDuplicate)
    {
        duplicateBand (band);
        // Returns early because duplicateBand has selected the copy; changeKind below likewise
        // does its own selecting.
        return;
    }
    else if (id >= nodeMenuKind && id < nodeMenuKind + 7)
    {
        changeKind (band, id - nodeMenuKind);
        return;
    }
    else if (id >= nodeMenuTarget && id < nodeMenuTarget + 3)
    {
        setBandParameter (band, "target", (float)(id - nodeMenuTarget));
    }
    else if (id >= nodeMenuPlace && id < nodeMenuPlace + 5)
    {
        setBandParameter (band, "place", (float)(id - nodeMenuPlace));
    }
    else if (id >= nodeMenuType && id < nodeMenuType + numFilterTypes)
    {
        setBandParameter (band, "type", (float)(id - nodeMenuType));
    }

    // The card shows the band's new values.
    if (band == cardBand)
        selectBand (band);
}
} // namespace ui
