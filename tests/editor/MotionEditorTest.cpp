/*
 * Checks how motion patterns are shown and edited: the lanes that list the bands, and the card
 * that draws steps, applies patterns and binds its knobs to one band. A band plays a shared
 * pattern until it is given its own, which the processor holds as steps, a flag and a "steps"
 * property in the state tree. The fixtures fill the shared pattern with uneven values, so a step
 * that was copied, changed or left alone can be told apart. Mouse gestures and pattern calls go
 * into the components, and results are read back from the processor. Undo cases first flush
 * parameter changes into the history, because an edit is not complete there before that.
 */
#include "editor/MotionEditor.h"

#include "EditorTestHelpers.h"
#include "WidgetMouse.h"
#include "tests/helpers/TestHelpers.h"

#include <gtest/gtest.h>

#include <set>

using namespace editor_testing;

namespace
{
// Step k of the card's editor, and the height that reads as value v (1 at y 44, 0 at y 106).
float stepX (int k)
{
    // A step is 23.625 wide, so sixteen of them reach from 226 to 604. The added half aims at the
    // middle: step 2 gives 226 + 2.5 * 23.625, about 285.
    return 226.0f + ((float)k + 0.5f) * 23.625f;
}

float valueY (float v)
{
    // The y axis points down, so a higher value means a smaller y: 0.5 gives 44 + 0.5 * 62 = 75.
    return 44.0f + (1.0f - v) * 62.0f;
}

struct MotionFixture : public ::testing::Test
{
    MotionFixture()
    {
        // A shared pattern that is not all ones, so copying it into a band's own one shows.
        for (int k = 0; k < numSteps; ++k)
            setPlain (processor, motionStepId (k), (float)(k % 5) / 4.0f);
    }

    // Has to match the formula in the constructor. It runs 0, 0.25, 0.5, 0.75, 1 and starts again,
    // so neighbouring steps differ.
    float shared (int k) const { return (float)(k % 5) / 4.0f; }

    void turnOn (int band, float depth = 0.0f, int kind = kindEq)
    {
        setBand (processor, band, {kind, 0, 1000.0f, 3.0f, 1.0f, 1});
        // Written after the band itself, so the depth asked for is the one that stays. The default
        // of 0 makes a band that is on but does not move.
        setPlain (processor, bandParameterId (band, "mot"), depth);
    }

    float depthOf (int band) { return processor.getParameterValue (bandParameterId (band, "mot")); }

