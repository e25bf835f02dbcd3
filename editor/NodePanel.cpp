/*
 * Binds, lays out and paints a card that edits one band. setBand() is the way in: it caches the
 * band's kind, ties the controls to that band's parameters, shows those the kind uses, then runs
 * refreshTypeDependent() and resized(). Later changes from outside are picked up by
 * refreshTypeDependent(), which compares parameters and live engine values with what the card last
 * showed and asks for a repaint of just the area that is out of date. The paint methods close that
 * loop by recording the level, transient and gain they drew. The layout depends on the cached
 * kind, so resized() has to run again whenever the kind changes.
 */
#include "editor/NodePanel.h"

#include "editor/EditorHelpers.h"
#include "engine/EngineConstants.h"
#include "processor/ParameterIds.h"
#include "processor/SylvaretProcessor.h"

#include <cmath>
#include <limits>

namespace ui
{
namespace
{
    // EQ types whose gain means something: Bell, Low Shelf, High Shelf and Tilt.
    bool typeHasGain (int type)
    {
        // The numbers are positions in the type choice list, so reordering that list breaks this
        // test. Type 7 passes while 3 to 6 fail, which makes refreshTypeDependent() disable gain,
        // range and target for them.
        return type < 3 || type == 7;
    }

    bool typeHasSlope (int type)
    {
        return type == 3 || type == 4; // Low Cut, High Cut
    }

    // The position in this list is what the "track" parameter is matched against, so the order
    // matters. The list is built on the first call and lives on, which keeps the returned
    // reference valid.
    const juce::StringArray& followItems()
    {
        static const juce::StringArray list{"Fixed", "Note x1", "Note x2", "Note x3", "Note x4", "Note x5"};
        return list;
    }

    void setAccentProperty (juce::Component& component, juce::Colour colour)
    {
        // The colour is stored as a 64-bit integer because an opaque ARGB value does not fit a
        // signed 32-bit one. Setting a property does not redraw a component, hence the explicit
        // repaint.
        component.getProperties().set ("accent", (juce::int64)colour.getARGB());
        component.repaint();
    }

    constexpr float readoutFontHeight = 10.5f;

