/*
 * Drives the editor's controls with made-up mouse events and parameter changes, and checks that a
 * control and its parameter follow each other in both directions. A test builds a control, binds
 * it to a parameter id, moves one end and reads the other. Gesture recorders are set up before the
 * gesture they count, and flushToUndoHistory runs before undo is tried. The meter and the star are
 * painted into an image and judged by single pixels or painted rows. The last tests build a whole
 * editor and check how its main view is wired.
 */
#include "editor/Widgets.h"

#include "EditorTestHelpers.h"
#include "WidgetMouse.h"
#include "editor/Look.h"

#include <gtest/gtest.h>

using namespace editor_testing;

namespace
{
// Owns the processor that the controls under test are bound to. host has to stay above processor,
// because members are initialised in the order they are declared and the reference is taken from
// host.
struct WidgetFixture : public ::testing::Test
{
    PreparedProcessor host;
    SylvaretProcessor& processor = host.processor;

    // Looks a parameter up by id and hands back a reference. The id must exist: an unknown one
    // stops at the assertion in a debug build, and there is no other check before the pointer is
    // used.
    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.parameters.getParameter (id);
        jassert (p != nullptr);
        return *p;
    }

    // The default in plain units: getDefaultValue returns a normalised figure from 0 to 1, and
    // convertFrom0to1 maps it through the parameter's range, so the result compares directly with
    // getParameterValue.
    float defaultOf (const juce::String& id)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getDefaultValue());
    }
};

// Paints the component and its children into a cleared ARGB image of the component's own size, so
// pixels that nothing paints stay transparent. Set the bounds first, since the image takes its
// width and height from them.
juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

//==============================================================================
TEST_F (WidgetFixture, KnobDragMovesItsParameterInsideOneUndoableGesture)
{
    ui::Knob knob ("GAIN", true, juce::Colour (ui::palette::gold));
    knob.setBounds (0, 0, 64, 79);
    knob.attach (processor.parameters, "b0gain");

    const auto before = processor.getParameterValue ("b0gain");
    // Created after attach and before the drag, so the counts cover the drag alone.
    GestureRecorder recorder (parameter ("b0gain"));

    // Upwards drags raise a rotary knob; every move lands inside the one gesture.
    dragThrough (knob.slider, {{30.0f, 40.0f}, {30.0f, 30.0f}, {32.0f, 20.0f}, {33.0f, 10.0f}});

    EXPECT_EQ (recorder.begins, 1);
    EXPECT_EQ (recorder.ends, 1);
    EXPECT_GE (recorder.changes, 1);
    EXPECT_EQ (recorder.changesOutsideGesture, 0);
    // The path climbs 30 px, from y 40 to y 10, and that must be worth more than 1 in the
    // parameter's own units.
    EXPECT_GT (processor.getParameterValue ("b0gain"), before + 1.0f);
    EXPECT_NEAR (knob.slider.getValue(), processor.getParameterValue ("b0gain"), 1.0e-4);

    // Attached controls open an unnamed transaction, which undo takes back whole.
    flushToUndoHistory (processor);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), juce::String());
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_NEAR (processor.getParameterValue ("b0gain"), before, 1.0e-4f);
}

TEST_F (WidgetFixture, KnobRebindsToAnotherBandAndLetsGoOfTheFirst)
{
    setPlain (processor, "b1gain", -5.0f);

    ui::Knob knob ("GAIN", true, juce::Colour (ui::palette::gold));
    knob.setBounds (0, 0, 64, 79);
    knob.attach (processor.parameters, "b0gain");
    // A second attach with no detach in between: the knob has to drop the first binding itself.
    knob.attach (processor.parameters, "b1gain");

    EXPECT_NEAR (knob.slider.getValue(), -5.0, 1.0e-4);
    EXPECT_NEAR (knob.slider.getMinimum(), parameter ("b1gain").getNormalisableRange().start, 1.0e-4);

    dragThrough (knob.slider, {{30.0f, 40.0f}, {30.0f, 10.0f}});

    EXPECT_GT (processor.getParameterValue ("b1gain"), -5.0f);
    EXPECT_NEAR (processor.getParameterValue ("b0gain"), defaultOf ("b0gain"), 1.0e-4f);
}

