/*
 * Builds the plug-in's main view: it creates the header, the tab bar, the spectrum display and the
 * control pages, lays them out once in design units and keeps them in step with the processor. The
 * constructor adds and wires the children and ends in setTab, which hides what belongs to other
 * pages. From then on each vertical blank goes through onVBlank, which paces frames, to tick,
 * which advances the display and runs slower polls on their own timers. State shared with the
 * processor, such as the current tab, is read back in refreshReadouts, so changes made outside the
 * view show up too.
 */
#include "editor/SylvaretUI.h"

#include "editor/EditorHelpers.h"
#include "editor/MainViewPainting.h"
#include "processor/SettingsFile.h"
#include "processor/SylvaretProcessor.h"

#include "SylvaretBinaryData.h"

namespace ui
{
namespace
{
    constexpr int designWidth = 1180;
    constexpr int designHeight = 720;
    // Least time in seconds between two polls of the processor's reference and capture work,
    // however fast frames come.
    constexpr double referenceInterval = 1.0 / 30.0;
    constexpr double readoutInterval = 0.05;
    // Caps both a single blank's time and the time handed to tick, so a stalled window resumes
    // with a step of 0.1 s at most instead of a long jump.
    constexpr double maxFrameTime = 0.1;
    constexpr double blankTolerance = 0.002; // a blank this early still counts as on time

    // The area tick repaints while a toast is up, so the countdown does not redraw the whole view.
    const juce::Rectangle<int> toastStrip (0, 96, designWidth, 44);

    constexpr double referenceMessageSeconds = 4.0; // a dropped file and what came of it

    juce::File favouritesFile()
    {
        return settingsFile().getSiblingFile ("favorites.txt");
    }