    PreparedProcessor host;
    SylvaretProcessor& processor = host.processor;
    // The card takes this look when it is built. Members of the base outlive those of a derived
    // fixture, so the look is still there when the card is destroyed.
    ui::Look look;
};

//==============================================================================
TEST_F (MotionFixture, LanesShowMovingBandsFirstAndAtMostSixteen)
{
    ui::MotionLanes lanes (processor);
    lanes.setBounds (26, 614, 914, 88);

    // Bands that are switched off get no lane.
    EXPECT_TRUE (lanes.visibleBands().isEmpty());

    for (int b = 0; b < 20; ++b)
        turnOn (b, (b == 5 || b == 17 || b == 19) ? 0.5f : 0.0f);

    // A depth of exactly the threshold still counts as standing still.
    setPlain (processor, bandParameterId (3, "mot"), 0.001f);

    // The moving bands 5, 17 and 19 come first, then the still ones by number until sixteen lanes
    // are full. Of the twenty bands 14, 15, 16 and 18 find no room.
    const juce::Array<int> expected{5, 17, 19, 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13};
    EXPECT_EQ (lanes.visibleBands(), expected);
}

TEST_F (MotionFixture, ClickingALaneSelectsItsBandAndGapsDoNothing)
{
    for (int b = 0; b < 8; ++b)
        turnOn (b);

    // Four columns of 222.5 with three gaps of 8 fill the 914 exactly, so the positions below can
    // be worked out by hand.
    ui::MotionLanes lanes (processor);
    lanes.setBounds (0, 0, 914, 88);

    std::vector<int> selected;
    // Collects the calls, so a click that reports twice, or reports on a gap, shows up as well as
    // one that is not reported.
    lanes.onSelect = [&selected] (int band)
    { selected.push_back (band); };

    struct Case
    {
        juce::Point<float> position;
        int band; // -1: no lane there
    };

    // Lanes are 222.5 wide with 8 between columns, 19 high every 22, column by column.
    const Case cases[] = {
        {{1.0f, 3.0f}, 0},
        {{222.0f, 20.0f}, 0},
        {{100.0f, 30.0f}, 1},
        {{100.0f, 21.5f}, -1}, // between rows
        {{226.0f, 10.0f}, -1}, // between columns
        {{231.0f, 72.0f}, 7},  // second column, last row
        {{470.0f, 10.0f}, -1}, // a third column with no band
    };

    for (const auto& c : cases)
    {
        selected.clear();
        // Cleared before each click, so a selection left from the case before cannot pass for a
        // new one. For {231, 72} the second column starts at 230.5 and its fourth row at y 66,
        // which makes lane 4 + 3 = 7.
        lanes.selectedBand = -1;
        lanes.mouseDown (mouseEvent (lanes, c.position, c.position, false));

        EXPECT_EQ (lanes.selectedBand, c.band) << c.position.toString();
        EXPECT_EQ (selected, c.band >= 0 ? std::vector<int>{c.band} : std::vector<int>{}) << c.position.toString();
    }
}

// Every lane, the fourth row's included, lies whole inside the lanes' own bounds, as the main
// view places them, and the rows keep apart.
TEST_F (MotionFixture, EveryLaneFitsInsideTheComponent)
{
    for (int b = 0; b < 16; ++b)
        turnOn (b, 0.5f);

    // Built from the whole editor, so the lanes have the size the main view gives them and not one
    // chosen here.
    SylvaretEditor editor (processor);
    auto& lanes = editor.mainView.motionLanes;
    editor.mainView.setTab (8);
    ASSERT_EQ (lanes.visibleBands().size(), 16);

    // Lanes are numbered down the columns, four to each, so lane 3 and every fourth one after it
    // stand in the bottom row.
    for (int lane = 0; lane < 16; ++lane)
    {
        const auto r = lanes.laneBounds (lane);
        EXPECT_TRUE (lanes.getLocalBounds().toFloat().contains (r)) << lane << " " << r.toString();
        EXPECT_EQ (r.getHeight(), 19.0f);

        // Lanes 0, 4, 8 and 12 head their columns and have no lane above. For the others the gap
        // of at least 2 keeps rows from running together.
        if (lane % 4 != 0)
            EXPECT_GE (r.getY(), lanes.laneBounds (lane - 1).getBottom() + 2.0f) << lane;
    }

    // The bottom row's last step cells are painted, not cut: the lane's lowest pixel row shows
    // the lane's fill, as its top row does.
    const auto image = lanes.createComponentSnapshot (lanes.getLocalBounds(), true);
    const auto last = lanes.laneBounds (15);
    // 20 pixels in from the left edge, and the same x for both samples, so just the height differs
    // between them.
    const auto x = juce::roundToInt (last.getX() + 20.0f);
    EXPECT_EQ (image.getPixelAt (x, (int)last.getBottom() - 2), image.getPixelAt (x, (int)last.getY() + 2));
}

TEST_F (MotionFixture, LanesAndDisplayShareTheSelectionInTheMainView)
{
    turnOn (0);
    turnOn (1, 0.8f);
    turnOn (2);

    SylvaretEditor editor (processor);
    auto& view = editor.mainView;
    view.setTab (8);

    // Band 1 moves, so it has lane 0.
    view.motionLanes.mouseDown (mouseEvent (view.motionLanes, {20.0f, 10.0f}, {20.0f, 10.0f}, false));
    // The click goes from the lanes to the display, which opens its card on the band and hands the
    // band to the motion panel.
    EXPECT_EQ (view.spectrum.cardBand, 1);
    EXPECT_EQ (view.spectrum.motionPanel.band, 1);
    EXPECT_TRUE (view.spectrum.motionPanel.isVisible());

    // The way back: a selection made in the display has to reach the lanes as well.
    view.spectrum.selectBand (2);
    EXPECT_EQ (view.motionLanes.selectedBand, 2);
}

//==============================================================================
struct MotionPanelFixture : public MotionFixture
{
    // Band 4 stands still and band 5 moves, which gives both starting points for drawing. Band 5
    // also shows whether an edit to band 4 spills over.
    MotionPanelFixture()
    {
        turnOn (4);
        turnOn (5, 0.6f);
        // The members exist before this body runs, so the card can be bound here, after its band
        // has been switched on.
        panel.setBand (4);

        // Start with a clean history, so a transaction holds only what the card did.
        flushToUndoHistory (processor);
        processor.undoManager.clearUndoHistory();
    }