// The same double-click is sent twice, first with the knob bound to a parameter and then unbound,
// to show that the return value belongs to the binding and goes away with it.
TEST_F (WidgetFixture, KnobDoubleClickReturnsToTheDefaultOnlyWhenBound)
{
    ui::Knob knob ("FREQ", false, juce::Colour (ui::palette::gold));
    knob.setBounds (0, 0, 56, 71);
    knob.attach (processor.parameters, "b2freq");
    setPlain (processor, "b2freq", 5000.0f);

    knob.slider.mouseDoubleClick (mouseEvent (knob.slider, {20.0f, 20.0f}, {20.0f, 20.0f}, false, 2));
    EXPECT_NEAR (processor.getParameterValue ("b2freq"), defaultOf ("b2freq"), 0.5f);

    // An id without a parameter leaves the knob unbound: no attachment, no value text, and a
    // double-click changes nothing.
    knob.attach (processor.parameters, "noSuchParameter");
    // The knob was bound to b2freq until now, so this also shows that a failed lookup gives up the
    // earlier attachment.
    EXPECT_EQ (knob.attachment, nullptr);
    EXPECT_FALSE (knob.slider.isDoubleClickReturnEnabled());
    EXPECT_FALSE ((bool)knob.slider.textFromValueFunction);

    knob.slider.setValue (1000.0, juce::dontSendNotification);
    knob.slider.mouseDoubleClick (mouseEvent (knob.slider, {20.0f, 20.0f}, {20.0f, 20.0f}, false, 2));
    EXPECT_NEAR (knob.slider.getValue(), 1000.0, 1.0e-9);
}

TEST_F (WidgetFixture, PillFollowsAndWritesItsSwitch)
{
    ui::Pill pill ("AUTO GAIN", false);
    pill.attach (processor.parameters, "autoGain");
    EXPECT_FALSE (pill.getToggleState());

    setPlain (processor, "autoGain", 1.0f);
    EXPECT_TRUE (pill.getToggleState());

    GestureRecorder recorder (parameter ("autoGain"));
    // triggerClick posts a message instead of acting at once, so the message loop has to run for a
    // few milliseconds before the click can be seen.
    pill.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    EXPECT_FALSE (pill.getToggleState());
    EXPECT_LT (processor.getParameterValue ("autoGain"), 0.5f);
    EXPECT_EQ (recorder.begins, 1);
    EXPECT_EQ (recorder.changesOutsideGesture, 0);
}

//==============================================================================
TEST_F (WidgetFixture, SegmentedClickPicksTheSegmentUnderTheMouse)
{
    struct Case
    {
        float x;
        // Segment index the setter should receive. 99.5 / 100 gives 0, while 310 / 100 gives 3 and
        // is held at 2, and -4 is held at 0.
        int expected;
    };

    // 300 px, three segments of 100; positions beyond either edge clamp.
    const Case cases[] = {{0.0f, 0}, {99.5f, 0}, {100.0f, 1}, {199.9f, 1}, {200.0f, 2}, {299.9f, 2}, {310.0f, 2}, {-4.0f, 0}};

    ui::Segmented segmented ({"2x", "4x", "8x"});
    segmented.setBounds (0, 0, 300, 24);

    int received = -1;
    segmented.setter = [&received] (int index)
    { received = index; };

    for (const auto& c : cases)
    {
        // Cleared for each case, or a click that reports nothing could pass on the index left by
        // the previous one.
        received = -1;
        segmented.mouseDown (mouseEvent (segmented, {c.x, 12.0f}, {c.x, 12.0f}, false));
        EXPECT_EQ (received, c.expected) << "x " << c.x;
    }
}

TEST_F (WidgetFixture, SegmentedBoundToAChoiceSetsItAsOneUndoableGesture)
{
    ui::Segmented segmented ({"2x", "4x", "8x"});
    segmented.setBounds (0, 0, 300, 24);
    segmented.processor = &processor;
    segmented.parameterId = "quality";

    EXPECT_EQ (segmented.getIndex(), 1);

    GestureRecorder recorder (parameter ("quality"));
    segmented.mouseDown (mouseEvent (segmented, {250.0f, 12.0f}, {250.0f, 12.0f}, false));

    EXPECT_EQ (segmented.getIndex(), 2);
    EXPECT_EQ ((int)processor.getParameterValue ("quality"), 2);
    EXPECT_EQ (recorder.begins, 1);
    EXPECT_EQ (recorder.ends, 1);
    EXPECT_EQ (recorder.changesOutsideGesture, 0);

    flushToUndoHistory (processor);
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_EQ (segmented.getIndex(), 1);
}