    // What a readout shows after this paint: the value drawn when the paint covers all of it,
    // the old one when it covers none, and one that matches nothing when it covers only a part.
    template <typename Value>
    Value paintedValue (const juce::Graphics& g, juce::Rectangle<int> area, Value drawn, Value before, Value partly)
    {
        // The clip is in the same component coordinates as the area, so the two can be compared
        // directly. A repaint of a neighbouring knob, for example, leaves the remembered value as
        // it was.
        const auto clip = g.getClipBounds();

        if (clip.contains (area))
            return drawn;

        // A partial paint leaves old and new pixels side by side. Returning the value that matches
        // nothing makes the next refresh see a difference and request the whole area.
        return clip.intersects (area) ? partly : before;
    }
} // namespace

NodePanel::NodePanel (SylvaretProcessor& p, Look& l)
    : processor (p)
    , look (l)
    , closeButton (juce::String::fromUTF8 ("\xc3\x97"))
{
    // Everything starts visible here; setBand() later hides what the band's kind does not use. A
    // new control must be in this list and also get a visibility rule there if it belongs to some
    // kinds only.
    for (auto* child : std::initializer_list<juce::Component*>{
             &soloPill, &sidechainPill, &bypassPill, &deleteButton, &closeButton, &typeBox, &slopeBox, &placementBox,
             &followBox, &freqKnob, &gainKnob, &qKnob, &sustainKnob, &rangeKnob, &thresholdKnob, &attackKnob,
             &releaseKnob, &attackTimeKnob, &decayKnob, &haasKnob, &feedbackKnob, &sizeKnob, &dampKnob,
             &preDelayKnob, &pingPongPill, &delayTimeBox, &targetSelector, &characterSelector, &flavourSelector,
             &regionSelector, &transientModeSelector})
        addAndMakeVisible (child);

    // Item ids start at 1 because a ComboBox uses id 0 for "nothing selected". The boxes must be
    // filled before bindCombo() runs, since an attachment selects by item position as soon as it
    // is made, and each list needs as many items as its parameter has choices.
    typeBox.addItemList (bandTypeChoices(), 1);
    slopeBox.addItemList (slopeChoices(), 1);
    placementBox.addItemList (placementChoices(), 1);
    followBox.addItemList (followItems(), 1);
    delayTimeBox.addItemList (delayDivisionChoices(), 1);

    soloPill.setTooltip ("Listen to this band's frequency region only");
    sidechainPill.setTooltip ("The band reacts to the plugin's sidechain input (route a kick here to duck the bass "
                              "region). No sidechain = no movement.");
    bypassPill.setTooltip ("Bypass this band without deleting it - solo it and toggle BYPASS to hear exactly what it does");
    closeButton.setTooltip ("Close the panel (or click an empty spot on the display). The band stays.");
    followBox.setTooltip ("Follow the played note: the band jumps to the note (x1) or one of its harmonics");
    rangeKnob.slider.setTooltip ("Dynamic range: how far the gain moves when the region passes the threshold "
                                 "(- = compress, + = expand)");
    attackTimeKnob.slider.setTooltip ("ATTACK TIME: how fast the attack is caught - short = only the very first "
                                      "click, long = a softer, wider front");
    decayKnob.slider.setTooltip ("DECAY: how long the attack part lasts before the SUSTAIN takes over - short = "
                                 "tight snap, long = the boost rings longer");
    haasKnob.slider.setTooltip ("HAAS: the right channel of this region arrives a few ms later - wide without EQ "
                                "change (keep it under 12 ms for mono safety)");
    feedbackKnob.slider.setTooltip ("FEEDBACK: how many repeats (each repeat a little darker)");
    pingPongPill.setTooltip ("PING-PONG: the echoes bounce left / right");
    delayTimeBox.setTooltip ("Echo time, synced to the song tempo (T = triplet, D = dotted)");
    sizeKnob.slider.setTooltip ("SIZE: how big the room is - small = a short ambience, big = a long hall tail");
    dampKnob.slider.setTooltip ("DAMP: how dark the tail gets - up = warmer, softer highs in the reverb");
    preDelayKnob.slider.setTooltip ("PRE-DELAY: the reverb starts a little later than the dry sound - keeps a vocal "
                                    "upfront and clear");
    targetSelector.setTooltip ("Where the band acts: the whole sound, only the attack (transient) or only the "
                               "sustain (body / tail)");
    characterSelector.setTooltip ("Saturation character: Tube, Tape, Analog, Digital (hard), Even, Odd");
    flavourSelector.setTooltip ("Which overtones: WARM (2nd-led), EVEN (octaves, sweet), ODD (hollow, "
                                "clarinet-like), OCTAVE (2nd only), RICH (all)");
    regionSelector.setTooltip ("Region: a bell around the frequency, everything below it (LOW) or everything above "
                               "it (HIGH)");
    transientModeSelector.setTooltip ("SHAPE: attack and sustain gains.  PUNCH: hits harder (attack up + body "
                                      "compressed) with automatic make-up, so the level stays the same");

    // Solo is not a parameter: it lives in the processor's soloBand, so this pill has a click
    // handler where the bypass pill has an attachment.
    soloPill.onClick = [this]
    { onSoloClicked(); };
    deleteButton.onClick = [this]
    {
        // Calling an empty std::function throws, so the button does nothing until the owner has
        // set a callback.
        if (onDelete)
            onDelete();
    };
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };

    // Goes through setTransientMode() because choosing PUNCH may also move the gain and sustain
    // parameters.
    transientModeSelector.setter = [this] (int mode)
    { setTransientMode (mode); };
    // The region has no parameter of its own; it is read from and written to the band's "type",
    // hence a getter and setter in place of a parameter id.
    regionSelector.getter = [this]
    { return regionIndex(); };
    regionSelector.setter = [this] (int index)
    { setRegion (index); };

    // Comes last because setting the size calls resized(), which places the children. The fixed
    // coordinates there assume this size: the close button, for example, ends at x = 806 of 820.
    setSize (820, 138);
}

NodePanel::~NodePanel() = default;

// Needs a valid band, so callers rule out a negative one first.
float NodePanel::value (const char* suffix) const
{
    return bandValue (processor, band, suffix);
}

void NodePanel::bindCombo (std::unique_ptr<ComboAttachment>& attachment, juce::ComboBox& box, const char* suffix)
{
    // The old attachment goes first, so the box never answers to two bands.
    attachment.reset();
    // Assigning alone would build the new attachment before destroying the old one, leaving both
    // listening to the box for a moment.
    attachment = std::make_unique<ComboAttachment> (processor.parameters, bandParameterId (band, suffix), box);
}