    ui::MotionPanel panel{processor, look};
};

TEST_F (MotionPanelFixture, DrawingFillsEveryStepTheMouseJumpedOverOnlyInThatBand)
{
    ASSERT_FALSE (processor.ownPattern[4].load());

    // Down on step 2, then jumps to step 6 and step 9.
    dragThrough (panel, {{stepX (2), valueY (0.2f)}, {stepX (6), valueY (0.5f)}, {stepX (9), valueY (0.75f)}});

    // The first drawn step gives the band a pattern of its own, starting from a copy of the shared
    // one; the steps not drawn on keep those values.
    EXPECT_TRUE (processor.ownPattern[4].load());

    for (int k = 0; k < numSteps; ++k)
    {
        // The jump to step 6 fills 2 to 6 with 0.5, over the 0.2 of the press. The jump to 9 then
        // fills 6 to 9 with 0.75, so step 6 ends with the later value.
        const auto expected = k >= 6 && k <= 9 ? 0.75f : (k >= 2 && k <= 5 ? 0.5f : shared (k));
        EXPECT_NEAR (processor.getStep (4, k), expected, 1.0e-6f) << "step " << k;
        EXPECT_NEAR (processor.getStep (5, k), shared (k), 1.0e-6f) << "band 5, step " << k;
    }

    EXPECT_FALSE (processor.ownPattern[5].load());
    EXPECT_TRUE (processor.parameters.state.hasProperty ("steps4"));

    // Every press draws a single step, wherever the last gesture ended.
    dragThrough (panel, {{stepX (14), valueY (1.0f)}});
    // The last gesture ended on step 9. Were it still remembered, this press would fill 10 to 13
    // as well.
    EXPECT_NEAR (processor.getStep (4, 14), 1.0f, 1.0e-6f);
    EXPECT_NEAR (processor.getStep (4, 13), shared (13), 1.0e-6f);
    EXPECT_NEAR (processor.getStep (4, 10), shared (10), 1.0e-6f);
}

TEST_F (MotionPanelFixture, DrawingIntoAStillBandGivesItFullDepthInTheSameTransaction)
{
    // At depth 0 the steps would have no effect, which is why drawing raises the depth along with
    // them.
    ASSERT_NEAR (depthOf (4), 0.0f, 1.0e-6f);

    dragThrough (panel, {{stepX (3), valueY (0.5f)}});

    EXPECT_NEAR (depthOf (4), 1.0f, 1.0e-6f);
    EXPECT_EQ (processor.undoManager.getCurrentTransactionName(), "Motion steps");

    flushToUndoHistory (processor);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Motion steps");
    // A single undo has to bring the depth back to 0, so it must share the transaction of the
    // steps.
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_NEAR (depthOf (4), 0.0f, 1.0e-6f);

    // A band that already moves keeps its depth.
    panel.setBand (5);
    // Drawing raises the depth from 0 only; 0.6 was chosen by the user and stays.
    dragThrough (panel, {{stepX (3), valueY (0.5f)}});
    EXPECT_NEAR (depthOf (5), 0.6f, 1.0e-3f);
}

// Steps drawn on a band that already owns a pattern are one "Motion steps" edit: UNDO brings
// back the pattern as it was (values that three decimals cannot hold included), REDO the drawn
// one, and the host hears of both.
TEST_F (MotionPanelFixture, DrawnStepsAreUndoneAndRedoneExactly)
{
    // Reads the pattern the processor would play, whether it is the band's own or the shared one,
    // so whole patterns can be compared in one go.
    const auto stepsOf = [this] (int band)
    {
        std::array<float, numSteps> steps{};
        for (int k = 0; k < numSteps; ++k)
            steps[(size_t)k] = processor.getStep (band, k);
        return steps;
    };

    // Gives the band its own pattern first. A fifteenth is 0.0666..., which rounding to three
    // decimals would turn into 0.067, and the comparisons below are exact.
    panel.applyPattern (2); // RAMP UP: fifteenths
    const auto ramp = stepsOf (4);
    const auto rampText = processor.parameters.state["steps4"].toString();

    dragThrough (panel, {{stepX (2), valueY (0.21f)}, {stepX (6), valueY (0.47f)}, {stepX (9), valueY (0.73f)}});
    const auto drawn = stepsOf (4);
    const auto drawnText = processor.parameters.state["steps4"].toString();
    ASSERT_NE (drawn, ramp);

    flushToUndoHistory (processor);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Motion steps");

    // Listens from here on, so notices of the edits above do not count towards those of undo and
    // redo.
    testing_helpers::HostNotices host (processor);

    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_EQ (stepsOf (4), ramp);
    EXPECT_TRUE (processor.ownPattern[4].load());
    EXPECT_EQ (processor.parameters.state["steps4"].toString(), rampText);
    // With the drawing taken back, the next entry to undo is the ramp applied before it.
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Motion pattern");
    EXPECT_GE (host.stateChanges, 1);

    // Counted again before the redo, so the notices of the undo cannot stand in for those of the
    // redo.
    const auto noticesBeforeRedo = host.stateChanges;
    ASSERT_TRUE (processor.undoManager.redo());
    EXPECT_EQ (stepsOf (4), drawn);
    EXPECT_EQ (processor.parameters.state["steps4"].toString(), drawnText);
    EXPECT_GT (host.stateChanges, noticesBeforeRedo);

    // Two steps back the band follows the shared pattern again, with its depth back at 0.
    ASSERT_TRUE (processor.undoManager.undo());
    // The redo had put the drawing back, so two undos are needed: one for the drawing, one for the
    // ramp that gave the band its own pattern.
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_FALSE (processor.ownPattern[4].load());
    // The property has to go too, or the saved state would still hold a pattern that the band no
    // longer has.
    EXPECT_FALSE (processor.parameters.state.hasProperty ("steps4"));
    EXPECT_NEAR (depthOf (4), 0.0f, 1.0e-6f);

    for (int k = 0; k < numSteps; ++k)
        EXPECT_NEAR (processor.getStep (4, k), shared (k), 1.0e-6f);
}

// SHARED drops the own pattern as a "Motion pattern" edit; UNDO gives it back.
TEST_F (MotionPanelFixture, ReturningToTheSharedPatternIsUndone)
{
    panel.applyPattern (4); // PULSE
    panel.applyPattern (6); // SHARED
    flushToUndoHistory (processor);
    // Applying PULSE and returning to SHARED carry the same name, so the flag and the steps below
    // show which of them was undone.
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Motion pattern");
    ASSERT_FALSE (processor.ownPattern[4].load());

    ASSERT_TRUE (processor.undoManager.undo());
    ASSERT_TRUE (processor.ownPattern[4].load());

    // PULSE is 1 on steps 0, 4, 8 and 12 and 0.2 between them, unlike any run of the shared
    // pattern.
    for (int k = 0; k < numSteps; ++k)
        EXPECT_EQ (processor.getStep (4, k), k % 4 == 0 ? 1.0f : 0.2f) << k;
}

TEST_F (MotionPanelFixture, OnlyAGestureStartedInTheStepAreaDraws)
{
    // Down on the card's title strip, then dragged across the steps.
    dragThrough (panel, {{400.0f, 25.0f}, {stepX (4), valueY (0.5f)}, {stepX (8), valueY (0.5f)}});
    // -2 marks a gesture that may not draw. It holds until the next press, so moving into the step
    // area later does not start a stroke.
    EXPECT_EQ (panel.lastStep, -2);
    EXPECT_FALSE (processor.ownPattern[4].load());
    EXPECT_NEAR (depthOf (4), 0.0f, 1.0e-6f);

    // The step area's edges: 222 is in, 608 is out.
    dragThrough (panel, {{608.0f, 60.0f}});
    // The area takes in its left edge but not its right one. It starts at 222, a little before the
    // first cell at 226, so a press there falls to step 0.
    EXPECT_FALSE (processor.ownPattern[4].load());
    dragThrough (panel, {{222.0f, 60.0f}});
    EXPECT_TRUE (processor.ownPattern[4].load());
    EXPECT_EQ (panel.lastStep, 0);

    // Without a band nothing is drawn at all.
    panel.setBand (-1);
    EXPECT_FALSE (panel.isVisible());
    // The place is a valid one for step 5, so the missing band alone is what turns the press away.
    dragThrough (panel, {{stepX (5), valueY (0.5f)}});
    EXPECT_EQ (panel.lastStep, -2);
}

TEST_F (MotionPanelFixture, PositionsMapToStepsAndValuesWithClamping)
{
    struct Case
    {
        juce::Point<float> position;
        int step;
        float value;
    };

    // The step is (x - 226) / 23.625 rounded down: 249 gives 0.97 and so 0, 250 gives 1.02 and so
    // 1. The value is 1 - (y - 44) / 62, so 59.5 gives 0.75. At 607 the division gives 16.1, which
    // is held at 15, and values are held between 0 and 1.
    const Case cases[] = {
        {{226.0f, 44.0f}, 0, 1.0f},
        {{222.0f, 106.0f}, 0, 0.0f},
        {{249.0f, 75.0f}, 0, 0.5f},
        {{250.0f, 75.0f}, 1, 0.5f},
        {{226.0f + 7.0f * 23.625f + 1.0f, 59.5f}, 7, 0.75f},
        {{607.0f, 20.0f}, 15, 1.0f},  // above the area
        {{700.0f, 130.0f}, 15, 0.0f}, // below and beyond it
    };

    for (const auto& c : cases)
    {
        // Forgets the step of the case before, so this position sets its own step and does not
        // fill the ones in between.
        panel.lastStep = -1;
        panel.setStepFromMouse (c.position, false);
        EXPECT_EQ (panel.lastStep, c.step) << c.position.toString();
        EXPECT_NEAR (processor.getStep (4, c.step), c.value, 1.0e-6f) << c.position.toString();
    }
}

//==============================================================================
TEST_F (MotionPanelFixture, FixedPatternsWriteTheirSteps)
{
    struct Case
    {
        int pattern;
        std::array<float, 16> steps;
    };

    // The ramps divide by 15 and not 16, so that sixteen steps reach both ends: step 0 is 0 and
    // step 15 is 1 when rising, the reverse when falling.
    const Case cases[] = {
        {0, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
        {1, {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0}},
        {2, {0.0f, 1 / 15.0f, 2 / 15.0f, 3 / 15.0f, 4 / 15.0f, 5 / 15.0f, 6 / 15.0f, 7 / 15.0f, 8 / 15.0f, 9 / 15.0f, 10 / 15.0f, 11 / 15.0f, 12 / 15.0f, 13 / 15.0f, 14 / 15.0f, 1.0f}},
        {3, {1.0f, 14 / 15.0f, 13 / 15.0f, 12 / 15.0f, 11 / 15.0f, 10 / 15.0f, 9 / 15.0f, 8 / 15.0f, 7 / 15.0f, 6 / 15.0f, 5 / 15.0f, 4 / 15.0f, 3 / 15.0f, 2 / 15.0f, 1 / 15.0f, 0.0f}},
        {4, {1, 0.2f, 0.2f, 0.2f, 1, 0.2f, 0.2f, 0.2f, 1, 0.2f, 0.2f, 0.2f, 1, 0.2f, 0.2f, 0.2f}},
    };

    for (const auto& c : cases)
    {
        // The patterns are applied one after another to the same band, so each has to overwrite
        // the steps of the one before completely.
        panel.applyPattern (c.pattern);
        EXPECT_EQ (processor.undoManager.getCurrentTransactionName(), "Motion pattern");

        for (int k = 0; k < numSteps; ++k)
            EXPECT_NEAR (processor.getStep (4, k), c.steps[(size_t)k], 1.0e-6f) << "pattern " << c.pattern << " step " << k;
    }

    // The band started still; applying a pattern raised its depth to full, as drawing does.
    EXPECT_NEAR (depthOf (4), 1.0f, 1.0e-6f);
    EXPECT_FALSE (processor.ownPattern[5].load());
}

TEST_F (MotionPanelFixture, PatternButtonsAreWiredInTableOrder)
{
    const char* texts[] = {"GATE", "OFFBEAT", "RAMP UP", "RAMP DN", "PULSE", "RANDOM", "SHARED"};

    for (int j = 0; j < 7; ++j)
    {
        // The position of a button is also the number given to applyPattern, so texts and patterns
        // have to keep the same order.
        EXPECT_EQ (panel.patternButtons[(size_t)j].getButtonText(), texts[j]);
        EXPECT_TRUE ((bool)panel.patternButtons[(size_t)j].getProperties()["flat"]);
    }

    // The click is posted as a message, so the loop runs before the steps are read. Steps 2 and 0
    // tell OFFBEAT from GATE, which has them at 1 and 1.
    panel.patternButtons[1].triggerClick(); // OFFBEAT
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_NEAR (processor.getStep (4, 2), 1.0f, 1.0e-6f);
    EXPECT_NEAR (processor.getStep (4, 0), 0.0f, 1.0e-6f);
}

TEST_F (MotionPanelFixture, RandomGivesQuarterStepsAndANewPatternEachPress)
{
    // Gathers the values of both patterns, so each distinct one is checked once.
    std::set<float> seen;
    std::array<float, 16> first{}, second{};

    panel.applyPattern (5);

    for (int k = 0; k < numSteps; ++k)
        first[(size_t)k] = processor.getStep (4, k);

    panel.applyPattern (5);

    for (int k = 0; k < numSteps; ++k)
        second[(size_t)k] = processor.getStep (4, k);

    for (auto v : first)
        seen.insert (v);

    for (auto v : second)
        seen.insert (v);

    // Quarters have an exact binary form, so comparing the floats with == is sound here.
    for (auto v : seen)
        EXPECT_TRUE (v == 0.0f || v == 0.25f || v == 0.5f || v == 0.75f || v == 1.0f) << v;

    EXPECT_NE (first, second);
}

TEST_F (MotionPanelFixture, SharedDropsTheOwnPatternAndLeavesTheDepth)
{
    setPlain (processor, bandParameterId (4, "mot"), 0.0f);
    panel.applyPattern (0);
    ASSERT_TRUE (processor.ownPattern[4].load());
    // GATE has just raised the depth to 1. It is set back to 0, so that SHARED raising it as well
    // would show.
    setPlain (processor, bandParameterId (4, "mot"), 0.0f);

    panel.applyPattern (6);

    // Three things have to agree after SHARED: the flag is off, the property is gone and the steps
    // read as the shared pattern.
    EXPECT_FALSE (processor.ownPattern[4].load());
    EXPECT_FALSE (processor.parameters.state.hasProperty ("steps4"));
    EXPECT_NEAR (depthOf (4), 0.0f, 1.0e-6f);

    for (int k = 0; k < numSteps; ++k)
        EXPECT_NEAR (processor.getStep (4, k), shared (k), 1.0e-6f);
}

TEST_F (MotionPanelFixture, PatternOnAStillBandIsUndoneWithItsDepth)
{
    panel.applyPattern (2);
    flushToUndoHistory (processor);

    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Motion pattern");
    ASSERT_TRUE (processor.undoManager.undo());
    // One undo takes back the depth together with the pattern, so the band does not keep moving
    // without the edit that started it.
    EXPECT_NEAR (depthOf (4), 0.0f, 1.0e-6f);
}

TEST_F (MotionPanelFixture, WithoutABandPatternsDoNothing)
{
    panel.setBand (-1);
    // A fixed pattern and SHARED take different paths, one setting steps and one dropping them, so
    // both are tried without a band.
    panel.applyPattern (0);
    panel.applyPattern (6);

    EXPECT_FALSE (processor.ownPattern[4].load());
    EXPECT_NEAR (depthOf (4), 0.0f, 1.0e-6f);
    // The fixture emptied the history, so an entry found here would have come from the two calls
    // above.
    EXPECT_FALSE (processor.undoManager.canUndo());
}

//==============================================================================
TEST_F (MotionFixture, CardBindsItsKnobsToTheBandAndNamesThemByKind)
{
    struct Case
    {
        int kind;
        float gain;
        const char* gainCaption;
        const char* qCaption;
        const char* gainText;
    };

    // The captions and the gain text follow the kind: a gain of 12 reads as 50 % drive, -12 as a
    // cut of 50 %, while EQ, Width and Delay show decibels.
    const Case cases[] = {
        {kindEq, 3.0f, "GAIN", "Q", "+3.0 dB"},
        {kindSaturation, 12.0f, "DRIVE", "WIDTH", "50 %"},
        {kindHarmonics, -12.0f, "AMOUNT", "WIDTH", "cut 50 %"},
        {kindWidth, 6.0f, "WIDTH", "WIDTH", "+6.0 dB"}, // dB here, unlike the band card
        {kindDelay, -3.0f, "ECHO", "WIDTH", "-3.0 dB"},
    };

    ui::MotionPanel panel (processor, look);

    for (const auto& c : cases)
    {
        setBand (processor, 7, {c.kind, 0, 640.0f, c.gain, 2.0f, 1});
        setPlain (processor, bandParameterId (7, "mot"), 0.4f);
        // The same band is bound again for each case, since its kind has changed and the captions,
        // colours and texts are set for the kind.
        panel.setBand (7);

        EXPECT_EQ (panel.gainKnob.name, c.gainCaption);
        EXPECT_EQ (panel.qKnob.name, c.qCaption);
        EXPECT_EQ (panel.gainKnob.slider.getTextFromValue (panel.gainKnob.slider.getValue()), c.gainText) << c.kind;
        EXPECT_NEAR (panel.freqKnob.slider.getValue(), 640.0, 0.5);
        EXPECT_NEAR (panel.qKnob.slider.getValue(), 2.0, 1.0e-3);
        EXPECT_NEAR (panel.depthKnob.slider.getValue(), 0.4, 1.0e-3);
        // The band's knobs take the colour of its kind, while the depth knob keeps the motion
        // colour whatever the kind.
        EXPECT_EQ (ui::accentOf (panel.freqKnob.slider), ui::kindColour (c.kind));
        EXPECT_EQ (ui::accentOf (panel.depthKnob.slider), juce::Colour (ui::palette::motion));
    }

    // Rebound to band 8, the card moves band 8 and no longer band 7.
    turnOn (8);
    panel.setBand (8);
    // The synchronous notice writes the parameter before setValue returns. Band 7 staying at 640
    // shows that the old binding was dropped and not added to.
    panel.freqKnob.slider.setValue (2000.0, juce::sendNotificationSync);
    EXPECT_NEAR (processor.getParameterValue ("b8freq"), 2000.0f, 1.0f);
    EXPECT_NEAR (processor.getParameterValue ("b7freq"), 640.0f, 0.5f);
}

TEST_F (MotionFixture, CardSharedControlsFollowTheGlobalParametersAndCloseCalls)
{
    ui::MotionPanel panel (processor, look);
    EXPECT_EQ (panel.getWidth(), 820);
    EXPECT_EQ (panel.getHeight(), 138);

    EXPECT_EQ (panel.rateBox.getNumItems(), 5);
    EXPECT_EQ (panel.rateBox.getItemText (0), "1 beat");
    // Item ids start at 1, because a ComboBox uses id 0 for no selection, so index 4 has id 5.
    EXPECT_EQ (panel.rateBox.getItemId (4), 5);

    // The rate is tried in both directions: the parameter moves the box, and choosing in the box
    // writes the parameter. Index and parameter value are the same number.
    setPlain (processor, "motRate", 3.0f);
    EXPECT_EQ (panel.rateBox.getSelectedItemIndex(), 3);
    panel.rateBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ ((int)processor.getParameterValue ("motRate"), 0);

    setPlain (processor, "motSmooth", 0.65f);
    EXPECT_NEAR (panel.smoothKnob.slider.getValue(), 0.65, 1.0e-3);

    int closes = 0;
    // The card does not close itself: it calls out, and its owner decides what to do.
    panel.onClose = [&closes]
    { ++closes; };
    panel.closeButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_EQ (closes, 1);
}

//==============================================================================
// The motion page with the card open, for people to look at.
TEST_F (MotionFixture, WritesTheMotionCardAsAPicture)
{
    // Four kinds, two moving and two still, so the picture shows lanes of different colours and
    // both states.
    turnOn (0, 1.0f, kindEq);
    turnOn (1, 0.0f, kindSaturation);
    turnOn (2, 0.7f, kindWidth);
    turnOn (3, 0.0f, kindDelay);
    // Set by hand, so the picture is taken at a known step.
    processor.engine.motionStep = 5;

    SylvaretEditor editor (processor);
    auto& view = editor.mainView;
    view.setTab (8);
    view.spectrum.selectBand (0);
    view.spectrum.motionPanel.applyPattern (4);
    // PULSE left step 9 at 0.2; raising it to 0.6 adds an uneven step to the picture.
    processor.setStep (0, 9, 0.6f);
    processor.setStep (2, 3, 0.4f);
    // 0.05 s is enough for the view to renew its readouts, so the snapshot shows the changes just
    // made.
    view.tick (0.05);

    // The check is that the file was written. What the picture looks like is left to the eye.
    EXPECT_TRUE (writeSnapshot (editor, "editor-motion-card").existsAsFile());

    // Band 1 has depth 0, so the second picture shows the card of a band that stands still.
    view.spectrum.selectBand (1);
    EXPECT_TRUE (writeSnapshot (editor, "editor-motion-card-still").existsAsFile());
}
} // namespace
