/*
 * Shows the bands' 16-step patterns and lets the user edit them. MotionLanes draws a small lane
 * for each listed band and reports a clicked one through onSelect; MotionPanel edits the band
 * given to setBand, with knobs, pattern buttons and steps drawn by mouse. Both read the steps and
 * the running step from the processor and keep no copy, so they show a change at their next
 * repaint. A band number below 0 means the panel has no band, and the methods that edit or index
 * by band check for it. Drawing or choosing a pattern also raises a depth of zero.
 */
#include "editor/MotionEditor.h"

#include "editor/EditorHelpers.h"
#include "processor/ParameterIds.h"
#include "processor/SylvaretProcessor.h"

#include <cmath>

namespace ui
{
namespace
{
    // Depth at or below this counts as standing still, so isMoving does not depend on an exact
    // comparison with zero.
    constexpr float stillDepth = 0.001f;
    constexpr int numLanes = 16;
    constexpr float laneHeight = 19.0f;
    constexpr float laneTop = 2.0f;
    constexpr float lanePitch = 23.0f;

    // The step editor's grid: 16 steps of 23.625 units from x 226 (bars from 227), values
    // from 1 at y 44 down to 0 at y 106.
    constexpr float stepPitch = 23.625f;
    constexpr float stepOriginX = 226.0f;
    constexpr float stepBarWidth = 21.625f;
    constexpr float stepTop = 44.0f;
    constexpr float stepBottom = 106.0f;
    constexpr float stepHeight = stepBottom - stepTop;

    // These numbers are positions in patternButtonInfo, as are the cases of fixedPatternStep.
    // Reordering the buttons means changing all three.
    constexpr int sharedPattern = 6;
    constexpr int randomPattern = 5;

    // Step i of the fixed patterns GATE .. PULSE (indices 0..4).
    float fixedPatternStep (int pattern, int i)
    {
        switch (pattern)
        {
            case 0:
                return i % 2 == 0 ? 1.0f : 0.0f;
            // Steps 2, 6, 10 and 14, the middle of each group of four.
            case 1:
                return i % 4 == 2 ? 1.0f : 0.0f;
            // Divided by 15 and not 16, so the ramp reaches both ends: step 0 is 0 and step 15 is
            // 1.
            case 2:
                return (float)i / 15.0f;
            case 3:
                return 1.0f - (float)i / 15.0f;
            case 4:
                return i % 4 == 0 ? 1.0f : 0.2f;
            default:
                return 0.0f;
        }
    }