//==============================================================================
void NodePanel::setBand (int newBand)
{
    jassert (newBand < numBands);
    // The assertion stops debug builds only; in a release build an index that is too high ends up
    // as -1 and hides the card.
    band = newBand < numBands ? newBand : -1;

    // Hiding changes visibility and nothing else: the solo band, the cached kind and the previous
    // bindings stay as they are.
    if (band < 0)
    {
        setVisible (false);
        return;
    }

    // The cached kind drives styling, visibility, layout and painting. refreshTypeDependent()
    // compares it with the parameter to notice that the card has to be restyled.
    kind = (int)value ("kind");
    const auto colour = kindColour (kind);
    auto& state = processor.parameters;
    const auto id = [this] (const char* suffix)
    { return bandParameterId (band, suffix); };

    // Controls are bound even when the kind hides them; HAAS, for instance, is attached for an EQ
    // band too. Visibility further down decides what can be reached.
    sidechainPill.attach (state, id ("sc"));
    bypassPill.attach (state, id ("byp"));
    bindCombo (typeAttachment, typeBox, "type");
    bindCombo (slopeAttachment, slopeBox, "slope");
    bindCombo (placementAttachment, placementBox, "place");
    bindCombo (followAttachment, followBox, "track");
    freqKnob.attach (state, id ("freq"));
    gainKnob.attach (state, id ("gain"));
    qKnob.attach (state, id ("q"));
    sustainKnob.attach (state, id ("sus"));
    rangeKnob.attach (state, id ("dyn"));
    thresholdKnob.attach (state, id ("thr"));
    attackKnob.attach (state, id ("att"));
    releaseKnob.attach (state, id ("rel"));
    attackTimeKnob.attach (state, id ("tatk"));
    decayKnob.attach (state, id ("tdec"));
    haasKnob.attach (state, id ("haas"));
    feedbackKnob.attach (state, id ("dfb"));
    pingPongPill.attach (state, id ("dpp"));
    sizeKnob.attach (state, id ("rsize"));
    dampKnob.attach (state, id ("rdamp"));
    preDelayKnob.attach (state, id ("rpre"));
    bindCombo (delayTimeAttachment, delayTimeBox, "dtime");

    // These selectors get the processor and a parameter id directly. The region selector is left
    // out because it works through the getter and setter given in the constructor.
    const std::pair<Segmented*, const char*> selectors[]{
        {&targetSelector, "target"}, {&characterSelector, "char"}, {&flavourSelector, "hmode"}, {&transientModeSelector, "tmode"}};

    for (const auto& [selector, suffix] : selectors)
    {
        selector->processor = &processor;
        selector->parameterId = id (suffix);
        selector->repaint();
    }

    gainKnob.name = kindValueLabel (kind);
    // Depends on the order of the kind constants: anything after EQ up to and including Saturation
    // reads WIDTH, and later kinds read SPREAD.
    qKnob.name = kind == kindEq ? "Q" : (kind <= kindSaturation ? "WIDTH" : "SPREAD");

    // EQ and Transient gains are plain dB, which the parameter's own text already says.
    if (kind != kindEq && kind != kindTransient)
    {
        // The lambda captures a copy of the kind, so its text does not change meaning when the
        // member does.
        const auto fixedKind = kind;
        gainKnob.slider.textFromValueFunction = [fixedKind] (double v)
        { return formatBandValue (fixedKind, (float)v); };
        gainKnob.slider.getProperties().set ("bipolar", true);
        gainKnob.repaint();
    }

    for (auto* knob : {&freqKnob, &gainKnob, &qKnob, &sustainKnob, &rangeKnob, &thresholdKnob, &attackKnob,
                       &releaseKnob, &attackTimeKnob, &decayKnob, &haasKnob, &feedbackKnob, &sizeKnob, &dampKnob,
                       &preDelayKnob})
        setAccentProperty (knob->slider, colour);

    // Neighbouring knobs drift in hue so a row of them reads as separate controls.
    dampKnob.setAccent (colour.withRotatedHue (0.05f));
    // Has to follow the loop above, which gives each knob the plain kind colour. Hue runs from 0
    // to 1, so 0.05 is 18 degrees, and DAMP and PRE-DELAY end up 36 degrees apart.
    preDelayKnob.setAccent (colour.withRotatedHue (-0.05f));
    attackTimeKnob.setAccent (colour.withRotatedHue (-0.06f));
    decayKnob.setAccent (colour.withRotatedHue (0.04f));
    feedbackKnob.setAccent (colour.withRotatedHue (0.06f));
    setAccentProperty (delayTimeBox, colour);
    setAccentProperty (pingPongPill, colour);
    freqKnob.setAccent (colour.withRotatedHue (-0.04f));
    qKnob.setAccent (colour.withRotatedHue (0.05f).brighter (0.1f));
    sustainKnob.setAccent (colour.withRotatedHue (0.09f));

    for (auto* selector : {&targetSelector, &characterSelector, &flavourSelector, &regionSelector, &transientModeSelector})
    {
        selector->accent = colour;
        selector->repaint();
    }

    for (auto* component : std::initializer_list<juce::Component*>{&typeBox, &slopeBox, &placementBox, &followBox,
                                                                   &sidechainPill, &soloPill})
        setAccentProperty (*component, colour);

    // Bypass keeps the warning colour whatever the kind, so it is set apart from the list above.
    setAccentProperty (bypassPill, juce::Colour (palette::warning));

    const auto isEq = kind == kindEq;
    const auto isTransient = kind == kindTransient;
    const auto wideKind = kind == kindWidth || kind == kindDelay || kind == kindReverb;

    // The type box and the region selector occupy the same rectangle, so exactly one of them may
    // be visible.
    typeBox.setVisible (isEq);
    regionSelector.setVisible (!isEq);

    for (auto* component : std::initializer_list<juce::Component*>{&rangeKnob, &thresholdKnob, &attackKnob,
                                                                   &releaseKnob, &sidechainPill})
        component->setVisible (isEq);

    targetSelector.setVisible (isEq || kind == kindHarmonics || kind == kindSaturation);

    for (auto* component : std::initializer_list<juce::Component*>{&sustainKnob, &transientModeSelector,
                                                                   &attackTimeKnob, &decayKnob})
        component->setVisible (isTransient);

    haasKnob.setVisible (kind == kindWidth);
    feedbackKnob.setVisible (kind == kindDelay);
    pingPongPill.setVisible (kind == kindDelay);
    delayTimeBox.setVisible (kind == kindDelay);
    sizeKnob.setVisible (kind == kindReverb);
    dampKnob.setVisible (kind == kindReverb);
    preDelayKnob.setVisible (kind == kindReverb);
    // Width, Delay and Reverb have no placement choice; resized() then lets the follow box take
    // over the free space.
    placementBox.setVisible (!wideKind);
    followBox.setVisible (true);
    flavourSelector.setVisible (kind == kindHarmonics);
    characterSelector.setVisible (kind == kindSaturation);

    // Shown for any kind. The card itself is not made visible here, so after a setBand (-1) its
    // owner has to show it again.
    for (auto* component : std::initializer_list<juce::Component*>{&freqKnob, &gainKnob, &qKnob, &soloPill,
                                                                   &bypassPill, &deleteButton, &closeButton})
        component->setVisible (true);

    // No notification is sent, because a click message would run onSoloClicked() and write the
    // solo band back.
    soloPill.setToggleState (band == processor.soloBand.load(), juce::dontSendNotification);

    // Runs before resized() so the slope box has its final visibility. The explicit resized() is
    // still needed: a new kind moves controls even when the slope box did not change.
    refreshTypeDependent();
    resized();
    repaint();
}