    // The cases none and unreadable both leave the switch and get the general text; tick filters
    // out none before it calls this.
    juce::String referenceProblemText (ReferenceProblem problem)
    {
        switch (problem)
        {
            case ReferenceProblem::tooShort:
                return "Reference file is too short to analyse";
            case ReferenceProblem::tooManyChannels:
                return "Reference file not used: it claims more than " + juce::String (maximumReferenceChannels) + " channels";
            case ReferenceProblem::rateOutOfRange:
                // The limits are in Hz and shown in whole kHz, so 44100 would read as 44.
                return "Reference file not used: its sample rate is outside " + juce::String (juce::roundToInt (lowestReferenceRate / 1000.0)) + " to " + juce::String (juce::roundToInt (highestReferenceRate / 1000.0)) + " kHz";
            case ReferenceProblem::none:
            case ReferenceProblem::unreadable:
                break;
        }

        return "Reference file could not be read";
    }
} // namespace

// The position in this table is the tab index used throughout: by setTab, by the stored uiTab, by
// kindColours and by the keys 1 to 9, so reordering entries changes all of them. The number is the
// button's width in design units. The nine widths add up to 764, and with eight gaps of 4 from x =
// 12 the row ends at 808, short of the IN button at 822.
const std::array<SylvaretUI::TabInfo, 9> SylvaretUI::tabs{{
    {"EQ", 50, "MATCH EQ", "EQ: click the display to add EQ bands (bell, shelves, cuts, dynamic, sidechain)"},
    {"HARMONICS", 100, "HARMONIC LAYER", "HARMONICS: click where you want new overtones - clean harmonics of that region, never harsh"},
    {"TRANSIENT", 100, "TRANSIENT BANDS", "TRANSIENT: click a region to make its attack punchier / softer and its sustain longer / shorter"},
    {"SATURATION", 108, "SATURATION", "SATURATION: click a region to drive it (tube, tape, analog, digital, even, odd)"},
    {"WIDTH", 72, "WIDTH BANDS", "WIDTH: click a region to make it wider or narrower (side level) - HAAS widens without changing the tone"},
    {"DELAY", 70, "DELAY BANDS", "DELAY: click a region to give only that part an echo (tempo-synced, feedback, ping-pong)"},
    {"REVERB", 80, "REVERB BANDS", "REVERB: click a region to give only that part a room (size, damping, pre-delay) - the bass stays dry"},
    {"RESONANCE", 102, "RESONANCE", "RESONANCE: turns ringing frequencies down and (LIFT) pulls weak partials up - a self-adjusting EQ"},
    {"MOTION", 82, "MOTION", "MOTION: every band can follow its own 16-step pattern with the song"},
}};

SylvaretUI::Overlay::Overlay() = default;
SylvaretUI::Overlay::~Overlay() = default;

void SylvaretUI::Overlay::paint (juce::Graphics& g)
{
    // An empty std::function throws when called, so an overlay whose painter is not yet set draws
    // nothing instead.
    if (onPaint)
        onPaint (g);
}

// The blank callback ignores the display's own timestamp and passes the millisecond counter turned
// into seconds, the unit onVBlank expects.
SylvaretUI::SylvaretUI (SylvaretProcessor& p)
    : processor (p)
    , favourites (favouritesFile())
    , spectrum (p, look)
    , motionLanes (p)
    , vblank (this, [this]
              { onVBlank (juce::Time::getMillisecondCounterHiRes() * 0.001); })
{
    favourites.load();

    followHarmonicsBars.labels = {"2", "3", "4", "5", "6"};
    // Runs parallel to the labels above: the bar at each position shows that label and edits the
    // parameter with the same position.
    followHarmonicsBars.parameterIds = {"pfH2", "pfH3", "pfH4", "pfH5", "pfH6"};
    // Only a starting colour: bindPageWidgets, called further down, replaces it with the page's
    // teal.
    followHarmonicsBars.accent = juce::Colour (palette::gold);
    followHarmonicsBars.showLabels = true;
    followHarmonicsBars.processor = &processor;
    followHarmonicsBars.lastIndex = -1;

    favouriteStar.setTooltip ("Add / remove this preset from favourites");
    favouriteStar.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    setLookAndFeel (&look);
    setOpaque (true);
    logo = juce::ImageCache::getFromMemory (SylvaretBinary::tessvalelogo_png, SylvaretBinary::tessvalelogo_pngSize);
    // Calls resized at once, so bounds are set before the children are added; the layout uses
    // fixed numbers and does not need a parent.
    setSize (designWidth, designHeight);

    // The order here is also the stacking order, later ones on top. The star must follow the
    // preset name button because it lies over that button's right end and would otherwise be
    // covered and get no clicks.
    for (auto* child : std::initializer_list<juce::Component*>{
             &prevPresetButton, &nextPresetButton, &presetNameButton, &saveButton, &slotAButton, &slotBButton,
             &copyButton, &undoButton, &redoButton, &setupButton, &helpButton, &favouriteStar, &spectrum,
             &inButton, &outButton, &scButton, &harmButton, &freezeButton, &rangeBox,
             &fromSidechainButton, &useCapturedButton, &captureButton, &relearnButton, &matchButton,
             &matchBandsBox, &matchAmountKnob,
             &layerOnPill, &layerSoloPill, &followPitchPill, &layerLevelKnob, &layerLowCutKnob,
             &layerHighCutKnob, &layerWidthKnob, &layerPunchKnob, &followAmountKnob, &followHarmonicsBars,
             &qualitySelector, &saturationLevelKnob, &saturationSoloPill,
             &resoOnPill, &resoListenPill, &resoDepthKnob, &resoSharpKnob, &resoSelectKnob, &resoFocusLoKnob,
             &resoFocusHiKnob, &resoAttackKnob, &resoReleaseKnob, &resoLiftKnob,
             &motionLanes, &outputKnob, &mixKnob, &autoGainPill, &deltaPill, &inMeter, &outMeter})
        addAndMakeVisible (child, -1);

    // Added hidden and after the display, so an overlay covers it once made visible.
    addChildComponent (settingsOverlay, -1);
    addChildComponent (helpOverlay, -1);

    spectrum.onStatus = [this] (const juce::String& text)
    { showToast (text, 2.5); };

    for (int k = 0; k < (int)tabButtons.size(); ++k)
    {
        auto& button = tabButtons[(size_t)k];
        button.setButtonText (tabs[(size_t)k].text);
        button.setTooltip (tabs[(size_t)k].tooltip);
        button.getProperties().set ("tab", true);
        // Stored as 64 bits because an opaque ARGB value, with 0xff on top, exceeds the range of a
        // signed 32-bit int.
        button.getProperties().set ("accent", (juce::int64)kindColours[(size_t)k]);
        // The index is captured by value; a reference to the loop variable would dangle once the
        // loop is over.
        button.onClick = [this, k]
        { setTab (k); };
        addAndMakeVisible (button, -1);
    }

    // Walks the children present at this moment, so it has to come after they have been added.
    cacheControlImages (true);

    // Selection runs both ways between display and lanes. This direction only sets the field and
    // repaints, so a selection that began in the lanes does not call back into the display in a
    // loop.
    spectrum.onSelectionChanged = [this] (int band)
    {
        motionLanes.selectedBand = band;
        motionLanes.repaint();
    };
    motionLanes.onSelect = [this] (int band)
    { spectrum.selectBand (band); };
    spectrum.onRequestTab = [this] (int tab)
    { setTab (tab); };

    wireControls();
    bindPageWidgets();
    setupButton.onClick = [this]
    { onSetupClicked(); };
    helpButton.onClick = [this]
    { onHelpClicked(); };

    setUpSettingsOverlay();
    setUpHelpOverlay();
    settingsOverlay.onPaint = [this] (juce::Graphics& g)
    { paintSettingsOverlay (g); };
    helpOverlay.onPaint = [this] (juce::Graphics& g)
    { paintHelpOverlay (g); };

    const auto tooltipsOn = (bool)processor.parameters.state.getProperty ("tooltips", true);
    // Off is expressed as a very long delay: 1000000 ms is nearly 17 minutes of waiting before a
    // tip, against 0.6 s when on.
    tooltipWindow.setMillisecondsBeforeTipAppears (tooltipsOn ? 600 : 1000000);

    // The call needs somewhere to put its flag; the star that depends on it is set by
    // refreshReadouts.
    bool isUserPreset = false;
    presetNameButton.setButtonText (presetDisplayName (isUserPreset));

    // Without this the view could not take the focus, and keyPressed would not get the shortcuts.
    setWantsKeyboardFocus (true);

    // Comes last because the children were all made visible above: setTab hides the groups of the
    // other pages, and it needs the display and buttons ready. A stored index out of range is
    // clamped there.
    setTab ((int)processor.parameters.state.getProperty ("uiTab", 0));
}

SylvaretUI::~SylvaretUI()
{
    // The look is a member of this view, so the pointer to it is cleared before the members are
    // destroyed.
    setLookAndFeel (nullptr);
}

//==============================================================================
void SylvaretUI::resized()
{
    // Header controls share one row, so only x and width differ. All numbers here are design
    // units; the current size is not consulted, since the editor scales the finished view.
    const auto header = [] (juce::Component& c, int x, int w)
    { c.setBounds (x, 12, w, 28); };

    header (prevPresetButton, 420, 26);
    header (presetNameButton, 450, 270);
    header (favouriteStar, 692, 26);
    header (nextPresetButton, 724, 26);
    header (saveButton, 756, 58);
    header (slotAButton, 836, 30);
    header (slotBButton, 868, 30);
    header (copyButton, 902, 54);
    header (undoButton, 966, 52);
    header (redoButton, 1020, 52);
    header (setupButton, 1078, 62);
    header (helpButton, 1144, 26);

    tabBarBounds = {12, 54, 1156, 30};

    // Buttons are placed one after another from the table's widths: EQ starts at 12 and is 50
    // wide, so HARMONICS starts at 12 + 50 + 4 = 66.
    for (int k = 0, x = 12; k < (int)tabButtons.size(); ++k)
    {
        const auto width = tabs[(size_t)k].width;
        tabButtons[(size_t)k].setBounds (x, 55, width, 28);
        x += width + 4;
    }

    rangeBox.setBounds (1068, 58, 100, 22);
    freezeButton.setBounds (998, 58, 62, 22);
    harmButton.setBounds (945, 58, 50, 22);
    scButton.setBounds (904, 58, 38, 22);
    outButton.setBounds (863, 58, 38, 22);
    inButton.setBounds (822, 58, 38, 22);

    // The display and both overlays share one rectangle, so an open overlay hides exactly the
    // display and leaves the tabs and the panels below usable.
    const juce::Rectangle<int> display (12, 90, 1156, 486);
    spectrum.setBounds (display);
    settingsOverlay.setBounds (display);
    helpOverlay.setBounds (display);

    layoutPanels();
}

// The pages are laid out on top of each other in the same bottom panel, so their bounds overlap
// freely. Only the visibility set by setTab keeps them apart: a new page control must join one of
// its groups or it will show on every tab.
void SylvaretUI::layoutPanels()
{
    bottomPanelBounds = {12, 584, 942, 126};
    outputPanelBounds = {962, 584, 206, 126};

    fromSidechainButton.setBounds (26, 618, 124, 24);
    useCapturedButton.setBounds (156, 618, 124, 24);
    captureButton.setBounds (286, 618, 124, 24);
    relearnButton.setBounds (416, 618, 124, 24);
    matchAmountKnob.setBounds (26, 652, 58, 48);
    matchBandsBox.setBounds (94, 663, 110, 26);
    matchButton.setBounds (212, 662, 120, 28);

    layerOnPill.setBounds (26, 594, 44, 22);
    layerSoloPill.setBounds (246, 594, 54, 22);

    {
        // The array order is the order from left to right. The fifth knob starts at 26 + 4 * 70 =
        // 306 and ends at 376, which leaves a gap before the pitch follower at 406.
        Knob* const layerKnobs[] = {&layerLevelKnob, &layerLowCutKnob, &layerHighCutKnob, &layerWidthKnob, &layerPunchKnob};

        for (int i = 0; i < 5; ++i)
            layerKnobs[i]->setBounds (26 + 70 * i, 622, 70, 76);
    }

    // The pitch follower's knob and bars end level with the layer's knobs, inside the panel's
    // border, so the AMOUNT caption and the harmonic numbers are not drawn over it.
    followPitchPill.setBounds (406, 594, 150, 24);
    followAmountKnob.setBounds (406, 628, 64, 70);
    followHarmonicsBars.setBounds (478, 624, 220, 74);

    saturationLevelKnob.setBounds (26, 618, 70, 76);
    qualitySelector.setBounds (110, 618, 200, 24);
    saturationSoloPill.setBounds (110, 652, 70, 24);

    resoOnPill.setBounds (26, 594, 44, 22);
    resoListenPill.setBounds (308, 594, 62, 22);

    {
        Knob* const resoKnobs[] = {&resoDepthKnob, &resoSharpKnob, &resoSelectKnob, &resoFocusLoKnob,
                                   &resoFocusHiKnob, &resoAttackKnob, &resoReleaseKnob};

        // The seventh knob ends at 26 + 7 * 70 = 516, before the wider LIFT knob at 540.
        for (int i = 0; i < 7; ++i)
            resoKnobs[i]->setBounds (26 + 70 * i, 622, 70, 76);
    }

    resoLiftKnob.setBounds (540, 614, 92, 84);

    motionLanes.setBounds (26, 614, 914, 88);

    // The output panel's controls are in no tab group, so they stay visible on every page and must
    // keep clear of the bottom panel.
    outputKnob.setBounds (972, 616, 58, 58);
    mixKnob.setBounds (1030, 616, 58, 58);
    autoGainPill.setBounds (1094, 616, 64, 24);
    deltaPill.setBounds (1094, 648, 64, 24);
    inMeter.setBounds (972, 678, 186, 8);
    outMeter.setBounds (972, 690, 186, 8);

    qualityBox.setBounds (230, 74, 220, 24);
    speedBox.setBounds (230, 110, 220, 24);
    tiltBox.setBounds (230, 146, 220, 24);
    fpsBox.setBounds (230, 182, 220, 24);
    tooltipsToggle.setBounds (228, 218, 200, 24);
    saveDefaultButton.setBounds (32, 270, 190, 30);
    factorySettingsButton.setBounds (232, 270, 160, 30);
    openPresetFolderButton.setBounds (402, 270, 170, 30);
    settingsCloseButton.setBounds (1056, 22, 72, 26);
    helpCloseButton.setBounds (1056, 22, 72, 26);
}

void SylvaretUI::cacheControlImages (bool on)
{
    // Controls change only when used or when their values move, so frames draw them from
    // images, each with the backdrop behind it. The display, meters, bars and lanes change all
    // the time, and the star lies over the name button: those paint directly.
    for (auto* child : getChildren())
    {
        if (child == &spectrum || child == &followHarmonicsBars || child == &motionLanes || child == &inMeter || child == &outMeter || child == &favouriteStar || child == &settingsOverlay || child == &helpOverlay || child == &tooltipWindow)
            continue;

        if (!on)
        {
            // The component owns its cached image, so setting null deletes it and the control
            // paints directly again.
            child->setCachedComponentImage (nullptr);
            continue;
        }

        // The backdrop is drawn in the view's coordinates, the image in the child's. Moving the
        // origin by minus the child's position lines them up: for a child at (26, 594), that point
        // of the backdrop lands on the image's corner. The child owns this object, so the captured
        // pointer does not outlive it.
        child->setCachedComponentImage (new ControlImageCache (
            *child, [this, child] (juce::Graphics& g)
            {
                g.setOrigin (-child->getPosition());
                drawBackdrop (g); },
            [this]
            { return backdropKey(); }));
    }
}

//==============================================================================
void SylvaretUI::setTab (int tab)
{
    // Clamped before it is stored, so the state and currentTab agree. If the state were not
    // written, refreshReadouts would see the old tab there and switch back on its next pass. No
    // undo manager is passed, so changing tabs is not an undo step.
    currentTab = juce::jlimit (0, 8, tab);
    processor.parameters.state.setProperty ("uiTab", currentTab, nullptr);

    // The state is set without notification, because a notification would count as a click and
    // call setTab again.
    for (int k = 0; k < (int)tabButtons.size(); ++k)
        tabButtons[(size_t)k].setToggleState (k == currentTab, juce::dontSendNotification);

    spectrum.setMode (currentTab);

    // Shows or hides one page's controls together. Tabs 2, 4, 5 and 6 have no group, so on them
    // the bottom panel holds no controls from these lists.
    const auto showGroup = [] (std::initializer_list<juce::Component*> group, bool visible)
    {
        for (auto* c : group)
            c->setVisible (visible);
    };

    showGroup ({&fromSidechainButton, &useCapturedButton, &captureButton, &relearnButton, &matchButton,
                &matchBandsBox, &matchAmountKnob},
               currentTab == 0);
    showGroup ({&layerOnPill, &layerSoloPill, &followPitchPill, &layerLevelKnob, &layerLowCutKnob,
                &layerHighCutKnob, &layerWidthKnob, &layerPunchKnob, &followAmountKnob, &followHarmonicsBars},
               currentTab == 1);
    showGroup ({&qualitySelector, &saturationLevelKnob, &saturationSoloPill}, currentTab == 3);
    showGroup ({&resoOnPill, &resoListenPill, &resoDepthKnob, &resoSharpKnob, &resoSelectKnob,
                &resoFocusLoKnob, &resoFocusHiKnob, &resoAttackKnob, &resoReleaseKnob, &resoLiftKnob},
               currentTab == 7);
    showGroup ({&motionLanes}, currentTab == 8);

    // Read after setMode, so the lanes start from the selection the display has on the new page.
    motionLanes.selectedBand = spectrum.cardBand;

    repaint();
}

// There is one toast at a time: a new text replaces the old one and restarts the time, which tick
// counts down.
void SylvaretUI::showToast (const juce::String& text, double seconds)
{
    toastText = text;
    toastSecondsLeft = seconds;
    repaint();
}

//==============================================================================
void SylvaretUI::onVBlank (double timestampSeconds)
{
    // The first blank has no predecessor to measure from, so it counts as one frame at 60 Hz.
    double dt = 1.0 / 60.0;

    // A clock that steps back counts as no time passed, so neither sum below can shrink here.
    if (lastVBlankTime > 0.0)
        dt = timestampSeconds - lastVBlankTime < 0.0 ? 0.0 : std::min (timestampSeconds - lastVBlankTime, maxFrameTime);

    lastVBlankTime = timestampSeconds;
    // Two sums with different jobs: this one is the time the next tick must advance by and
    // restarts at zero, while frameCredit decides when a frame is due and may carry a remainder.
    frameTimeAccumulated += dt;
    frameCredit += dt;

    const auto fps = (int)processor.parameters.state.getProperty ("fps", 0);
    // Setting 1 means 120 frames a second, 2 means 30, and 0 or any other value 60.
    const auto period = fps == 1 ? 1.0 / 120.0 : (fps == 2 ? 1.0 / 30.0 : 1.0 / 60.0);

    // At 60 fps on a 144 Hz display a blank takes 6.9 ms. After two, 13.9 + 2 ms is below the 16.7
    // ms period; the third brings 20.8 ms, a frame is drawn and 4.2 ms carry over, so the next
    // needs only two blanks. A frame let through early by the tolerance leaves a small negative
    // credit, which delays the following one.
    if (frameCredit + blankTolerance >= period)
    {
        // The sum can pass the cap although each part is capped: 0.03 s waiting plus a stalled
        // blank of 0.1 s would make 0.13 s.
        tick (std::min (frameTimeAccumulated, maxFrameTime));
        frameTimeAccumulated = 0.0;

        // The time a blank came past the period counts toward the next frame: dropping it would
        // run 60 fps at 50 on a 100 Hz display and at 48 on a 144 Hz one. A blank that took a
        // whole period by itself (a slower display, a stall) leaves nothing owed, so no burst of
        // frames follows it.
        frameCredit = dt >= period ? 0.0 : frameCredit - period;
    }
}

// The display moves on every frame, while reference work and readouts wait for their own timers to
// fill.
void SylvaretUI::tick (double dtSeconds)
{
    spectrum.tick (dtSeconds);

    referenceTimer += dtSeconds;

    if (referenceTimer >= referenceInterval)
    {
        referenceTimer = 0.0;
        processor.updateReferenceAndCapture();

        // Asked for right after the update, so a file that failed replaces the "analysing" toast
        // from filesDropped with the reason.
        const auto problem = processor.takeReferenceProblem();

        if (problem != ReferenceProblem::none)
            showToast (referenceProblemText (problem), referenceMessageSeconds);
    }

    readoutTimer += dtSeconds;

    if (readoutTimer >= readoutInterval)
    {
        // Restarts at zero and drops the excess, so the interval is a minimum: at 30 fps the
        // readouts refresh on every second frame, about 0.067 s apart.
        readoutTimer = 0.0;
        refreshReadouts();
    }

    if (toastSecondsLeft > 0.0)
    {
        toastSecondsLeft -= dtSeconds;
        // Inside the check and after the subtraction, so the strip is repainted once more on the
        // frame where the time runs out.
        repaint (toastStrip);
    }
}

// Polls what can change outside the view. Most parts compare with what is shown and touch a
// control only on a difference, which keeps cached images from being redrawn without need.
void SylvaretUI::refreshReadouts()
{
    // A/B and a host's state carry the tab the view showed when they were taken, and a fresh
    // editor opens on it: an open one goes there too.
    const auto storedTab = juce::jlimit (0, 8, (int)processor.parameters.state.getProperty ("uiTab", 0));

    if (storedTab != currentTab)
        setTab (storedTab);

    showAnalyserSettings();
    showDisplaySettings();

    const auto updateMeter = [] (Meter& meter, float value)
    {
        // The stored level changes only along with a repaint, so slow drift is not lost: small
        // steps add up against the last drawn value until they pass the threshold.
        if (std::abs (value - meter.level) > 1.0e-4f)
        {
            meter.level = value;
            meter.repaint();
        }
    };

    updateMeter (inMeter, processor.inputPeak.load());
    updateMeter (outMeter, processor.outputPeak.load());

    // Set without notification, so showing the active slot does not act as a click on its button.
    slotAButton.setToggleState (processor.activeSlot == 0, juce::dontSendNotification);
    slotBButton.setToggleState (processor.activeSlot == 1, juce::dontSendNotification);

    undoButton.setEnabled (processor.undoManager.canUndo());
    redoButton.setEnabled (processor.undoManager.canRedo());

    bool isUserPreset = false;
    const auto name = presetDisplayName (isUserPreset);

    if (name != presetNameButton.getButtonText())
        presetNameButton.setButtonText (name);

    const auto onColour = kindColour (currentTab);
    const auto offColour = juce::Colour (palette::dimText);
    // The user flag goes along with the name, so the lookup can tell a user preset from a factory
    // one of the same name.
    const auto favourite = favourites.isFavourite (name, isUserPreset);

    if (favourite != favouriteStar.isFavourite || onColour != favouriteStar.onColour || offColour != favouriteStar.offColour)
    {
        favouriteStar.isFavourite = favourite;
        favouriteStar.onColour = onColour;
        favouriteStar.offColour = offColour;
        favouriteStar.repaint();
    }

    if (spectrum.nodePanel.isVisible())
        spectrum.nodePanel.refreshTypeDependent();

    // These draw straight from the parameters, which a host or an undo may change unseen; the
    // lanes also show the running step.
    followHarmonicsBars.refresh();
    qualitySelector.refresh();

    // The lanes are visible on the MOTION tab only, so other tabs skip this.
    if (currentTab == 8)
        motionLanes.repaint();

    for (const auto& area : readoutArea (*this))
        repaint (area);
}

//==============================================================================
bool SylvaretUI::keyPressed (const juce::KeyPress& key)
{
    // Returning true consumes the key; false offers it to the parent components. The order
    // matters: command shortcuts come before the check that turns away keys held with modifiers.
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();
    // Upper case, so the letter shortcuts match whichever case the key code arrives in.
    const auto upper = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar)code);

    // With no band selected, cardBand is negative and the key is passed on.
    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && spectrum.cardBand >= 0)
    {
        spectrum.deleteSelectedBands();
        return true;
    }

    if (mods.isCommandDown() && upper == 'A' && currentTab != 7)
    {
        spectrum.selectAll();
        return true;
    }

    if (mods.isCommandDown() && upper == 'Z')
    {
        if (mods.isShiftDown())
            redoLastEdit (processor);
        else
            undoLastEdit (processor);

        return true;
    }

    // Clears the selection and closes both overlays in one press, and is consumed even when there
    // was nothing to close.
    if (code == juce::KeyPress::escapeKey)
    {
        spectrum.selectBand (-1);
        settingsOverlay.setVisible (false);
        helpOverlay.setVisible (false);
        return true;
    }

    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    if (code >= '1' && code <= '9')
    {
        // The digit's distance from '1' is the tab index: '1' gives 0 for EQ, '9' gives 8 for
        // MOTION.
        setTab (code - '1');
        return true;
    }

    return false;
}