    bool isMoving (SylvaretProcessor& processor, int band)
    {
        return bandValue (processor, band, "mot") > stillDepth;
    }
} // namespace

//==============================================================================
MotionLanes::MotionLanes (SylvaretProcessor& p)
    : processor (p)
{
}

MotionLanes::~MotionLanes() = default;

// Collects the bands that are on, moving ones first and still ones after, each group in band
// order: with bands 0 and 2 still and 5 moving the result is 5, 0, 2. A lane number is therefore
// no fixed name for a band, as a change of depth can reorder the list.
juce::Array<int> MotionLanes::visibleBands() const
{
    juce::Array<int> moving, still;

    for (int b = 0; b < numBands; ++b)
    {
        if (bandValue (processor, b, "on") <= 0.5f)
            continue;

        (isMoving (processor, b) ? moving : still).add (b);
    }

    moving.addArray (still);
    // Cuts the list to the 16 lanes there is room for, which drops still bands first. The array
    // clips the range itself, so a shorter list is left as it is.
    moving.removeRange (numLanes, moving.size());
    return moving;
}

// Lanes run down four rows, then on to the next of four columns; lane 6 is column 1, row 2. At a
// width of 800 a lane is 194 wide and columns start 202 apart, so the last one ends at exactly 800
// (3 x 202 + 194).
juce::Rectangle<float> MotionLanes::laneBounds (int lane) const
{
    const auto laneWidth = (float)std::max (getWidth(), 0) / 4.0f - 6.0f;

    // Rows 23 apart, closed up just enough that the fourth row ends inside the component.
    const auto rowPitch = juce::jlimit (0.0f, lanePitch, std::floor (((float)getHeight() - laneTop - laneHeight) / 3.0f));
    // The row pitch limits to 23 from a height of 90 up. At a height of 80 it is floor (59 / 3) =
    // 19, and the fourth row ends at 78.
    return {(laneWidth + 8.0f) * (float)(lane / 4), laneTop + (float)(lane % 4) * rowPitch, laneWidth, laneHeight};
}

void MotionLanes::paint (juce::Graphics& g)
{
    const auto bands = visibleBands();

    if (bands.isEmpty())
    {
        g.setColour (juce::Colour (palette::dimText));
        g.setFont (juce::Font (12.0f));
        g.drawFittedText ("Click the display to add a moving band (like EQ), or click any node to give it a pattern. "
                          "Every band runs its own 16 steps with the song.",
                          {0, 2, std::max (getWidth(), 0), std::max (getHeight() - 4, 0)},
                          juce::Justification::centredLeft, 3);
        return;
    }

    // Loaded once before the loop, so every lane marks the same step even if the engine moves on
    // during painting.
    const auto runningStep = processor.engine.motionStep.load();

    for (int lane = 0; lane < bands.size(); ++lane)
    {
        const auto b = bands[lane];
        const auto colour = kindColour ((int)bandValue (processor, b, "kind"));
        const auto moving = isMoving (processor, b);
        const auto r = laneBounds (lane);

        // Compares band numbers, not lanes, so the highlight stays with its band when the order
        // changes.
        if (b == selectedBand)
        {
            g.setColour (colour.withAlpha (0.16f));
            g.fillRoundedRectangle (r, 4.0f);
            g.setColour (colour.withAlpha (0.7f));
            g.drawRoundedRectangle (r, 4.0f, 1.0f);
        }
        else
        {
            g.setColour (juce::Colour (palette::control));
            g.fillRoundedRectangle (r, 4.0f);
        }

        g.setColour (colour);
        g.fillEllipse (r.getX() + 6.0f, r.getY() + 6.0f, 7.0f, 7.0f);

        g.setColour (juce::Colour (moving ? palette::brightText : palette::dimText));
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        g.drawText (juce::String (b + 1), juce::Rectangle<float> (r.getX() + 16.0f, r.getY(), 18.0f, laneHeight),
                    juce::Justification::centredLeft, false);

        // The cells start 38 in and end 2 before the lane's right edge, so 40 comes off the width:
        // a lane of 194 leaves 154, or 9.625 a step. The limits keep a very narrow lane from
        // giving a negative pitch.
        const auto cellPitch = std::max (std::max (r.getWidth() - 36.0f, 0.0f) - 4.0f, 0.0f) / (float)numSteps;

        for (int k = 0; k < numSteps; ++k)
        {
            const auto cx = r.getX() + 38.0f + (float)k * cellPitch + 0.5f;
            const auto cellWidth = cellPitch - 1.0f;

            // The running step is marked only in moving lanes; a still band does not follow its
            // pattern.
            g.setColour (k == runningStep && moving ? juce::Colour (palette::brightText).withAlpha (0.18f)
                                                    : juce::Colour (palette::idleStep));
            g.fillRect (juce::Rectangle<float> (cx, r.getY() + 4.0f, cellWidth, 11.0f));

            const auto v = processor.getStep (b, k);
            g.setColour (colour.withAlpha (moving ? 0.9f : 0.3f));
            // Bars grow upwards from 15 below the lane's top, the floor of the cell, with 11 as
            // full height: a value of 0.5 is 5.5 high and starts at 9.5.
            g.fillRect (juce::Rectangle<float> (cx, r.getY() + 15.0f - 11.0f * v, cellWidth, 11.0f * v));
        }
    }
}

// Works out the lanes afresh with the same two methods as paint, so a press finds the band drawn
// there. A press outside all lanes leaves the selection alone.
void MotionLanes::mouseDown (const juce::MouseEvent& e)
{
    const auto bands = visibleBands();

    for (int lane = 0; lane < bands.size(); ++lane)
    {
        // Half-open, so a point on the border between two lanes belongs to one only.
        const auto r = laneBounds (lane);

        if (e.position.x >= r.getX() && e.position.x < r.getRight() && e.position.y >= r.getY() && e.position.y < r.getBottom())
        {
            // Stored before the callback, so a listener that looks at selectedBand already finds
            // the new band.
            selectedBand = bands[lane];

            if (onSelect)
                onSelect (selectedBand);

            repaint();
            return;
        }
    }
}

//==============================================================================
const std::array<MotionPanel::PatternButtonInfo, 7> MotionPanel::patternButtonInfo{{
    {"GATE", "On / off every step"},
    {"OFFBEAT", "Only between the beats"},
    {"RAMP UP", "Opens over the bar"},
    {"RAMP DN", "Closes over the bar"},
    {"PULSE", "Accent on every beat"},
    {"RANDOM", "A new random pattern"},
    {"SHARED", "Follow the shared pattern again (the same for every band)"},
}};

// Sets up what is the same for every band. The frequency, gain, Q and depth knobs get their
// parameters later, in setBand.
MotionPanel::MotionPanel (SylvaretProcessor& p, Look& l)
    : processor (p)
    , look (l)
    , closeButton (juce::String::fromUTF8 ("\xc3\x97"))
{
    for (auto* child : std::initializer_list<juce::Component*>{&freqKnob, &gainKnob, &qKnob, &depthKnob, &smoothKnob,
                                                               &rateBox, &closeButton})
        addAndMakeVisible (child);

    for (int j = 0; j < (int)patternButtons.size(); ++j)
    {
        auto& button = patternButtons[(size_t)j];
        button.setButtonText (patternButtonInfo[(size_t)j].text);
        button.setTooltip (patternButtonInfo[(size_t)j].tooltip);
        button.getProperties().set ("flat", true);
        // The button's index is captured by value and is the pattern number applyPattern expects.
        button.onClick = [this, j]
        { applyPattern (j); };
        addAndMakeVisible (button);
    }

    // Ids start at 1 because a ComboBox uses 0 for no selection. The list must be filled before
    // the attachment is made, since that selects the parameter's current value at once and needs
    // the items to be there.
    rateBox.addItemList (motionLengthChoices(), 1);
    rateAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.parameters, "motRate", rateBox);
    rateBox.setTooltip ("Length of the 16 steps (shared by every band)");