// Brings the card up to date with changes made elsewhere. Most steps compare before acting, so
// repeated calls cost little when nothing has moved.
void NodePanel::refreshTypeDependent()
{
    if (band < 0)
        return;

    // The kind also changes from outside the card (undo, a program, automation): the card is then
    // restyled for it, once no control of it is held, so a drag in progress keeps its binding.
    if ((int)value ("kind") != kind && !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        // setBand() stores the new kind before it calls back into this method, so the nested call
        // finds both equal and finishes the work; that is why this one returns.
        setBand (band);
        return;
    }

    const auto type = (int)value ("type");
    // Kinds other than EQ always have a usable gain. For EQ, type 1 gives gain and no slope, type
    // 3 gives slope and no gain, and type 5 gives neither.
    const auto enabled = kind != kindEq || typeHasGain (type);
    const auto slopeVisible = kind == kindEq && typeHasSlope (type);

    if (slopeVisible != slopeBox.isVisible())
    {
        slopeBox.setVisible (slopeVisible);
        resized();
    }

    gainKnob.slider.setEnabled (enabled);
    rangeKnob.slider.setEnabled (enabled);
    targetSelector.setEnabled (enabled);

    // The selector draws no disabled state of its own; without this it would look clickable.
    targetSelector.setAlpha (enabled ? 1.0f : 0.45f);

    // The solo band also changes from the display and when the card closes.
    const auto soloed = band == processor.soloBand.load();

    if (soloPill.getToggleState() != soloed)
        soloPill.setToggleState (soloed, juce::dontSendNotification);

    // Replaces the caption from setBand() by one that fits the mode. The knobs stay bound to
    // "gain" and "sus"; only their names change.
    if (kind == kindTransient)
    {
        const auto punch = (int)value ("tmode") == 1;
        const juce::String gainCaption = punch ? "PUNCH" : "ATTACK";
        const juce::String sustainCaption = punch ? "COMP" : "SUSTAIN";

        if (gainKnob.name != gainCaption || sustainKnob.name != sustainCaption)
        {
            gainKnob.name = gainCaption;
            sustainKnob.name = sustainCaption;
            gainKnob.repaint();
            sustainKnob.repaint();
        }
    }

    for (auto* selector : {&regionSelector, &targetSelector, &characterSelector, &flavourSelector, &transientModeSelector})
        selector->refresh();

    const auto& engine = processor.engine;

    // The comparison uses whole dB, as the level text does: moving from -18.4 to -17.6 still reads
    // -18 and causes no repaint.
    if (kind == kindEq && juce::roundToInt (levelToDb (engine.bandLevel[band].load())) != paintedLevelDb)
        repaint (statusLine());

    // The margin makes the clip contain liveArea completely, so the paint that follows records
    // real values. After a partial paint the remembered values are NaN, which differs from
    // anything and so forces this repaint.
    if (!liveArea.isEmpty() && (engine.bandTransient[band].load() != paintedTransient || engine.bandGainDb[band].load() != paintedTransientGainDb))
        repaint (liveArea.expanded (2));
}