//==============================================================================
namespace
{
    bool isReferenceAudioFile (const juce::String& path)
    {
        // Judges by the extension alone, ignoring case; the file is not opened, so one with
        // unreadable content is accepted here and reported later through tick.
        return juce::File (path).hasFileExtension ("wav;aif;aiff;flac;mp3;ogg;m4a");
    }
} // namespace

bool SylvaretUI::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One usable file is enough to accept a mixed drag; filesDropped then picks it out.
    return std::any_of (files.begin(), files.end(), isReferenceAudioFile);
}

void SylvaretUI::filesDropped (const juce::StringArray& files, int, int)
{
    // Takes the first usable file and ignores the rest of the drop.
    const auto found = std::find_if (files.begin(), files.end(), isReferenceAudioFile);

    if (found == files.end())
        return;

    const juce::File file (*found);
    processor.loadReferenceFile (file);
    // Goes to the EQ page, because the MATCH button named in the toast is shown only there.
    setTab (0);
    showToast ("Reference: " + file.getFileName() + " - analysing, then play this track and press MATCH", referenceMessageSeconds);
}

//==============================================================================
juce::String SylvaretUI::presetDisplayName (bool& isUserPreset) const
{
    const auto& state = processor.parameters.state;

    // The mere presence of the property marks a user preset, even with an empty name. The flag is
    // written on both paths, so the caller's initial value does not matter.
    if (state.hasProperty ("userPresetName"))
    {
        isUserPreset = true;
        return state.getProperty ("userPresetName").toString();
    }

    isUserPreset = false;
    // The inner max keeps the range valid when there are no programs: the upper limit becomes 0
    // instead of -1.
    const auto program = juce::jlimit (0, std::max (0, processor.getNumPrograms() - 1), processor.getCurrentProgram());
    return processor.getProgramName (program);
}