    smoothKnob.attach (processor.parameters, "motSmooth");
    smoothKnob.slider.setTooltip ("Glide between steps (shared): 0 = hard steps, up = smooth");
    depthKnob.slider.setTooltip ("How much this band follows its pattern (0 = static)");

    closeButton.setTooltip ("Close the panel (or click an empty spot on the display)");
    // The callback is looked up at the click, so it can be set after construction or left empty.
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };

    const auto motion = juce::Colour (palette::motion);
    depthKnob.setAccent (motion);
    smoothKnob.setAccent (motion);
    // Kept in 64 bits because the colour is an unsigned 32-bit number; one with full alpha would
    // turn negative in a plain int.
    rateBox.getProperties().set ("accent", (juce::int64)motion.getARGB());

    setSize (820, 138);
}

MotionPanel::~MotionPanel() = default;

// Points the panel at a band, or hides it for a negative number. It does not make the panel
// visible for a valid band. The kind is read during the call, and labels, text format and accents
// are chosen from it, so a new kind needs another call.
void MotionPanel::setBand (int newBand)
{
    band = newBand;

    if (band < 0)
    {
        setVisible (false);
        return;
    }

    const auto kind = (int)bandValue (processor, band, "kind");
    const auto colour = kindColour (kind);

    freqKnob.attach (processor.parameters, bandParameterId (band, "freq"));
    gainKnob.attach (processor.parameters, bandParameterId (band, "gain"));
    qKnob.attach (processor.parameters, bandParameterId (band, "q"));
    depthKnob.attach (processor.parameters, bandParameterId (band, "mot"));

    gainKnob.name = kindValueLabel (kind);
    qKnob.name = kind == kindEq ? "Q" : "WIDTH";

    // Drive-like kinds read as a percentage; the others keep plain dB on this card.
    if (kind == kindHarmonics || kind == kindSaturation)
        gainKnob.slider.textFromValueFunction = [kind] (double value)
        { return formatBandValue (kind, (float)value); };
    else
        gainKnob.slider.textFromValueFunction = [] (double value)
        { return formatDb ((float)value); };

    for (auto* knob : {&freqKnob, &gainKnob, &qKnob})
        knob->setAccent (colour);

    resized();
    repaint();
}