//==============================================================================
void NodePanel::onSoloClicked()
{
    // One solo band at a time: taking the solo replaces whichever band had it.
    processor.soloBand.exchange (soloPill.getToggleState() && band >= 0 ? band : -1);
}

void NodePanel::setTransientMode (int mode)
{
    if (band < 0)
        return;

    // Kept in a local so that it lasts until the end of the method and spans the mode change and
    // the two possible corrections.
    const auto edit = beginUndoTransaction (processor, "Transient mode");
    setParameterWithGesture (processor, bandParameterId (band, "tmode"), (float)mode);

    // PUNCH wants the attack up and the body held down; settings that would cancel it out
    // are replaced, deliberate ones kept.
    if (mode == 1)
    {
        // Zero counts as unset: sustain +3 or 0 becomes -8, while -4 stays. The gain test below
        // mirrors this, so 0 becomes 6 and +3 stays. Going back to SHAPE restores neither.
        if (value ("sus") >= 0.0f)
            setParameterWithGesture (processor, bandParameterId (band, "sus"), -8.0f);

        if (value ("gain") <= 0.0f)
            setParameterWithGesture (processor, bandParameterId (band, "gain"), 6.0f);
    }

    // Switches the knob captions right away instead of waiting for the next refresh.
    refreshTypeDependent();
}

int NodePanel::regionIndex() const
{
    if (band < 0)
        return 0;

    const auto type = (int)value ("type");
    // Types 1 and 2 double as region indices for LOW and HIGH. Other types, such as a 5 left from
    // another kind, show as the bell.
    return type == 1 || type == 2 ? type : 0;
}

void NodePanel::setRegion (int index)
{
    if (band < 0)
        return;

    const auto edit = beginUndoTransaction (processor);
    // The inverse of regionIndex(): index 2 stores type 2 and reads back as 2. An index outside 0
    // to 2 stores the bell.
    setParameterWithGesture (processor, bandParameterId (band, "type"), index == 1 || index == 2 ? (float)index : 0.0f);
}