//==============================================================================
// The pages' knobs, pills, bars, selector and meters: what each is bound to and its colours.
void SylvaretUI::bindPageWidgets()
{
    auto& state = processor.parameters;
    const auto teal = kindColour (kindHarmonics);
    const auto rose = kindColour (kindSaturation);
    const auto violet = kindColour (7);
    const auto green = kindColour (8);
    const auto cream = juce::Colour (palette::brightText);

    const auto knob = [&state] (Knob& k, const char* id, juce::Colour accent, const char* tooltip = nullptr)
    {
        k.attach (state, id);
        k.setAccent (accent);

        if (tooltip != nullptr)
            k.slider.setTooltip (tooltip);
    };

    // Status pills keep their green/red; the others take the page's accent.
    const auto pill = [&state] (Pill& p, const char* id, const char* tooltip, juce::Colour accent = {})
    {
        p.attach (state, id);

        if (tooltip != nullptr)
            p.setTooltip (tooltip);

        // A default Colour is fully transparent and stands for "no accent given", so the property
        // stays unset.
        if (!accent.isTransparent())
            p.getProperties().set ("accent", (juce::int64)accent.getARGB());
    };

    // Match amount is the editor's own value, not a parameter: it starts at 70 % in every editor.
    matchAmountKnob.slider.setRange (0.1, 1.0, 0.01);
    matchAmountKnob.slider.setValue (0.7, juce::dontSendNotification);
    // Rounds before the cast, which would only cut off: 0.29 * 100 comes out just under 29 in
    // floating point and would read 28 %.
    matchAmountKnob.slider.textFromValueFunction = [] (double value)
    { return juce::String ((int)std::nearbyint (value * 100.0)) + " %"; };

    pill (layerOnPill, "layerOn", "Every generated overtone (HARMONICS + SATURATION bands + pitch follow) goes through this layer");
    pill (layerSoloPill, "layerSolo", "Hear only the generated overtones", teal);
    pill (followPitchPill, "pfOn", "Follow pitch: detects the note and adds its exact 2nd-6th harmonics (bass on small speakers, fuller leads)", teal);
    knob (layerLevelKnob, "layerDb", teal);
    // Hue runs from 0 to 1, so 0.05 is a turn of 18 degrees: the two cut knobs lean to opposite
    // sides of the page's teal.
    knob (layerLowCutKnob, "layerLow", teal.withRotatedHue (-0.05f));
    knob (layerHighCutKnob, "layerHigh", teal.withRotatedHue (0.05f));
    knob (layerWidthKnob, "layerWidth", teal);
    knob (layerPunchKnob, "layerPunch", teal, "+ = overtones on the attacks, - = on the sustain");
    knob (followAmountKnob, "pfAmount", teal);
    followHarmonicsBars.setTooltip ("Level of each harmonic (2nd ... 6th) the pitch follower generates - drag to draw");
    followHarmonicsBars.accent = teal;

    qualitySelector.processor = &processor;
    qualitySelector.parameterId = "quality";
    qualitySelector.accent = rose;
    qualitySelector.setTooltip ("Oversampling of every generated overtone: 2x light CPU, 4x clean, 8x maximum");
    qualitySelector.repaint();
    // Bound to the same parameter as the layer's level knob on the HARMONICS page, as the solo
    // pill below is to that page's solo: moving one moves the other.
    knob (saturationLevelKnob, "layerDb", rose);
    pill (saturationSoloPill, "layerSolo", nullptr, rose);

    pill (resoOnPill, "resoOn", "Resonance control: finds ringing frequencies in real time and turns them down (adds latency while on)");
    pill (resoListenPill, "resoListen", "Listen only to what RESONANCE changes", violet);
    knob (resoDepthKnob, "resoDepth", violet);
    knob (resoSharpKnob, "resoSharp", violet, "Higher = only narrow peaks; lower = broader build-ups too");
    knob (resoSelectKnob, "resoSelect", violet, "Higher = only the most prominent resonances");
    knob (resoFocusLoKnob, "resoLo", violet);
    knob (resoFocusHiKnob, "resoHi", violet);
    knob (resoAttackKnob, "resoAtt", violet);
    knob (resoReleaseKnob, "resoRel", violet);
    knob (resoLiftKnob, "resoLift", green,
          "LIFT: weak harmonics (the notes that ring less than their neighbours) are pulled up - an auto EQ for the quiet partials");

    knob (outputKnob, "out", cream);
    knob (mixKnob, "mix", cream);
    pill (autoGainPill, "autoGain", "Measures in and out loudness and keeps them equal: judge the tone, not the volume");
    pill (deltaPill, "delta", "Hear only the difference SYLVARET makes");
    inMeter.label = "IN";
    outMeter.label = "OUT";
}
} // namespace ui