TEST_F (WidgetFixture, SegmentedWithoutBindingIgnoresClicksAndAGetterOutOfRangeHighlightsNothing)
{
    ui::Segmented segmented ({"A", "B", "C"});
    segmented.setBounds (0, 0, 300, 24);
    segmented.accent = juce::Colour (0xffff0000);

    segmented.mouseDown (mouseEvent (segmented, {150.0f, 12.0f}, {150.0f, 12.0f}, false));
    EXPECT_EQ (segmented.getIndex(), 0);
    EXPECT_FALSE (processor.undoManager.canUndo());

    // A spot inside segment 1 away from its text: tinted by the accent only while selected.
    const auto redAt = [&segmented] (int selected)
    {
        segmented.getter = [selected]
        { return selected; };
        return render (segmented).getPixelAt (106, 6).getRed();
    };

    // The plain control colour is the reference. A selected segment must exceed it by a clear
    // margin, while 3 and -1, one past either end of the three segments, must match it exactly.
    const auto unselected = juce::Colour (ui::palette::control).getRed();
    EXPECT_GT (redAt (1), unselected + 20);
    EXPECT_EQ (redAt (3), unselected);
    EXPECT_EQ (redAt (-1), unselected);
}

//==============================================================================
struct BarsFixture : public WidgetFixture
{
    // Sets up five bars whose labels and parameter ids run in parallel, index i of one belonging
    // to index i of the other. The width fits the helpers below: a 2 px margin, five bars of 43.2
    // px and 2 px again make 220.
    BarsFixture()
    {
        bars.labels = {"2", "3", "4", "5", "6"};
        bars.parameterIds = {"pfH2", "pfH3", "pfH4", "pfH5", "pfH6"};
        bars.showLabels = true;
        bars.processor = &processor;
        bars.setBounds (0, 0, 220, 74);
    }

    // Bar i's centre, and the height that reads as value v (bar area 62 px with labels).
    static float barX (int i) { return 2.0f + ((float)i + 0.5f) * 43.2f; }
    // Full scale lies at y 3 and zero at y 59. For 0.25 the result is 3 + 0.75 x 56 = 45.
    static float valueY (float v) { return 3.0f + (1.0f - v) * 56.0f; }

    std::array<float, 5> values()
    {
        std::array<float, 5> v{};

        for (int i = 0; i < 5; ++i)
            v[(size_t)i] = processor.getParameterValue (bars.parameterIds[i]);

        return v;
    }

    // Declared in the derived fixture, so it is built after the processor it points to and
    // destroyed before it.
    ui::Bars bars;
};

TEST_F (BarsFixture, DragFillsTheBarsItJumpsOverAndANewClickSetsOneBar)
{
    const auto defaults = values();

    // Down on bar 0, then the mouse jumps to bar 2 and on to bar 4.
    dragThrough (bars, {{barX (0), valueY (0.25f)}, {barX (2), valueY (0.5f)}, {barX (4), valueY (0.75f)}});

    // Bar 0 first gets 0.25. The jump to bar 2 writes 0.5 to bars 0 to 2, and the jump to bar 4
    // writes 0.75 to bars 2 to 4, so the bar a jump starts from is rewritten too.
    const std::array<float, 5> drawn{0.5f, 0.5f, 0.75f, 0.75f, 0.75f};

    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (values()[i], drawn[i], 1.0e-3f) << "bar " << i;

    // Run between the gestures, so that the changes of the first are in the history before the
    // second starts and the two can be undone one by one.
    flushToUndoHistory (processor);

    // The last gesture ended on bar 4; a fresh click on bar 1 must not fill bars 1..4.
    dragThrough (bars, {{barX (1), valueY (0.1f)}});
    const std::array<float, 5> clicked{0.5f, 0.1f, 0.75f, 0.75f, 0.75f};

    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (values()[i], clicked[i], 1.0e-3f) << "bar " << i;

    // Each gesture is one transaction.
    flushToUndoHistory (processor);
    ASSERT_TRUE (processor.undoManager.undo());

    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (values()[i], drawn[i], 1.0e-3f) << "bar " << i;

    ASSERT_TRUE (processor.undoManager.undo());

    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (values()[i], defaults[i], 1.0e-3f) << "bar " << i;
}