//==============================================================================
void NodePanel::resized()
{
    const auto isTransient = kind == kindTransient;
    const auto wideKind = kind == kindWidth || kind == kindDelay || kind == kindReverb;

    // Many rectangles below overlap on purpose: several controls start at x = 588 but belong to
    // different kinds. Before moving one, check in setBand() which others can be visible with it.
    soloPill.setBounds (654, 22, 54, 22);
    sidechainPill.setBounds (588, 110, 60, 22);
    bypassPill.setBounds (578, 22, 70, 22);
    deleteButton.setBounds (714, 22, 62, 22);
    closeButton.setBounds (782, 22, 24, 22);
    typeBox.setBounds (18, 48, 172, 24);
    // Shares its rectangle with the transient mode selector; the slope box appears for EQ only and
    // the selector for Transient only.
    slopeBox.setBounds (18, 108, 172, 24);
    placementBox.setBounds (18, 78, 84, 24);
    // The wide form spans both boxes: placement covers 18 to 102, follow covers 106 to 190, and 18
    // plus 172 is also 190.
    followBox.setBounds (wideKind ? juce::Rectangle<int> (18, 78, 172, 24) : juce::Rectangle<int> (106, 78, 84, 24));
    // Transient moves its neighbours outwards to fit SUSTAIN in between: gain 290 to 382, sustain
    // 392 to 484, Q from 494. In the normal layout Q starts at 426, where sustain would lie, but
    // sustain is hidden then.
    freqKnob.setBounds (isTransient ? 214 : 226, 40, 64, 79);
    gainKnob.setBounds (isTransient ? 290 : 312, 12, 92, 107);
    qKnob.setBounds (isTransient ? 494 : 426, 40, 64, 79);
    sustainKnob.setBounds (392, 12, 92, 107);
    rangeKnob.setBounds (588, 50, 54, 58);
    thresholdKnob.setBounds (642, 50, 54, 58);
    attackKnob.setBounds (696, 50, 54, 58);
    releaseKnob.setBounds (750, 50, 54, 58);
    // The two transient knobs end at x = 716, leaving the space from 726 for the live meter.
    attackTimeKnob.setBounds (588, 46, 62, 76);
    decayKnob.setBounds (654, 46, 62, 76);
    haasKnob.setBounds (588, 46, 70, 80);
    feedbackKnob.setBounds (696, 46, 70, 80);
    pingPongPill.setBounds (588, 88, 96, 24);
    delayTimeBox.setBounds (588, 54, 96, 24);
    sizeKnob.setBounds (588, 46, 66, 80);
    dampKnob.setBounds (658, 46, 66, 80);
    preDelayKnob.setBounds (728, 46, 70, 80);
    // For EQ the selector sits on the bottom row, right of the sidechain pill that ends at 648.
    // Harmonics and Saturation have no such pill, so it takes the full width under their own
    // selector.
    targetSelector.setBounds (kind == kindEq ? juce::Rectangle<int> (654, 110, 150, 22) : juce::Rectangle<int> (588, 96, 216, 22));
    characterSelector.setBounds (588, 58, 216, 24);
    flavourSelector.setBounds (588, 58, 216, 24);
    regionSelector.setBounds (18, 48, 172, 24);
    transientModeSelector.setBounds (18, 108, 172, 24);

    // An empty area doubles as the sign that there is no meter; both refreshTypeDependent() and
    // paint() test for it.
    liveArea = isTransient ? juce::Rectangle<int> (726, 52, 78, 70) : juce::Rectangle<int>();
}

// Follows the knob positions in resized(): 300 to 416 leaves 12 pixels on each side of the gain
// knob at 312 to 404, and 280 to 494 leaves 10 around gain and sustain. Move them together.
juce::Range<float> NodePanel::tabShoulders() const
{
    // The raised tab over the large knobs is wider for Transient, which has three of them.
    return kind == kindTransient ? juce::Range<float> (280.0f, 494.0f) : juce::Range<float> (300.0f, 416.0f);
}

// Runs clockwise from the bottom left corner. Painting and hit testing share it, so the visible
// edge is also the clickable one.
juce::Path NodePanel::cardOutline() const
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const auto xL = tabShoulders().getStart();
    const auto xR = tabShoulders().getEnd();

    juce::Path card;
    card.startNewSubPath (0.0f, h);
    card.lineTo (0.0f, 26.0f);
    card.quadraticTo (0.0f, 16.0f, 10.0f, 16.0f);
    card.lineTo (xL - 34.0f, 16.0f);
    // An S-curve up to the tab. With a left shoulder of 300 it climbs from (266, 16) to (322, 0);
    // the right side mirrors it.
    card.cubicTo (xL - 8.0f, 16.0f, xL - 6.0f, 0.0f, xL + 22.0f, 0.0f);
    card.lineTo (xR - 22.0f, 0.0f);
    card.cubicTo (xR + 6.0f, 0.0f, xR + 8.0f, 16.0f, xR + 34.0f, 16.0f);
    card.lineTo (w - 10.0f, 16.0f);
    card.quadraticTo (w, 16.0f, w, 26.0f);
    card.lineTo (w, h);
    card.closeSubPath();
    return card;
}

// The strip beside the raised tab is see-through: presses there belong to the display's nodes.
bool NodePanel::hitTest (int x, int y)
{
    // Outside Transient, (350, 5) lies in the tab and hits the card, while (100, 5) lies above the
    // body and falls through.
    return cardOutline().contains ((float)x, (float)y);
}