// Without depth a new pattern would have no effect, so a still band is set to 1 while a depth
// already in use is kept. Needs a valid band, which both callers check, and runs while their edit
// is open so the depth change belongs to it.
void MotionPanel::raiseDepthIfStill()
{
    if (!isMoving (processor, band))
        setParameterWithGesture (processor, bandParameterId (band, "mot"), 1.0f);
}

void MotionPanel::applyPattern (int pattern)
{
    if (band < 0)
        return;

    // Held in a named variable so that it lives to the end of the method and spans all the step
    // changes and the depth change.
    const auto edit = beginUndoTransaction (processor, "Motion pattern");

    // Going back to the shared pattern only clears the band's own steps; the depth stays where it
    // was.
    if (pattern == sharedPattern)
    {
        processor.clearSteps (band);
    }
    else
    {
        // A new generator for each click, seeded by JUCE itself, so pressing RANDOM again gives
        // another pattern.
        juce::Random random;

        for (int i = 0; i < numSteps; ++i)
        {
            // Random values are rounded to quarters: 0.6 becomes 2.4, then 2, then 0.5. The ends 0
            // and 1 come up half as often as the quarters between, since only half a rounding
            // interval leads to each.
            const auto value = pattern == randomPattern ? (float)juce::roundToInt (random.nextFloat() * 4.0f) / 4.0f
                                                        : fixedPatternStep (pattern, i);
            processor.setStep (band, i, value);
        }

        raiseDepthIfStill();
    }

    repaint();
}

void MotionPanel::setStepFromMouse (juce::Point<float> position, bool dragging)
{
    if (band < 0)
        return;

    // Inverts the layout used in paint: x 300 is (300 - 226) / 23.625 = 3.13, so step 3, and y 75
    // is halfway, so 0.5. Both are clamped, so a drag beyond the grid goes on setting the nearest
    // step to a value within 0 to 1.
    const auto step = juce::jlimit (0, numSteps - 1, (int)((position.x - stepOriginX) / stepPitch));
    const auto value = juce::jlimit (0.0f, 1.0f, 1.0f - (position.y - stepTop) / stepHeight);

    // The mouse jumps between events; fill every step it passed so the drawn line is whole.
    if (lastStep >= 0 && dragging)
    {
        // Runs upwards whichever way the mouse went and gives all steps the newest value: from
        // step 3 to step 7 at 0.5, steps 3 to 7 become 0.5, the starting step included.
        for (int i = std::min (lastStep, step); i <= std::max (lastStep, step); ++i)
            processor.setStep (band, i, value);
    }
    else
    {
        processor.setStep (band, step, value);
    }

    raiseDepthIfStill();
    // Stored after the fill, which needs the previous step; the next drag event continues from
    // here.
    lastStep = step;
    repaint();
}