TEST_F (BarsFixture, ValuesClampAtTheTopAndBottomAndEachWriteIsAGesture)
{
    GestureRecorder recorder (parameter ("pfH4"));

    // By the scale of valueY, y -20 would read as 1 + 23 / 56, about 1.41, and is held at 1.
    dragThrough (bars, {{barX (2), -20.0f}});
    EXPECT_NEAR (processor.getParameterValue ("pfH4"), 1.0f, 1.0e-6f);

    // y 70 would read as 1 - 67 / 56, about -0.2, and is held at 0.
    dragThrough (bars, {{barX (2), 70.0f}}); // over the labels
    EXPECT_NEAR (processor.getParameterValue ("pfH4"), 0.0f, 1.0e-6f);

    EXPECT_EQ (recorder.begins, 2);
    EXPECT_EQ (recorder.ends, 2);
    EXPECT_EQ (recorder.changesOutsideGesture, 0);
}

//==============================================================================
TEST (Meter, BarLengthFollowsTheLevelInDecibelsAndTurnsRedNearZero)
{
    struct Case
    {
        // Linear gain, not decibels: 0.001 is -60 dB and gives an empty bar, 0.5 is -6.02 dB and
        // ends at about 156.9 px, and 4.0 is about +12 dB and is held at the right edge.
        float level;
        float expectedEnd; // bar end in px from the meter's left edge
        bool red;
    };

    // 186 px wide: a 26 px label, then 160 px for -60 .. +6 dB.
    const Case cases[] = {
        {0.0f, 26.0f, false},
        {0.001f, 26.0f, false},
        {0.5f, 26.0f + 160.0f * (60.0f - 6.0206f) / 66.0f, false},
        {0.95f, 26.0f + 160.0f * (60.0f - 0.4455f) / 66.0f, false},
        {1.0f, 26.0f + 160.0f * 60.0f / 66.0f, true},
        {4.0f, 186.0f, true},
    };

    const auto trough = juce::Colour (ui::palette::background);

    for (const auto& c : cases)
    {
        ui::Meter meter;
        meter.label = "IN";
        meter.level = c.level;
        meter.setBounds (0, 0, 186, 8);
        const auto image = render (meter);

        // Well inside the bar: lit; well past its end: the trough.
        if (c.expectedEnd > 32.0f)
        {
            EXPECT_NE (image.getPixelAt ((int)c.expectedEnd - 4, 4), trough) << "level " << c.level;
        }

        if (c.expectedEnd < 180.0f)
        {
            // The limit of 180 keeps this sample inside the 186 px image; the bar of level 4.0
            // fills the meter and has no trough to its right.
            EXPECT_EQ (image.getPixelAt ((int)c.expectedEnd + 4, 4), trough) << "level " << c.level;
        }

        // The gradient's far end is red from -0.3 dB up, cream below.
        if (c.expectedEnd > 150.0f)
        {
            const auto end = image.getPixelAt ((int)c.expectedEnd - 4, 4);
            // Green tells the two colours apart: red has little of it and cream has much, with 140
            // as the dividing line.
            EXPECT_EQ (end.getGreen() < 140, c.red) << "level " << c.level << " green " << (int)end.getGreen();
        }
    }
}

//==============================================================================
// The rows of the star's pixels that are painted, as (first, last).
std::pair<int, int> paintedRows (const juce::Image& image)
{
    int first = -1, last = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                // Rows are scanned from the top, so first is set once while last moves on with the
                // painted pixels. An image with nothing painted keeps -1 for both.
                if (first < 0)
                    first = y;

                last = y;
            }

    return {first, last};
}

// Calls paintButton directly with the hover and pressed states as arguments, so no mouse has to be
// simulated. The image starts transparent, which lets the tests tell painted pixels by their
// alpha.
juce::Image paintStar (tessvale::FavouriteStar& star, bool highlighted, bool down)
{
    juce::Image image (juce::Image::ARGB, star.getWidth(), star.getHeight(), true);
    juce::Graphics g (image);
    star.paintButton (g, highlighted, down);
    return image;
}