void NodePanel::paint (juce::Graphics& g)
{
    const auto colour = kindColour (kind);
    const auto h = (float)getHeight();
    const auto card = cardOutline();

    // Drawn first so that the card's fill covers the part of the shadow beneath it.
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 22, {0, -2}).drawForPath (g, card);
    g.setGradientFill (juce::ColourGradient (juce::Colour (palette::cardTop).withAlpha (0.97f), 0.0f, 0.0f,
                                             juce::Colour (palette::cardBottom).withAlpha (0.97f), 0.0f, h, false));
    g.fillPath (card);

    const auto centreX = tabShoulders().getStart() + tabShoulders().getLength() / 2.0f;
    // A radial glow centred on the tab, fading to nothing at 80 % of the height, about 110 pixels
    // out.
    g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.1f), centreX, 0.0f, colour.withAlpha (0.0f), centreX,
                                             0.8f * h, true));
    g.fillPath (card);
    g.setColour (colour.withAlpha (0.38f));
    g.strokePath (card, juce::PathStrokeType (1.0f));

    g.setColour (colour);
    g.fillEllipse (18.0f, 25.0f, 7.0f, 7.0f);

    if (band >= 0)
    {
        g.setColour (juce::Colour (palette::brightText));
        g.setFont (look.font (9.6f));
        // Bands are counted from 0 inside and from 1 on screen. The limit keeps the kind within
        // the seven names.
        drawSpacedText (g, "BAND " + juce::String (band + 1) + "  " + kindChoices()[juce::jlimit (0, 6, kind)].toUpperCase(),
                        {31.0f, 19.0f, 200.0f, 18.0f}, juce::Justification::centredLeft, 1.0f);
    }

    g.setColour (juce::Colour (palette::outline));
    g.drawVerticalLine (202, 30.0f, h - 10.0f);
    g.drawVerticalLine (574, 30.0f, h - 10.0f);

    // The readouts index the engine's arrays by band, so they must not run with -1.
    if (band < 0)
        return;

    paintReadouts (g);

    if (!liveArea.isEmpty())
        paintTransientMeter (g, colour);
}

void NodePanel::paintReadouts (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto& engine = processor.engine;

    g.setFont (juce::Font (readoutFontHeight));
    g.setColour (juce::Colour (palette::dimText));

    const auto text = [&g] (const juce::String& s, juce::Rectangle<int> area, juce::Justification justification = juce::Justification::centredLeft)
    { g.drawText (s, area, justification, true); };

    // The right column's top row holds BYPASS, SOLO, DELETE and close, and its bottom row EXT SC
    // and the target: readouts there would lie under the buttons. They go on a status line
    // under the large knobs instead, which every kind but Transient (with its meter) leaves free.
    // The live gain and harmonic level sit right under the knob they belong to.
    const auto statusArea = statusLine();
    // Keeps the status line's row and takes the knob's column. For EQ that is x 312, width 92, y
    // 120, just below the knob's bottom edge at 119.
    const auto underGain = statusArea.withX (gainKnob.getX()).withWidth (gainKnob.getWidth());

    switch (kind)
    {
        case kindEq:
        {
            const auto levelDb = juce::roundToInt (levelToDb (engine.bandLevel[band].load()));
            // The same rounded number is drawn and remembered, so the next refresh compares like
            // with like. The smallest int stands for "partly painted", as no level rounds to it.
            paintedLevelDb = paintedValue (g, statusArea, levelDb, paintedLevelDb, std::numeric_limits<int>::min());
            text ("now " + formatDb (engine.bandGainDb[band].load()), underGain, juce::Justification::centred);
            text ("level " + juce::String (levelDb) + " dB", statusArea, juce::Justification::centredRight);
            break;
        }

        case kindHarmonics:
        case kindSaturation:
        {
            const auto v = engine.bandHarmonicsLevel[band].load();
            // Converts a linear level to dB: 0.1 reads -20.0 dB. At 1.0e-6 (-120 dB) or below a
            // dash is shown, which also keeps zero away from the logarithm.
            text (v > 1.0e-6f ? juce::String (20.0f * std::log10 (std::max (v, 1.0e-9f)), 1) + " dB" : juce::String ("-"),
                  underGain, juce::Justification::centred);
            break;
        }

        case kindWidth:
            // Fills the space right of the HAAS knob, which ends at 658: from 668 to 804 on a card
            // 820 wide.
            g.drawFittedText ("WIDTH = side level of this region (100 % = untouched, down = narrower / mono, up = "
                              "wider).\nHAAS widens without changing the tone.",
                              {668, 46, w - 684, 70}, juce::Justification::centredLeft, 4);
            break;

        case kindDelay:
        case kindReverb:
        {
            // Only the first four Delay and the first four Reverb bands that are on own a slot;
            // the engine leaves the rest silent, so say so.
            int before = 0;
            // Stays false when the loop ends without meeting this band, which happens when the
            // band is switched off.
            auto reached = false;

            // Counts the active bands of this kind that come earlier. With Delay on bands 2, 5, 7,
            // 9 and 11, band 9 has three before it and keeps a slot; band 11 has four and gets the
            // warning.
            for (int b = 0; b < numBands && !reached; ++b)
            {
                if (bandValue (processor, b, "on") <= 0.5f || (int)bandValue (processor, b, "kind") != kind)
                    continue;

                if (b == band)
                    reached = true;
                else
                    ++before;
            }

            const auto slots = kind == kindDelay ? numDelaySlots : numReverbSlots;

            if (!reached || before >= slots)
            {
                g.setColour (juce::Colour (palette::warning));
                text ("max " + juce::String (slots) + (kind == kindDelay ? " delay" : " reverb") + " bands - this one is silent",
                      statusArea);
            }
            break;
        }

        default:
            break;
    }
}