void MotionPanel::mouseDown (const juce::MouseEvent& e)
{
    // lastStep also carries the state of the gesture: -1 means no step drawn yet, -2 means the
    // gesture is ignored, and 0 or more is the last step drawn.
    lastStep = -1;

    const auto inStepArea = e.position.x >= stepAreaLeft && e.position.x < stepAreaRight && e.position.y >= stepAreaTop && e.position.y < stepAreaBottom;

    if (band >= 0 && inStepArea)
    {
        // Opened at the press, before the first step changes; mouseDrag then continues this
        // transaction instead of starting one for each event.
        const auto edit = beginUndoTransaction (processor, "Motion steps");
        setStepFromMouse (e.position, false);
    }
    else
    {
        // A gesture that starts elsewhere never draws, even when it wanders into the steps.
        lastStep = -2;
    }
}

void MotionPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (lastStep == -2)
        return;

    // Still the edit its press began: the steps drawn go into the same transaction.
    const UserEdits::Edit edit (processor.userEdits);
    setStepFromMouse (e.position, true);
}

void MotionPanel::resized()
{
    freqKnob.setBounds (16, 48, 56, 71);
    gainKnob.setBounds (78, 40, 64, 79);
    qKnob.setBounds (146, 48, 56, 71);

    // Seven buttons 55 apart: the last starts at 552 and ends at 604, short of the divider paint
    // draws at 614. They sit under the steps, which end at 106.
    for (int j = 0; j < (int)patternButtons.size(); ++j)
        patternButtons[(size_t)j].setBounds (222 + 55 * j, 114, 52, 18);

    closeButton.setBounds (782, 22, 24, 22);
    depthKnob.setBounds (624, 32, 64, 79);
    smoothKnob.setBounds (700, 40, 54, 69);
    rateBox.setBounds (664, 113, 140, 20);
}

juce::Path MotionPanel::cardOutline() const
{
    // The card's bottom edge lies below the panel, so only its top corners are rounded.
    juce::Path card;
    // Starts 16 down and is only 4 shorter than the panel, so at a height of 138 it ends at 150.
    // That is 12 past the edge, enough to push the rounding of 10 out of view.
    card.addRoundedRectangle (0.0f, 16.0f, (float)getWidth(), (float)getHeight() - 4.0f, 10.0f);
    return card;
}

// The strip above the card is see-through: presses there belong to the display's nodes.
bool MotionPanel::hitTest (int x, int y)
{
    // Uses the very path that is painted, so the cut-off corners let presses through like the
    // strip above.
    return cardOutline().contains ((float)x, (float)y);
}