TEST (FavouriteStar, FilledWhenFavouriteOutlinedOtherwiseAndSmallerWhilePressed)
{
    tessvale::FavouriteStar star ("Favourite");
    star.setBounds (0, 0, 26, 28);
    star.onColour = juce::Colour (0xff4fd6c2);
    star.offColour = juce::Colour (ui::palette::dimText);

    // The centre of the star lies inside the body, away from the outline.
    star.isFavourite = true;
    EXPECT_EQ (paintStar (star, false, false).getPixelAt (13, 14), star.onColour);

    star.isFavourite = false;
    EXPECT_EQ (paintStar (star, false, false).getPixelAt (13, 14).getAlpha(), 0);

    // The outline takes the off colour, or the on colour while hovered.
    const auto outlineColour = [&star] (bool highlighted)
    {
        const auto image = paintStar (star, highlighted, false);
        // Starts fully transparent, so the first painted pixel replaces it. Edge pixels are
        // blends, and the one with the highest alpha comes nearest to the true outline colour.
        juce::Colour strongest;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                    strongest = image.getPixelAt (x, y);

        return strongest;
    };

    // The on colour has green 214 against red 79, well beyond the margin of 60. The dim colour is
    // close to grey, so its two channels must lie within 30 of each other.
    EXPECT_GT (outlineColour (true).getGreen(), outlineColour (true).getRed() + 60);
    EXPECT_LT (std::abs ((int)outlineColour (false).getGreen() - (int)outlineColour (false).getRed()), 30);

    // 16 px tall at rest, from its top point at y 6; pressed it starts a pixel lower, 2 px smaller.
    star.isFavourite = true;
    const auto rest = paintedRows (paintStar (star, false, false));
    const auto pressed = paintedRows (paintStar (star, false, true));
    EXPECT_EQ (rest.first, 6);
    EXPECT_EQ (pressed.first, 7);
    // Comparing spans instead of last rows keeps the shift of the top edge out of the size check.
    EXPECT_EQ ((rest.second - rest.first) - (pressed.second - pressed.first), 2);
}

TEST (FavouriteStar, StarIconIsTheSameFivePointedStarUpright)
{
    const auto path = ui::starPath ({0.0f, 0.0f, 16.0f, 16.0f});
    const auto bounds = path.getBounds();

    // Top point straight up at the top edge; the lower points at radius 8 x cos 36 degrees.
    EXPECT_NEAR (bounds.getY(), 0.0f, 1.0e-4f);
    // 8 + 8 x cos 36 degrees is about 14.47, so the star does not reach the bottom of its 16 px
    // box.
    EXPECT_NEAR (bounds.getBottom(), 8.0f + 8.0f * std::cos (juce::MathConstants<float>::pi / 5.0f), 1.0e-3f);
    EXPECT_NEAR (bounds.getCentreX(), 8.0f, 1.0e-3f);
    EXPECT_TRUE (path.contains (8.0f, 8.0f));

    const auto filled = ui::starIcon (juce::Colours::orange, true);
    const auto outlined = ui::starIcon (juce::Colours::orange, false);
    auto* filledPath = dynamic_cast<juce::DrawablePath*> (filled.get());
    auto* outlinedPath = dynamic_cast<juce::DrawablePath*> (outlined.get());
    ASSERT_NE (filledPath, nullptr);
    ASSERT_NE (outlinedPath, nullptr);
    EXPECT_EQ (filledPath->getFill().colour, juce::Colours::orange);
    EXPECT_TRUE (outlinedPath->getFill().colour.isTransparent());
    EXPECT_EQ (outlinedPath->getStrokeFill().colour, juce::Colours::orange);
}

TEST (FavouriteStar, MainViewRefreshesItFromTheFavouritesAndThePage)
{
    PreparedProcessor host;
    SylvaretEditor editor (host.processor);
    auto& view = editor.mainView;
    auto& star = view.favouriteStar;

    view.setTab (3);
    bool isUser = false;
    const auto name = view.presetDisplayName (isUser);
    // The key added below has the factory prefix, so the test makes sense only while a factory
    // preset is loaded.
    ASSERT_FALSE (isUser);

    view.favourites.keys.add ("factory:" + name);
    // The view is ticked after each change and before the checks, to let it pass the favourite
    // state and the page's colour on to the star.
    view.tick (0.05);
    EXPECT_TRUE (star.isFavourite);
    EXPECT_EQ (star.onColour, ui::kindColour (3));
    EXPECT_EQ (star.offColour, juce::Colour (ui::palette::dimText));

    view.favourites.keys.clear();
    view.setTab (8);
    view.tick (0.05);
    EXPECT_FALSE (star.isFavourite);
    EXPECT_EQ (star.onColour, ui::kindColour (8));
}