juce::Rectangle<int> NodePanel::statusLine() const
{
    // Lies between the dividers at 202 and 574. At the card's height of 138 it covers y 120 to
    // 136.
    return {214, getHeight() - 18, 352, 16};
}

void NodePanel::paintTransientMeter (juce::Graphics& g, juce::Colour colour)
{
    const auto area = liveArea.toFloat();
    const auto x = area.getX();
    const auto w = area.getWidth();
    auto y = area.getY();
    auto rest = area.getHeight();

    // Rows are taken from the top while the area has height left.
    const auto take = [&y, &rest] (float wanted)
    {
        // With a height of 70 the rows start at 52, 66, 76, 84 and 98, and 14 pixels remain. In a
        // shorter area the last rows shrink to zero instead of running out of it.
        const auto height = std::min (rest, wanted);
        const auto top = y;
        y += height;
        rest -= height;
        return std::pair<float, float> (top, height);
    };

    const auto trough = juce::Colour (palette::background);
    g.setFont (juce::Font (readoutFontHeight));

    const auto [labelY, labelH] = take (14.0f);
    g.setColour (juce::Colour (palette::dimText));
    g.drawText ("attack detected", juce::Rectangle<float> (x, labelY, w, labelH), juce::Justification::centredLeft, true);

    const auto [y1, h1] = take (10.0f);
    g.setColour (trough);
    g.fillRoundedRectangle ({x, y1, w, h1}, 3.0f);
    g.setColour (colour);
    // Read once, so the bar drawn and the value remembered agree even if the engine updates it
    // during the paint.
    const auto transient = processor.engine.bandTransient[band].load();
    // NaN is unequal to every number, itself included, so a partly painted meter is always seen as
    // out of date.
    const auto unknown = std::numeric_limits<float>::quiet_NaN();
    paintedTransient = paintedValue (g, liveArea, transient, paintedTransient, unknown);
    g.fillRoundedRectangle ({x, y1, w * juce::jlimit (0.0f, 1.0f, transient), h1}, 3.0f);

    // The result is dropped on purpose: this row is just a gap.
    take (8.0f);

    const auto [y2, h2] = take (14.0f);
    g.setColour (juce::Colour (palette::dimText));
    g.drawText ("applied", juce::Rectangle<float> (x, y2, w, h2), juce::Justification::centredLeft, true);

    const auto [y3, h3] = take (10.0f);
    g.setColour (trough);
    g.fillRoundedRectangle ({x, y3, w, h3}, 3.0f);

    const auto gainDb = processor.engine.bandGainDb[band].load();
    paintedTransientGainDb = paintedValue (g, liveArea, gainDb, paintedTransientGainDb, unknown);
    // Full scale is 12 dB each way. With w = 78 the centre is 765, so +6 dB gives s = 0.5 and a
    // bar from 765 to 784.5, while -6 dB reaches left to 745.5.
    const auto s = juce::jlimit (-1.0f, 1.0f, gainDb / 12.0f);
    const auto centre = x + w / 2.0f;
    const auto end = centre + s * w / 2.0f;
    g.setColour (s < 0.0f ? colour.withRotatedHue (0.08f) : colour);
    // A cut ends left of the centre, so the smaller x and the absolute width keep the rectangle
    // from having a negative size.
    g.fillRoundedRectangle ({std::min (centre, end), y3, std::abs (end - centre), h3}, 3.0f);

    g.setColour (juce::Colour (palette::brightText));
    // Goes back up to the "applied" row: the caption is aligned left and the number right, so they
    // share one line.
    g.drawText (formatDb (gainDb), juce::Rectangle<float> (x, y3 - 14.0f, w, 14.0f), juce::Justification::centredRight, true);
}
} // namespace ui