void MotionPanel::paint (juce::Graphics& g)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const auto motion = juce::Colour (palette::motion);
    // Kind 0 stands in when there is no band, so the card can still be drawn; the return further
    // down comes before anything is indexed by band.
    const auto kind = band >= 0 ? (int)bandValue (processor, band, "kind") : 0;
    const auto colour = kindColour (kind);

    const auto card = cardOutline();

    // The shadow goes first, as the card must cover its inner part.
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 22, {0, -2}).drawForPath (g, card);
    g.setGradientFill (juce::ColourGradient (juce::Colour (palette::cardTop).withAlpha (0.97f), 0.0f, 0.0f,
                                             juce::Colour (palette::cardBottom).withAlpha (0.97f), 0.0f, h, false));
    g.fillPath (card);
    // A radial glow centred on the card's top edge that fades to nothing: at a height of 138 its
    // radius is 0.8 x 138 - 16, about 94.
    g.setGradientFill (juce::ColourGradient (motion.withAlpha (0.1f), w / 2.0f, 16.0f,
                                             motion.withAlpha (0.0f), w / 2.0f, 0.8f * h, true));
    g.fillPath (card);
    g.setColour (motion.withAlpha (0.38f));
    g.strokePath (card, juce::PathStrokeType (1.0f));

    g.setColour (colour);
    g.fillEllipse (18.0f, 25.0f, 7.0f, 7.0f);

    if (band < 0)
        return;

    g.setColour (juce::Colour (palette::brightText));
    g.setFont (look.font (9.6f));
    drawSpacedText (g, "BAND " + juce::String (band + 1) + "  " + kindChoices()[kind].toUpperCase() + "  MOTION",
                    {31.0f, 19.0f, 300.0f, 18.0f}, juce::Justification::centredLeft, 1.0f);

    g.setColour (juce::Colour (palette::outline));
    g.drawVerticalLine (210, 30.0f, h - 10.0f);
    g.drawVerticalLine (614, 30.0f, h - 10.0f);

    const auto own = processor.ownPattern[band].load();
    g.setColour (own ? motion : juce::Colour (palette::dimText));
    g.setFont (juce::Font (10.5f));
    g.drawText (own ? "own pattern" : "shared pattern - draw to make it its own",
                juce::Rectangle<float> (330.0f, 19.0f, 278.0f, 18.0f), juce::Justification::centredRight, false);

    g.setColour (juce::Colour (palette::dimText));
    g.setFont (look.font (7.6f));
    drawSpacedText (g, "RATE", {624.0f, 113.0f, 38.0f, 20.0f}, juce::Justification::centredLeft, 0.5f);

    // Built from the same limits mouseDown tests, so the plate shows exactly where a press starts
    // drawing.
    const juce::Rectangle<float> stepArea (stepAreaLeft, stepAreaTop, stepAreaRight - stepAreaLeft, stepAreaBottom - stepAreaTop);
    g.setColour (juce::Colour (palette::control));
    g.fillRoundedRectangle (stepArea, 5.0f);
    g.setColour (juce::Colour (palette::outline));
    g.drawRoundedRectangle (stepArea.reduced (0.5f), 5.0f, 1.0f);

    const auto live = isMoving (processor, band);
    const auto runningStep = processor.engine.motionStep.load();

    for (int i = 0; i < numSteps; ++i)
    {
        // Each bar is 2 narrower than the pitch, leaving 1 free on either side. Step 4 starts at
        // 226 + 1 + 94.5 = 321.5.
        const auto x = stepOriginX + 1.0f + stepPitch * (float)i;
        const juce::Rectangle<float> cell (x, stepTop, stepBarWidth, stepHeight);

        // A faint tint on every fourth step marks the beats.
        if (i % 4 == 0)
        {
            g.setColour (juce::Colour (palette::brightText).withAlpha (0.04f));
            g.fillRect (cell);
        }

        if (i == runningStep && live)
        {
            g.setColour (motion.withAlpha (0.16f));
            g.fillRect (cell);
        }

        const auto v = processor.getStep (band, i);
        // At least 2 high, so a step at 0 can still be seen. Otherwise the height follows the
        // value: 0.5 is 31 high with its top at y 75, the height where the mouse sets 0.5.
        const auto top = stepBottom - std::max (stepHeight * v, 2.0f);

        g.setGradientFill (juce::ColourGradient (motion.brighter (0.25f).withAlpha (live ? 1.0f : 0.45f), x, top,
                                                 motion.darker (0.5f).withAlpha (live ? 0.9f : 0.35f), x, stepBottom, false));
        g.fillRoundedRectangle ({x, top, stepBarWidth, std::max (stepBottom - top, 0.0f)}, 2.0f);
    }

    // Drawn last so that it lies over the dimmed bars. It goes away once the depth passes the
    // limit in isMoving, which drawing a step also brings about.
    if (!live)
    {
        g.setColour (juce::Colour (palette::brightText).withAlpha (0.8f));
        g.setFont (juce::Font (11.0f));
        g.drawText ("DEPTH is 0 - turn it up to hear the pattern", juce::Rectangle<float> (230.0f, 44.0f, 370.0f, 62.0f),
                    juce::Justification::centred, true);
    }
}
} // namespace ui