//==============================================================================
TEST (MainViewWidgets, PageControlsAreBoundToTheirParameters)
{
    PreparedProcessor host;
    auto& processor = host.processor;
    SylvaretEditor editor (processor);
    auto& view = editor.mainView;

    // Pairs a control of the live view with the id it should be bound to. It holds a reference,
    // since the attachment to inspect belongs to the view's own knob.
    struct KnobCase
    {
        ui::Knob& knob;
        const char* id;
    };

    const KnobCase knobs[] = {
        {view.layerLevelKnob, "layerDb"},
        {view.layerLowCutKnob, "layerLow"},
        {view.layerHighCutKnob, "layerHigh"},
        {view.layerWidthKnob, "layerWidth"},
        {view.layerPunchKnob, "layerPunch"},
        {view.followAmountKnob, "pfAmount"},
        {view.saturationLevelKnob, "layerDb"},
        {view.resoDepthKnob, "resoDepth"},
        {view.resoSharpKnob, "resoSharp"},
        {view.resoSelectKnob, "resoSelect"},
        {view.resoFocusLoKnob, "resoLo"},
        {view.resoFocusHiKnob, "resoHi"},
        {view.resoAttackKnob, "resoAtt"},
        {view.resoReleaseKnob, "resoRel"},
        {view.resoLiftKnob, "resoLift"},
        {view.outputKnob, "out"},
        {view.mixKnob, "mix"},
    };

    // Move each parameter to three quarters of its range: its knob follows.
    for (const auto& c : knobs)
    {
        auto* parameter = processor.parameters.getParameter (c.id);
        ASSERT_NE (parameter, nullptr) << c.id;
        // setValueNotifyingHost takes the normalised value, whereas the slider shows plain units,
        // hence the conversion in the check.
        parameter->setValueNotifyingHost (0.75f);
        EXPECT_NE (c.knob.attachment, nullptr) << c.id;
        EXPECT_NEAR (c.knob.slider.getValue(), parameter->convertFrom0to1 (0.75f), 1.0e-3) << c.id;
    }

    struct PillCase
    {
        ui::Pill& pill;
        const char* id;
    };

    const PillCase pills[] = {
        {view.layerOnPill, "layerOn"},
        {view.layerSoloPill, "layerSolo"},
        {view.followPitchPill, "pfOn"},
        {view.saturationSoloPill, "layerSolo"},
        {view.resoOnPill, "resoOn"},
        {view.resoListenPill, "resoListen"},
        {view.autoGainPill, "autoGain"},
        {view.deltaPill, "delta"},
    };

    for (const auto& c : pills)
    {
        setPlain (processor, c.id, 1.0f);
        EXPECT_TRUE (c.pill.getToggleState()) << c.id;
        setPlain (processor, c.id, 0.0f);
        EXPECT_FALSE (c.pill.getToggleState()) << c.id;
    }

    setPlain (processor, "quality", 2.0f);
    EXPECT_EQ (view.qualitySelector.getIndex(), 2);
    EXPECT_EQ (view.followHarmonicsBars.processor, &processor);
    EXPECT_EQ (view.inMeter.label, "IN");
    EXPECT_EQ (view.outMeter.label, "OUT");

    // Two pages show the harmonic layer's level: both knobs move together.
    setPlain (processor, "layerDb", -3.0f);
    EXPECT_NEAR (view.layerLevelKnob.slider.getValue(), -3.0, 1.0e-3);
    EXPECT_NEAR (view.saturationLevelKnob.slider.getValue(), -3.0, 1.0e-3);

    // The match amount is the editor's own: 70 % in every new editor.
    EXPECT_NEAR (view.matchAmountKnob.slider.getValue(), 0.7, 1.0e-9);
    EXPECT_EQ (view.matchAmountKnob.slider.getTextFromValue (0.7), "70 %");
}
} // namespace
