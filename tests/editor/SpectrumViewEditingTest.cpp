/*
 * Plays mouse presses, drags, wheel turns and menu results into a spectrum view and checks what
 * they leave in the band parameters, the selection, the cards, the host gestures and the undo
 * history. The fixture owns the processor, the view and a gesture log, and its helpers turn
 * frequencies and gains into plot positions. A press stores where it happened and the drag and
 * release events after it carry that spot, so a press has to come first. Pending parameter values
 * are flushed before the undo history is read or moved. Other tests paint the view into images or
 * through renderers that record glyphs, and compare what was drawn.
 */
#include "editor/SpectrumView.h"

#include "EditorTestHelpers.h"
#include "editor/EditorHelpers.h"
#include "editor/Look.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

using namespace editor_testing;

namespace
{
const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);

juce::ModifierKeys leftWith (int flags)
{
    // A drag with a modifier key carries both the button and the key, so the flags are joined
    // rather than replaced.
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | flags);
}

// Records which parameters the host saw gestures begin and end on.
struct GestureLog final : public juce::AudioProcessorListener
{
    // The base class declares these two pure virtual, so they need bodies although the log has no
    // use for them.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* p, int index) override
    {
        // Logged by ID because the host's index depends on the order in which parameters were
        // added. Repeats and order are kept, so comparing with an expected list also shows a
        // gesture that was begun twice or out of turn.
        begun.add (idOf (p, index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* p, int index) override
    {
        ended.add (idOf (p, index));
    }

    static juce::String idOf (juce::AudioProcessor* p, int index)
    {
        // An index out of range gives a null pointer and a parameter without an ID fails the cast.
        // Both end in an empty string, which still leaves an entry in the log.
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p->getParameters()[index]))
            return withId->paramID;

        return {};
    }

    juce::StringArray begun, ended;
};

struct EditingFixture : public ::testing::Test
{
    // Uses the size that the display has inside the editor, so pixel distances such as hit radii
    // and card margins are tried at the real layout.
    EditingFixture()
    {
        view.setBounds (0, 0, 1156, 486);
        view.onStatus = [this] (const juce::String& text)
        { statuses.add (text); };
        view.onRequestTab = [this] (int tab)
        {
            requestedTabs.add (tab);
            // Answers the request by switching the page at once, so a test can read the mode right
            // after the edit that asked for it.
            view.setMode (tab);
        };
        processor.addListener (&gestures);
    }

    ~EditingFixture() override
    {
        // The log is destroyed before the view and the processor. Left registered, it would be a
        // dangling listener for whatever they still report while they are torn down.
        processor.removeListener (&gestures);
    }

    // Builds an event in the view's own coordinates. The last argument tells JUCE whether the
    // mouse has been dragged, which is taken from the distance to the stored press. The casts are
    // needed because this method is const while a mouse event wants plain component pointers.
    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods, int clicks = 1) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 const_cast<ui::SpectrumView*> (&view), const_cast<ui::SpectrumView*> (&view),
                                 now, downAt, now, clicks, position != downAt);
    }

    void press (juce::Point<float> p, juce::ModifierKeys mods = leftButton)
    {
        // Must be set before the event is built, or the press would carry the previous press as
        // its origin and count as a drag.
        downAt = p;
        view.mouseDown (event (p, mods));
    }

    // The handlers are called directly, without the desktop's search for the component under the
    // mouse. An open card therefore cannot take these events, and a test that cares about that has
    // to ask getComponentAt itself.
    void dragTo (juce::Point<float> p, juce::ModifierKeys mods = leftButton) { view.mouseDrag (event (p, mods)); }
    void release (juce::Point<float> p, juce::ModifierKeys mods = leftButton) { view.mouseUp (event (p, mods)); }

    void click (juce::Point<float> p, juce::ModifierKeys mods = leftButton)
    {
        press (p, mods);
        release (p, mods);
    }

    void moveTo (juce::Point<float> p) { view.mouseMove (event (p, {})); }

    void wheel (juce::Point<float> p, float deltaX, float deltaY, juce::ModifierKeys mods = {})
    {
        // The braces zero the remaining fields, so the wheel is neither reversed, smooth nor
        // inertial unless a test says so.
        juce::MouseWheelDetails details{};
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        view.mouseWheelMove (event (p, mods), details);
    }

    // Goes through the view's own axis mapping, so the tests state musical values and do not
    // depend on the plot's margins.
    juce::Point<float> at (float hz, float db) const { return {view.frequencyToX (hz), view.gainToY (db)}; }

    // The gain that a vertical drag of dy pixels stands for.
    float dragDb (float dy) const { return view.yToGain (dy + view.gainToY (0.0f)); }

    float value (int band, const char* suffix) const { return ui::bandValue (processor, band, suffix); }
    // Parameters are floats even when they act as switches, hence the threshold in the middle.
    bool isOn (int band) const { return value (band, "on") > 0.5f; }

    int bandsOn() const
    {
        int count = 0;

        for (int b = 0; b < numBands; ++b)
            count += isOn (b) ? 1 : 0;

        return count;
    }

    // The parameter tree writes to the undo history on a timer; tests flush by hand.
    juce::String lastTransaction()
    {
        // Called for its side effect: copying the state first writes pending parameter values into
        // the tree, and so into the current transaction. The copy itself is thrown away.
        processor.parameters.copyState();
        return processor.undoManager.getUndoDescription();
    }

    int transactionCount()
    {
        processor.parameters.copyState();
        // Counts the transactions that can still be undone, so an undo lowers the number. Tests
        // compare it before and after an action to show that the action added one step or none.
        return processor.undoManager.getUndoDescriptions().size();
    }

    void undo()
    {
        // Values still waiting to be written would otherwise reach the tree after the undo and
        // count as a new edit. A failed assertion here returns from this helper only, and the test
        // goes on.
        processor.parameters.copyState();
        ASSERT_TRUE (processor.undoManager.undo());
    }

    // The order matters: the view takes the processor and the look by reference, so both are built
    // before it and outlive it.
    PreparedProcessor host;
    SylvaretProcessor& processor = host.processor;
    ui::Look look;
    ui::SpectrumView view{processor, look};
    GestureLog gestures;
    juce::StringArray statuses;
    juce::Array<int> requestedTabs;
    juce::Point<float> downAt;
};

//==============================================================================
// A click on the empty plot of each page adds the page's kind at the clicked spot, with the
// defaults that kind takes there.
struct AddCase
{
    // The number given to setMode. Pages 0 to 6 share their number with the kind they edit, 7 is
    // the resonance page and 8 the motion page.
    int page;
    float hz, db;
    int kind, type;
    float gain, q;
};

// GoogleTest prints the parameter with this when a case fails; without it the message would show
// raw bytes.
std::ostream& operator<< (std::ostream& os, const AddCase& c)
{
    return os << "page " << c.page << " at " << c.hz << " Hz, " << c.db << " dB";
}

struct AddByClick : public EditingFixture, public ::testing::WithParamInterface<AddCase>
{
};

TEST_P (AddByClick, AddsThePagesKindWithItsDefaults)
{
    const auto& c = GetParam();
    view.setMode (c.page);

    // A slot that was used before keeps its old values while it is off.
    setPlain (processor, "b0dyn", 6.0f);
    setPlain (processor, "b0sus", -8.0f);
    // Slot 0 now holds stale values, and it is the slot the click will take. The checks below want
    // dyn and sus back at zero, and the old pattern gone or, on the motion page, replaced.
    processor.setStep (0, 3, 0.25f);

    click (at (c.hz, c.db));

    ASSERT_EQ (bandsOn(), 1);
    EXPECT_EQ ((int)value (0, "kind"), c.kind);
    EXPECT_EQ ((int)value (0, "type"), c.type);
    // Compared as a ratio because the axis is logarithmic. It covers a factor of 1000 over less
    // than 1156 pixels, so one pixel is at least 0.6 % and this tolerance stays within half a
    // pixel.
    EXPECT_NEAR (value (0, "freq") / c.hz, 1.0f, 0.003f);
    EXPECT_NEAR (value (0, "gain"), c.gain, 0.011f);
    EXPECT_NEAR (value (0, "q"), c.q, 1e-3f);
    EXPECT_EQ (value (0, "dyn"), 0.0f);
    EXPECT_EQ (value (0, "sus"), 0.0f);

    // The new band is selected, shows its hover card and is remembered as the last one added; the
    // double click tests rest on that memory.
    EXPECT_EQ (view.cardBand, 0);
    EXPECT_EQ (view.hoverCardBand, 0);
    EXPECT_EQ (view.lastAddedBand, 0);
    EXPECT_EQ (lastTransaction(), "Add band");

    if (c.page == 8)
    {
        EXPECT_EQ (value (0, "mot"), 1.0f);
        ASSERT_TRUE (processor.ownPattern[0].load());

        // A band added on the motion page moves at once, with a pattern of its own that alternates
        // 1, 0, 1, 0. The stale 0.25 in step 3 must have become 0.
        for (int step = 0; step < numSteps; ++step)
            EXPECT_EQ (processor.getStep (0, step), step % 2 == 0 ? 1.0f : 0.0f) << step;
    }
    else
    {
        EXPECT_EQ (value (0, "mot"), 0.0f);
        EXPECT_FALSE (processor.ownPattern[0].load());
    }

    // One undo takes the whole band away, so its values and its switch were written in one
    // transaction.
    undo();
    EXPECT_EQ (bandsOn(), 0);
}

// Some kinds replace a click too close to 0 dB: width at 0.5 dB starts at 4 and a moving band at
// 0.5 dB starts at 6, while width at 6 dB and a moving band at -5 dB keep the clicked gain. On the
// EQ page 25 Hz gives type 3 and 18 kHz type 4, both with no gain. Width takes type 1 at 100 Hz,
// type 2 at 5 kHz and type 0 at 1 kHz.
INSTANTIATE_TEST_SUITE_P (SpectrumEditing, AddByClick,
                          ::testing::Values (AddCase{0, 1000.0f, 4.0f, kindEq, 0, 4.0f, 1.0f},
                                             AddCase{0, 25.0f, 3.0f, kindEq, 3, 0.0f, 0.7071f},
                                             AddCase{0, 18000.0f, -2.0f, kindEq, 4, 0.0f, 0.7071f},
                                             AddCase{1, 1000.0f, -5.0f, kindHarmonics, 0, 4.0f, 1.2f},
                                             AddCase{2, 1000.0f, 10.0f, kindTransient, 0, 10.0f, 0.8f},
                                             AddCase{3, 1000.0f, 10.0f, kindSaturation, 0, 10.0f, 0.9f},
                                             AddCase{4, 100.0f, 0.0f, kindWidth, 1, 4.0f, 0.7f},
                                             AddCase{4, 5000.0f, 6.0f, kindWidth, 2, 6.0f, 0.7f},
                                             AddCase{4, 1000.0f, 0.5f, kindWidth, 0, 4.0f, 0.7f},
                                             AddCase{5, 1000.0f, 0.0f, kindDelay, 0, -10.0f, 0.9f},
                                             AddCase{6, 1000.0f, -8.0f, kindReverb, 0, -8.0f, 0.8f},
                                             AddCase{8, 1000.0f, 0.5f, kindEq, 0, 6.0f, 1.4f},
                                             AddCase{8, 1000.0f, -5.0f, kindEq, 0, -5.0f, 1.4f}));

TEST_F (EditingFixture, ClicksNearTheNewBandSelectItAndClicksWithASelectionDeselect)
{
    const auto spot = at (1000.0f, 3.0f);
    const auto beside = spot.translated (25.0f, 0.0f); // off the node, inside the repeat radius

    click (spot);
    ASSERT_EQ (bandsOn(), 1);

    click (beside); // the rest of a quick double click: selects, adds nothing
    EXPECT_EQ (bandsOn(), 1);
    EXPECT_EQ (view.cardBand, 0);

    // Makes the last add look old without waiting, so the next click no longer counts as the
    // second half of a double click.
    view.lastAddTime -= 1000.0;
    processor.soloBand = 0;
    click (beside); // now a plain click on the plot: deselects and ends the solo
    EXPECT_EQ (bandsOn(), 1);
    EXPECT_EQ (view.cardBand, -1);
    EXPECT_FALSE (view.nodePanel.isVisible());
    EXPECT_EQ (processor.soloBand.load(), -1);

    click (beside); // nothing selected: adds
    EXPECT_EQ (bandsOn(), 2);
    // The second band takes slot 1, the lowest one free.
    EXPECT_EQ (view.cardBand, 1);
}

TEST_F (EditingFixture, ADoubleClickAddsOneBandAndKeepsIt)
{
    const auto spot = at (700.0f, -2.0f);

    click (spot);
    press (spot); // the second press lands on the new node
    view.mouseDoubleClick (event (spot, leftButton, 2));
    release (spot);

    // Neither the second press nor the double click may delete the fresh band or put another step
    // on top of the add in the history.
    EXPECT_EQ (bandsOn(), 1);
    EXPECT_TRUE (isOn (0));
    EXPECT_EQ (lastTransaction(), "Add band");

    view.lastAddTime -= 1000.0; // later, a double click on the node deletes it
    // The same double click as before; only the age of the last add has changed, and that alone
    // turns it from ignored into a delete.
    view.mouseDoubleClick (event (spot, leftButton, 2));
    EXPECT_EQ (bandsOn(), 0);
    EXPECT_EQ (lastTransaction(), "Delete band");

    view.mouseDoubleClick (event (at (3000.0f, 0.0f), leftButton, 2)); // empty plot: nothing
    EXPECT_EQ (bandsOn(), 0);
}

TEST_F (EditingFixture, AddingWithEveryBandInUseOnlyReports)
{
    // Every band is switched on first and given its kind afterwards, so no slot is free when the
    // click comes.
    for (int b = 0; b < numBands; ++b)
        setPlain (processor, bandParameterId (b, "on"), 1.0f);

    // Delay bands keep the EQ page's plot free to click.
    for (int b = 0; b < numBands; ++b)
        setPlain (processor, bandParameterId (b, "kind"), (float)kindDelay);

    const auto before = transactionCount();
    click (at (1000.0f, 0.0f));
    // Both calls return the new slot, or -1 when there is none, so callers have to check before
    // they use it as an index.
    EXPECT_EQ (view.addBand (at (500.0f, 0.0f), kindEq), -1);
    EXPECT_EQ (view.duplicateBand (3), -1);

    // One message for each of the three attempts: the click, the direct add and the duplicate.
    EXPECT_EQ (statuses, juce::StringArray ({"All 24 bands are in use", "All 24 bands are in use", "All 24 bands are in use"}));
    // A refused add must not leave an empty step in the history for the user to undo.
    EXPECT_EQ (transactionCount(), before);
    EXPECT_EQ (view.cardBand, -1);
}

//==============================================================================
struct DragCase
{
    int extraModifier;
    bool freqMoves, gainMoves;
    // The share of the mouse's way that the values follow; Shift makes a drag fine by cutting it
    // to 0.15.
    float scale;
};

std::ostream& operator<< (std::ostream& os, const DragCase& c)
{
    return os << "modifier " << c.extraModifier;
}

struct DragNode : public EditingFixture, public ::testing::WithParamInterface<DragCase>
{
};

TEST_P (DragNode, FrequencyAndGainFollowTheMouseInOneTransaction)
{
    const auto& c = GetParam();
    setBand (processor, 2, {kindEq, 0, 500.0f, 2.0f, 1.5f, 1});
    // Writes the setup into the tree before the count is taken, so it cannot slip into the drag's
    // transaction.
    processor.parameters.copyState();
    const auto before = transactionCount();

    const auto start = view.nodePosition (2);
    const auto mods = leftWith (c.extraModifier);
    // Pressed without the modifier, which only joins during the drag: an Alt press on a node
    // deletes the band instead of moving it.
    press (start);
    // The drag modes seen in these tests are 0 for none, 1 for a node, 2 for the sustain handle,
    // and 3 and 4 for the lower and upper focus line.
    ASSERT_EQ (view.dragMode, 1);
    EXPECT_EQ (view.cardBand, 2);

    // Several steps, with the parameter tree's timer between them, still make one transaction.
    for (const auto step : {10.0f, 40.0f, 80.0f})
    {
        dragTo (start.translated (step, -step * 0.5f), mods);
        processor.parameters.copyState();
    }

    release (start.translated (80.0f, -40.0f), mods);

    // The pixels are scaled before they become a frequency, since the axis is logarithmic. With
    // Shift, 80 pixels to the right count as 12, and the gain moves by 0.15 of what 40 pixels
    // upwards stand for.
    const auto expectedFreq = c.freqMoves ? view.xToFrequency (view.frequencyToX (500.0f) + 80.0f * c.scale) : 500.0f;
    const auto expectedGain = c.gainMoves ? 2.0f + dragDb (-40.0f) * c.scale : 2.0f;
    EXPECT_NEAR (value (2, "freq") / expectedFreq, 1.0f, 1e-3f);
    EXPECT_NEAR (value (2, "gain"), expectedGain, 0.011f);
    EXPECT_NEAR (value (2, "q"), 1.5f, 1e-4f);
    EXPECT_EQ (view.hoverCardBand, 2);
    EXPECT_EQ (view.dragMode, 0);
    EXPECT_EQ (view.dragBand, -1);

    EXPECT_EQ (lastTransaction(), "Move band");
    // Exactly one step more than before, although the tree was flushed after each of the three
    // moves.
    EXPECT_EQ (transactionCount(), before + 1);

    // One gesture on each of the three values, begun at the press and ended at the release.
    const juce::StringArray three{"b2freq", "b2gain", "b2q"};
    // All three gestures are expected in every case, also when Alt holds the frequency or Ctrl
    // holds the gain. The lists are compared whole, so a second begin or a missing end fails.
    EXPECT_EQ (gestures.begun, three);
    EXPECT_EQ (gestures.ended, three);

    // One undo goes back to the values from before the press, not to the last move.
    undo();
    EXPECT_NEAR (value (2, "freq"), 500.0f, 0.01f);
    EXPECT_NEAR (value (2, "gain"), 2.0f, 0.011f);
}

INSTANTIATE_TEST_SUITE_P (SpectrumEditing, DragNode,
                          ::testing::Values (DragCase{0, true, true, 1.0f},
                                             DragCase{juce::ModifierKeys::altModifier, false, true, 1.0f},
                                             DragCase{juce::ModifierKeys::ctrlModifier, true, false, 1.0f},
                                             DragCase{juce::ModifierKeys::shiftModifier, true, true, 0.15f}));

TEST_F (EditingFixture, AVerticalDragOnACutTypeChangesItsQ)
{
    setBand (processor, 0, {kindEq, 5, 2000.0f, 0.0f, 2.0f, 1}); // notch
    const auto start = view.nodePosition (0);
    // Negative, because y grows downwards: adding it to a position moves the mouse up by one
    // decibel.
    const auto oneDb = view.gainToY (1.0f) - view.gainToY (0.0f);

    press (start);
    dragTo (start.translated (0.0f, oneDb));
    release (start.translated (0.0f, oneDb));

    // The decibels of the drag become a factor on Q: one decibel up is 10^(1/20), or 1.122, so 2.0
    // becomes about 2.244. Gain stays at zero, as a notch has none to change.
    EXPECT_NEAR (value (0, "q"), 2.0f * std::pow (10.0f, 1.0f / 20.0f), 1e-3f);
    EXPECT_EQ (value (0, "gain"), 0.0f);
    EXPECT_NEAR (value (0, "freq"), 2000.0f, 0.01f);

    press (start);
    dragTo (start.translated (0.0f, -1000.0f)); // far below: Q stops at its floor
    release (start.translated (0.0f, -1000.0f));
    // An upward drag raises Q, so one that goes far past the plot holds it at 18.
    EXPECT_NEAR (value (0, "q"), 18.0f, 1e-3f);
}

TEST_F (EditingFixture, DraggingOneOfASelectionMovesEveryMemberFromItsOwnStart)
{
    // Two bells and a notch, so one drag has to change gain on the first two and Q on the third.
    const BandSetup bands[] = {{kindEq, 0, 200.0f, -3.0f, 1.0f, 1}, {kindEq, 0, 1000.0f, 4.0f, 1.0f, 1}, {kindEq, 5, 5000.0f, 0.0f, 3.0f, 1}};

    for (int b = 0; b < 3; ++b)
        setBand (processor, b, bands[b]);

    view.setSelection ({0, 1, 2});
    // Selecting several bands opens the card of the first.
    ASSERT_EQ (view.cardBand, 0);
    EXPECT_EQ (statuses.joinIntoString ("|"), "3 bands selected - drag one to move them all, Delete removes them");

    const auto start = view.nodePosition (1);
    press (start);
    EXPECT_EQ (view.cardBand, 1); // the pressed member's card opens, the group stays
    EXPECT_EQ (view.selection, juce::Array<int> ({0, 1, 2}));

    dragTo (start.translated (60.0f, -30.0f));
    release (start.translated (60.0f, -30.0f));

    // The plot's width spans a factor of 1000, so 60 pixels multiply each frequency by the same
    // ratio and the bands keep their musical spacing. Adding the same number of hertz to each
    // would not.
    const auto ratio = std::pow (1000.0f, 60.0f / view.plotArea.getWidth());
    const auto offset = dragDb (-30.0f);

    EXPECT_NEAR (value (0, "freq") / (200.0f * ratio), 1.0f, 1e-3f);
    EXPECT_NEAR (value (1, "freq") / (1000.0f * ratio), 1.0f, 1e-3f);
    EXPECT_NEAR (value (2, "freq") / (5000.0f * ratio), 1.0f, 1e-3f);
    EXPECT_NEAR (value (0, "gain"), -3.0f + offset, 0.011f);
    EXPECT_NEAR (value (1, "gain"), 4.0f + offset, 0.011f);
    // For the notch the common gain offset becomes a factor on its own starting Q of 3.
    EXPECT_NEAR (value (2, "q"), 3.0f * std::pow (10.0f, offset / 20.0f), 1e-3f);
    // Three gestures for each of the three bands, and each one must also be ended or the host
    // would go on treating the control as held.
    EXPECT_EQ (gestures.begun.size(), 9);
    EXPECT_EQ (gestures.ended.size(), 9);

    // The whole group returns with a single undo.
    undo();
    EXPECT_NEAR (value (2, "freq"), 5000.0f, 0.05f);
    EXPECT_NEAR (value (0, "gain"), -3.0f, 0.011f);
}

TEST_F (EditingFixture, PressingAnUnselectedNodeSelectsItAlone)
{
    setBand (processor, 0, {kindEq, 0, 200.0f, 0.0f, 1.0f, 1});
    setBand (processor, 1, {kindEq, 0, 1000.0f, 0.0f, 1.0f, 1});
    setBand (processor, 2, {kindEq, 0, 5000.0f, 0.0f, 1.0f, 1});
    view.setSelection ({0, 1});

    click (view.nodePosition (2));
    EXPECT_EQ (view.cardBand, 2);
    // The old pair is dropped; pressing a band outside the group does not add it to the group.
    EXPECT_EQ (view.selection, juce::Array<int> ({2}));

    // With no card open, pressing a member of the remembered group reopens the whole group.
    view.setSelection ({0, 1});
    // Only the panel is hidden here, and the view still holds the selection set above.
    view.nodePanel.setVisible (false);
    click (view.nodePosition (1));
    EXPECT_EQ (view.cardBand, 1);
    EXPECT_EQ (view.selection, juce::Array<int> ({0, 1}));
}

TEST_F (EditingFixture, AMarqueeSelectsTheNodesInsideIt)
{
    setBand (processor, 0, {kindEq, 0, 300.0f, 3.0f, 1.0f, 1});
    setBand (processor, 1, {kindEq, 0, 900.0f, -3.0f, 1.0f, 1});
    setBand (processor, 2, {kindEq, 0, 8000.0f, 0.0f, 1.0f, 1});
    // At 600 Hz and 0 dB this band lies inside the rectangle drawn below, so only its kind keeps
    // it out of the selection.
    setBand (processor, 3, {kindDelay, 0, 600.0f, 0.0f, 1.0f, 1}); // not on this page

    // From 200 Hz and 6 dB down to 2 kHz and -6 dB: bands 0 and 1 lie inside, and band 2 at 8 kHz
    // lies to the right.
    const auto from = at (200.0f, 6.0f);
    const auto to = at (2000.0f, -6.0f);
    press (from);
    dragTo (from.translated (2.0f, 2.0f)); // under the threshold: still a click
    EXPECT_TRUE (view.marquee.isEmpty());

    dragTo (to);
    EXPECT_FALSE (view.marquee.isEmpty());
    // The selection already follows the rectangle during the drag, before the button is released.
    EXPECT_EQ (view.selection, juce::Array<int> ({0, 1}));
    EXPECT_EQ (view.cardBand, -1); // the card waits for the release

    release (to);
    EXPECT_TRUE (view.marquee.isEmpty());
    EXPECT_EQ (view.cardBand, 0);
    EXPECT_EQ (view.selection, juce::Array<int> ({0, 1}));
    // The press began on empty plot, where a plain click adds a band, so the release must know
    // that it ends a marquee.
    EXPECT_EQ (bandsOn(), 4); // nothing was added

    // A marquee that catches nothing selects nothing.
    press (at (30.0f, -8.0f));
    dragTo (at (60.0f, -10.0f));
    release (at (60.0f, -10.0f));
    EXPECT_EQ (view.cardBand, -1);
    // The empty marquee also clears the pair selected before it.
    EXPECT_TRUE (view.selection.isEmpty());
}

TEST_F (EditingFixture, PressesBelowThePlotDoNothing)
{
    // Five pixels under the plot but still inside the view, so the view does get the press and has
    // to turn it down itself.
    press ({500.0f, view.plotArea.getBottom() + 5.0f});
    EXPECT_EQ (view.dragMode, 0);
    release ({500.0f, view.plotArea.getBottom() + 5.0f});
    EXPECT_EQ (bandsOn(), 0);
}

//==============================================================================
TEST_F (EditingFixture, AltClickAndTheMenuDeleteABand)
{
    setBand (processor, 4, {kindEq, 0, 800.0f, 3.0f, 1.0f, 1});
    setBand (processor, 5, {kindEq, 0, 3000.0f, 3.0f, 1.0f, 1});
    // Gives the band a pattern of its own, which has to go with it when it is deleted.
    processor.setStep (4, 0, 0.5f);
    processor.soloBand = 4;

    // There is no release here: the band is gone on the press and no drag may start from it.
    press (view.nodePosition (4), leftWith (juce::ModifierKeys::altModifier));
    EXPECT_FALSE (isOn (4));
    EXPECT_FALSE (processor.ownPattern[4].load());
    // A solo left on a deleted band would point at a slot that is off, so the delete ends it.
    EXPECT_EQ (processor.soloBand.load(), -1);
    EXPECT_EQ (lastTransaction(), "Delete band");
    EXPECT_EQ (view.dragMode, 0);

    view.selectBand (5);
    view.nodeMenuResult (5, 2);
    EXPECT_FALSE (isOn (5));
    EXPECT_EQ (view.cardBand, -1);

    undo();
    EXPECT_TRUE (isOn (5));
    EXPECT_NEAR (value (5, "freq"), 3000.0f, 0.05f); // a deleted band keeps its values
}

TEST_F (EditingFixture, DeletingASelectionIsOneUndoableStep)
{
    for (int b = 0; b < 3; ++b)
        setBand (processor, b, {kindEq, 0, 300.0f * (float)(b + 1), 2.0f, 1.0f, 1});

    // Solo sits on a middle member, so clearing it cannot depend on the first band of the group or
    // on the one whose card is open.
    processor.soloBand = 1;
    view.setSelection ({0, 1, 2});
    view.deleteSelectedBands();

    EXPECT_EQ (bandsOn(), 0);
    EXPECT_EQ (processor.soloBand.load(), -1);
    EXPECT_EQ (view.cardBand, -1);
    EXPECT_EQ (lastTransaction(), "Delete bands");

    undo();
    // All three come back together, which shows that the group went in one transaction.
    EXPECT_EQ (bandsOn(), 3);

    const auto before = transactionCount();
    view.deleteSelectedBands(); // nothing selected: nothing happens
    EXPECT_EQ (transactionCount(), before);
    EXPECT_EQ (bandsOn(), 3);
}

TEST_F (EditingFixture, DuplicatingCopiesEverythingOneThirdOctaveUp)
{
    setBand (processor, 3, {kindDelay, 2, 16000.0f, -12.0f, 2.5f, 1});
    setPlain (processor, "b3dtime", 7.0f);
    setPlain (processor, "b3dfb", 0.6f);
    setPlain (processor, "b3place", 2.0f);
    setPlain (processor, "b3byp", 1.0f);

    for (int step = 0; step < numSteps; ++step)
        processor.setStep (3, step, (float)step / 15.0f);

    setPlain (processor, "b0dyn", 9.0f); // a stale value in the slot the copy takes

    const auto slot = view.duplicateBand (3);
    // Band 3 is the only one on, so the copy takes slot 0, the lowest free one.
    ASSERT_EQ (slot, 0);
    EXPECT_EQ (lastTransaction(), "Duplicate band");
    EXPECT_EQ (view.cardBand, 0);

    // Walks the full list of suffixes, so a parameter added to that list later is covered without
    // a change here. Frequency is left out because the copy shifts it.
    for (const auto& suffix : bandParamSuffixes)
    {
        if (suffix != "freq")
        {
            // The switch and the stale dyn value are compared as well, so nothing from the slot's
            // former use may remain.
            EXPECT_EQ (value (0, suffix.toRawUTF8()), value (3, suffix.toRawUTF8())) << suffix;
        }
    }

    EXPECT_NEAR (value (0, "freq"), 20000.0f, 0.5f); // 16 kHz x 1.26 stops at the top
    ASSERT_TRUE (processor.ownPattern[0].load());

    for (int step = 0; step < numSteps; ++step)
        EXPECT_FLOAT_EQ (processor.getStep (0, step), processor.getStep (3, step));

    setBand (processor, 6, {kindEq, 0, 1000.0f, 3.0f, 1.0f, 1});
    const auto second = view.duplicateBand (6);
    // Slots 0 and 3 are taken by now, so the next copy lands in slot 1.
    ASSERT_EQ (second, 1);
    // A third of an octave is a factor of about 1.26, so 1000 Hz becomes 1260 Hz.
    EXPECT_NEAR (value (1, "freq"), 1260.0f, 0.1f);
    EXPECT_FALSE (processor.ownPattern[1].load()); // the source follows the shared pattern

    undo();
    EXPECT_FALSE (isOn (1));
    // A band of -1, the value that stands for no selection, is turned away.
    EXPECT_EQ (view.duplicateBand (-1), -1);
}

// Deleting and duplicating take own patterns with them; UNDO and REDO bring each band back
// with its own pattern exactly as it was, in the transaction the edit named.
TEST_F (EditingFixture, UndoBringsBandsBackWithTheirOwnPatterns)
{
    using Steps = std::array<float, numSteps>;

    const auto stepsOf = [this] (int band)
    {
        // Returned by value, so the copy stays as it was while the band is edited, and two of them
        // compare float by float.
        Steps steps{};
        for (int k = 0; k < numSteps; ++k)
            steps[(size_t)k] = processor.getStep (band, k);
        return steps;
    };

    const auto redo = [this]
    {
        // Flushes first, as undo() does. A parameter write left over from the undo would then
        // start a new edit, drop the steps waiting for redo and make the next line fail.
        processor.parameters.copyState();
        ASSERT_TRUE (processor.undoManager.redo());
    };

    // Values that three decimals cannot hold, so a copy through the text would show.
    setBand (processor, 4, {kindEq, 0, 800.0f, 3.0f, 1.0f, 1});
    setBand (processor, 5, {kindEq, 0, 3000.0f, 3.0f, 1.0f, 1});
    for (int k = 0; k < numSteps; ++k)
    {
        processor.setStep (4, k, (float)k / 15.0f);
        // Runs the other way and in other fractions than band 4's pattern, so patterns swapped
        // between the two would be noticed.
        processor.setStep (5, k, 1.0f - (float)k / 17.0f);
    }

    const auto pattern4 = stepsOf (4);
    const auto pattern5 = stepsOf (5);
    const auto text4 = processor.parameters.state["steps4"].toString();

    view.deleteBand (4);
    EXPECT_EQ (lastTransaction(), "Delete band");
    ASSERT_FALSE (processor.ownPattern[4].load());

    undo();
    EXPECT_TRUE (isOn (4));
    EXPECT_TRUE (processor.ownPattern[4].load());
    // An exact comparison on purpose: a pattern rebuilt from rounded text would miss by a fraction
    // of a thousandth and fail.
    EXPECT_EQ (stepsOf (4), pattern4);
    EXPECT_EQ (processor.parameters.state["steps4"].toString(), text4);

    redo();
    EXPECT_FALSE (isOn (4));
    EXPECT_FALSE (processor.ownPattern[4].load());
    // The property is removed and not just emptied, so the tree carries no pattern for a band that
    // has none.
    EXPECT_FALSE (processor.parameters.state.hasProperty ("steps4"));
    // Brings band 4 back, because the group delete below needs both bands switched on.
    undo();

    view.setSelection ({4, 5});
    view.deleteSelectedBands();
    EXPECT_EQ (lastTransaction(), "Delete bands");
    undo();
    EXPECT_EQ (stepsOf (4), pattern4);
    EXPECT_EQ (stepsOf (5), pattern5);
    // The steps alone would not prove it, as a band can report step values without owning them;
    // the flags must return too.
    EXPECT_TRUE (processor.ownPattern[4].load() && processor.ownPattern[5].load());

    const auto slot = view.duplicateBand (5);
    ASSERT_EQ (slot, 0);
    EXPECT_EQ (lastTransaction(), "Duplicate band");
    EXPECT_EQ (stepsOf (slot), pattern5);

    undo();
    EXPECT_FALSE (isOn (slot));
    EXPECT_FALSE (processor.ownPattern[slot].load());
    // Undoing the copy also takes away the pattern text that was stored for its slot.
    EXPECT_FALSE (processor.parameters.state.hasProperty ("steps0"));

    redo();
    EXPECT_TRUE (isOn (slot));
    EXPECT_TRUE (processor.ownPattern[slot].load());
    EXPECT_EQ (stepsOf (slot), pattern5);
    // The source must still have its own steps after its copy has been undone and redone.
    EXPECT_EQ (stepsOf (5), pattern5);
}

//==============================================================================
struct KindCase
{
    int fromKind, fromType;
    float gain, q;
    int toKind;
    float expectedGain, expectedQ;
    int expectedType;
};

std::ostream& operator<< (std::ostream& os, const KindCase& c)
{
    return os << "kind " << c.fromKind << " at " << c.gain << " dB to kind " << c.toKind;
}

struct ChangeKind : public EditingFixture, public ::testing::WithParamInterface<KindCase>
{
};

TEST_P (ChangeKind, ConvertsWithTheNewKindsDefaults)
{
    const auto& c = GetParam();
    setBand (processor, 0, {c.fromKind, c.fromType, 5000.0f, c.gain, c.q, 1});
    // Shows the page of the band's present kind first, so that the change of page checked below
    // can only come from the conversion.
    view.setMode (c.fromKind);
    view.selectBand (0);

    view.changeKind (0, c.toKind);

    EXPECT_EQ ((int)value (0, "kind"), c.toKind);
    EXPECT_NEAR (value (0, "gain"), c.expectedGain, 0.011f);
    EXPECT_NEAR (value (0, "q"), c.expectedQ, 1e-3f);
    EXPECT_EQ ((int)value (0, "type"), c.expectedType);
    EXPECT_NEAR (value (0, "freq"), 5000.0f, 0.05f);
    EXPECT_EQ (lastTransaction(), "Change band kind");
    // People count bands from one, so slot 0 is called band 1.
    EXPECT_EQ (statuses.joinIntoString ("|"), "Band 1 is now " + kindChoices()[c.toKind].toUpperCase());
    EXPECT_EQ (requestedTabs, juce::Array<int> ({c.toKind}));
    // The mode changes because the fixture answers the request for a tab, so this also shows that
    // the request was made.
    EXPECT_EQ (view.mode, c.toKind);
    EXPECT_EQ (view.cardBand, 0);

    undo();
    EXPECT_EQ ((int)value (0, "kind"), c.fromKind);
    EXPECT_NEAR (value (0, "gain"), c.gain, 0.011f);
}

INSTANTIATE_TEST_SUITE_P (SpectrumEditing, ChangeKind,
                          ::testing::Values (KindCase{kindEq, 0, 6.0f, 1.0f, kindDelay, -10.0f, 1.0f, 0},
                                             KindCase{kindEq, 0, -20.0f, 1.0f, kindSaturation, 20.0f, 1.0f, 0},
                                             KindCase{kindEq, 0, 3.0f, 8.0f, kindHarmonics, 4.0f, 1.2f, 0},
                                             KindCase{kindEq, 3, 0.0f, 0.7071f, kindWidth, 4.0f, 0.7071f, 0},
                                             KindCase{kindEq, 2, -0.5f, 1.0f, kindReverb, -9.0f, 1.0f, 2},
                                             KindCase{kindEq, 0, -30.0f, 1.0f, kindTransient, -12.0f, 1.0f, 0},
                                             KindCase{kindHarmonics, 0, 20.0f, 1.2f, kindEq, 12.0f, 1.2f, 0},
                                             KindCase{kindDelay, 0, -10.0f, 0.9f, kindEq, -10.0f, 0.9f, 0}));

TEST_F (EditingFixture, KindChangesOnTheMotionPageStayThereAndTheSameKindDoesNothing)
{
    setBand (processor, 2, {kindEq, 0, 800.0f, 6.0f, 1.0f, 1});
    view.setMode (8);
    const auto before = transactionCount();

    // Neither the kind the band already has nor an invalid band may write a value, open a
    // transaction or show a message.
    view.changeKind (2, kindEq);
    view.changeKind (-1, kindDelay);
    EXPECT_EQ (transactionCount(), before);
    EXPECT_TRUE (statuses.isEmpty());

    view.nodeMenuResult (2, 400 + kindReverb);
    EXPECT_EQ ((int)value (2, "kind"), kindReverb);
    // The motion page shows bands of any kind, so the band stays in view and no other page is
    // needed.
    EXPECT_TRUE (requestedTabs.isEmpty());
    EXPECT_EQ (view.mode, 8);
    EXPECT_EQ (view.motionPanel.band, 2);
}

//==============================================================================
TEST_F (EditingFixture, MenuChoicesWriteInAnUnnamedTransaction)
{
    setBand (processor, 1, {kindEq, 0, 1500.0f, 3.0f, 1.0f, 1});
    view.selectBand (1);
    processor.parameters.copyState();

    // Menu results carry the choice in their last digits: 100 plus the type, 200 plus the
    // placement, 300 plus the target and 400 plus the kind. So 203 is placement 3.
    view.nodeMenuResult (1, 203);
    EXPECT_EQ ((int)value (1, "place"), 3);
    // An empty name still belongs to a transaction of its own; otherwise the name of an earlier
    // step would show here.
    EXPECT_EQ (lastTransaction(), "");

    view.nodeMenuResult (1, 302);
    view.nodeMenuResult (1, 105);
    EXPECT_EQ ((int)value (1, "target"), 2);
    EXPECT_EQ ((int)value (1, "type"), 5);
    // The card is still open on the same band after its values were changed from the menu.
    EXPECT_EQ (view.nodePanel.band, 1);

    // Results 1, 2 and 3 are solo, delete and duplicate. Solo works as a switch, so the same
    // choice a second time turns it off.
    view.nodeMenuResult (1, 1);
    EXPECT_EQ (processor.soloBand.load(), 1);
    view.nodeMenuResult (1, 1);
    EXPECT_EQ (processor.soloBand.load(), -1);

    view.nodeMenuResult (1, 3);
    EXPECT_TRUE (isOn (0)); // the duplicate takes the first free slot
    EXPECT_EQ (view.cardBand, 0);

    const auto before = transactionCount();
    // A popup menu returns 0 when it is closed without a choice, which is why no entry uses that
    // number.
    view.nodeMenuResult (1, 0); // dismissed
    EXPECT_EQ (transactionCount(), before);
}

TEST_F (EditingFixture, TheAddMenuAddsTheChosenKindAndShowsItsPage)
{
    const auto spot = at (2000.0f, 2.0f);
    view.addMenuResult (spot, 0);
    EXPECT_EQ (bandsOn(), 0);

    // The kind is shifted up by one because EQ is kind 0 and 0 already means a dismissed menu.
    view.addMenuResult (spot, 1 + kindSaturation);
    EXPECT_EQ ((int)value (0, "kind"), kindSaturation);
    EXPECT_EQ (requestedTabs, juce::Array<int> ({kindSaturation}));
    EXPECT_EQ (view.cardBand, 0);
    EXPECT_TRUE (view.nodePanel.isVisible());

    view.setMode (8);
    // Sixty pixels lower, clear of the node added before.
    view.addMenuResult (spot.translated (0.0f, 60.0f), 1 + kindDelay);
    EXPECT_EQ ((int)value (1, "kind"), kindDelay);
    // Still the single request from the first add, since the motion page can show the new band
    // itself.
    EXPECT_EQ (requestedTabs.size(), 1);
    EXPECT_EQ (view.hoverCardBand, 1);
    EXPECT_EQ (value (1, "mot"), 1.0f);
}

struct MenuEntry
{
    juce::String text;
    bool ticked;
};

// Flattens a menu into a map from item ID to entry, so a test can look up a choice without knowing
// which submenu holds it. Headers are appended to the caller's list, which therefore has to be
// emptied before it is used again.
std::map<int, MenuEntry> menuEntries (const juce::PopupMenu& menu, juce::StringArray& headers)
{
    std::map<int, MenuEntry> entries;

    // The second argument makes the iterator go down into submenus as well. Items with ID 0, such
    // as separators and the parents of submenus, cannot be chosen and are left out.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSectionHeader)
            headers.add (item.text);
        else if (item.itemID != 0)
            entries[item.itemID] = {item.text, item.isTicked};
    }

    return entries;
}

TEST_F (EditingFixture, TheNodeMenuOffersWhatTheBandsKindHas)
{
    struct Case
    {
        int kind;
        bool types, placements, targets;
    };

    for (const auto& c : {Case{kindEq, true, true, true}, Case{kindHarmonics, false, true, true}, Case{kindTransient, false, true, false},
                          Case{kindWidth, false, false, false}, Case{kindReverb, false, false, false}})
    {
        setBand (processor, 6, {c.kind, 2, 1000.0f, 3.0f, 1.0f, 1});
        setPlain (processor, "b6place", 1.0f);
        setPlain (processor, "b6target", 2.0f);
        // Only the EQ case has the band on solo, so the tick beside the solo entry is seen both
        // set and clear.
        processor.soloBand = c.kind == kindEq ? 6 : -1;

        juce::StringArray headers;
        const auto entries = menuEntries (view.createNodeMenu (6), headers);

        // The list must hold this one header and no other, and slot 6 is shown as band 7.
        EXPECT_EQ (headers, juce::StringArray ("BAND 7  " + kindChoices()[c.kind].toUpperCase()));

        for (int k = 0; k < 7; ++k)
        {
            // Stops the test before at() would throw for an entry that is not there.
            ASSERT_EQ (entries.count (400 + k), 1u);
            EXPECT_EQ (entries.at (400 + k).text, kindChoices()[k]);
            EXPECT_EQ (entries.at (400 + k).ticked, k == c.kind);
        }

        EXPECT_EQ (entries.at (3).text, "Duplicate band");
        EXPECT_EQ (entries.at (1).text, "Solo band");
        EXPECT_EQ (entries.at (1).ticked, c.kind == kindEq);
        EXPECT_EQ (entries.at (2).text, "Delete band");

        // One ID out of each group stands for the whole group. The counts also show that a kind
        // without types, placements or targets does not offer them greyed out.
        EXPECT_EQ (entries.count (102), c.types ? 1u : 0u) << c.kind;
        EXPECT_EQ (entries.count (201), c.placements ? 1u : 0u) << c.kind;
        EXPECT_EQ (entries.count (302), c.targets ? 1u : 0u) << c.kind;

        if (c.types)
        {
            EXPECT_EQ (entries.at (107).text, "Tilt");
            EXPECT_TRUE (entries.at (102).ticked);
            EXPECT_FALSE (entries.at (100).ticked);
        }

        if (c.placements)
        {
            EXPECT_TRUE (entries.at (201).ticked && !entries.at (200).ticked);
        }

        if (c.targets)
        {
            EXPECT_TRUE (entries.at (302).ticked && entries.at (300).text == "All");
        }
    }

    juce::StringArray headers;
    auto entries = menuEntries (view.createAddMenu(), headers);
    EXPECT_EQ (headers, juce::StringArray ("Add a band here"));
    EXPECT_EQ (entries.size(), 7u);
    EXPECT_EQ (entries.at (7).text, "Reverb");

    view.setMode (8);
    // The helper only appends, so the header from the first add menu would otherwise still be in
    // the list.
    headers.clear();
    entries = menuEntries (view.createAddMenu(), headers);
    EXPECT_EQ (headers, juce::StringArray ("Add a moving band here"));
}

//==============================================================================
TEST_F (EditingFixture, HoverCardIconsSoloBypassAndDelete)
{
    setBand (processor, 3, {kindEq, 0, 1000.0f, 0.0f, 1.0f, 1});
    moveTo (view.nodePosition (3));
    ASSERT_EQ (view.hoverCardBand, 3);

    const auto card = view.hoverCardBounds (3);
    // Gives a point inside an icon from the distance between the icon's left edge and the card's
    // right edge. With 64, 44 and 24 for bypass, solo and delete, the clicks land 55, 35 and 15
    // pixels from the right edge.
    const auto icon = [&card] (float fromRight)
    { return juce::Point<float> (card.getRight() - fromRight + 9.0f, card.getY() + 13.0f); };

    click (icon (44.0f));
    EXPECT_EQ (processor.soloBand.load(), 3);
    EXPECT_EQ (view.cardBand, 3);
    click (icon (44.0f));
    // The second click on the same icon ends the solo, so it toggles instead of setting.
    EXPECT_EQ (processor.soloBand.load(), -1);

    click (icon (64.0f));
    EXPECT_EQ (value (3, "byp"), 1.0f);
    EXPECT_EQ (lastTransaction(), "Bypass");
    click (icon (64.0f));
    EXPECT_EQ (value (3, "byp"), 0.0f);

    click (card.getCentre()); // elsewhere on the card: opens the band, changes nothing
    EXPECT_EQ (view.cardBand, 3);
    EXPECT_EQ (bandsOn(), 1);

    click (icon (24.0f));
    EXPECT_FALSE (isOn (3));
    // The card must go with its band, or its icons would keep acting on a slot that is off.
    EXPECT_EQ (view.hoverCardBand, -1);
    EXPECT_EQ (lastTransaction(), "Delete band");
}

TEST_F (EditingFixture, TheHoverCardFollowsTheMouseAndStaysWhileItIsOnTheCard)
{
    setBand (processor, 0, {kindEq, 0, 1000.0f, 0.0f, 1.0f, 1});
    const auto node = view.nodePosition (0);

    moveTo (node.translated (5.0f, 5.0f));
    EXPECT_EQ (view.hoverNode, 0);
    EXPECT_EQ (view.hoverCardBand, 0);

    const auto card = view.hoverCardBounds (0);
    moveTo ({card.getX() - 6.0f, card.getY() + 10.0f}); // within the 8 px margin, off the node
    EXPECT_EQ (view.hoverNode, -1);
    EXPECT_EQ (view.hoverCardBand, 0);

    // Twelve pixels away is past the margin, so the card closes although the mouse came from it.
    moveTo ({card.getX() - 12.0f, card.getY() + 10.0f});
    EXPECT_EQ (view.hoverCardBand, -1);

    moveTo (node);
    // The press starts a drag, which is what keeps the card open when the mouse leaves the view on
    // the next line.
    press (node);
    view.mouseExit (event (node, leftButton));
    EXPECT_EQ (view.hoverNode, -1);
    EXPECT_EQ (view.hoverCardBand, 0); // a drag keeps its card
    release (node);

    // The same exit once the button is up does close the card.
    view.mouseExit (event (node, {}));
    EXPECT_EQ (view.hoverCardBand, -1);
}

TEST_F (EditingFixture, NodesAreHitWithinThirteenPixelsNearestFirst)
{
    setBand (processor, 4, {kindEq, 0, 1000.0f, 0.0f, 1.0f, 1});
    setBand (processor, 9, {kindEq, 0, 1000.0f, 0.0f, 1.0f, 1}); // on top of band 4
    setBand (processor, 2, {kindEq, 0, 1300.0f, 0.0f, 1.0f, 1});
    setBand (processor, 7, {kindDelay, 0, 700.0f, 0.0f, 1.0f, 1}); // not on this page

    const auto a = view.nodePosition (4);
    const auto b = view.nodePosition (2);

    EXPECT_EQ (view.hitTestNode (a), 4); // a tie keeps the lower index
    // The radius is exclusive: 12.9 pixels still hit and exactly 13 miss.
    EXPECT_EQ (view.hitTestNode (a.translated (0.0f, 12.9f)), 4);
    EXPECT_EQ (view.hitTestNode (a.translated (0.0f, 13.0f)), -1);
    EXPECT_EQ (view.hitTestNode (b.translated (-3.0f, 0.0f)), 2);
    EXPECT_EQ (view.hitTestNode (view.nodePosition (7)), -1);

    view.setMode (8);
    // The delay band that the EQ page ignored can be hit on the motion page, which takes every
    // kind.
    EXPECT_EQ (view.hitTestNode (view.nodePosition (7)), 7);
    // A position can be worked out for any band, but an EQ band has no sustain handle, so nothing
    // may be hit there.
    EXPECT_EQ (view.hitTestSustainHandle (view.sustainHandlePosition (4)), -1);
}

TEST_F (EditingFixture, TheSustainHandleDragsOnlyTheSustain)
{
    setBand (processor, 1, {kindTransient, 0, 1000.0f, 6.0f, 0.8f, 1});
    setPlain (processor, "b1sus", -2.0f);
    view.setMode (kindTransient);

    const auto handle = view.sustainHandlePosition (1);
    // The handle's reach is shorter than a node's: 8 pixels still hit and 9 miss.
    EXPECT_EQ (view.hitTestSustainHandle (handle.translated (8.0f, 0.0f)), 1);
    EXPECT_EQ (view.hitTestSustainHandle (handle.translated (9.0f, 0.0f)), -1);
    // With gain at 6 dB and sustain at -2 dB the two marks lie 8 dB apart, far enough for the
    // handle to be pressed without catching the node.
    EXPECT_EQ (view.hitTestNode (handle), -1);

    press (handle);
    ASSERT_EQ (view.dragMode, 2);
    EXPECT_EQ (view.cardBand, 1);
    // The 30 pixels sideways are there to be ignored; the frequency check below would show a
    // handle that moved the band.
    dragTo (handle.translated (30.0f, -40.0f));
    release (handle.translated (30.0f, -40.0f));

    // The handle uses the same gain scale as a node, so 40 pixels up add the same number of
    // decibels.
    EXPECT_NEAR (value (1, "sus"), -2.0f + dragDb (-40.0f), 0.011f);
    EXPECT_NEAR (value (1, "gain"), 6.0f, 0.011f);
    EXPECT_NEAR (value (1, "freq"), 1000.0f, 0.01f);
    EXPECT_EQ (lastTransaction(), "Sustain");
    EXPECT_EQ (gestures.begun, juce::StringArray ("b1sus"));
    EXPECT_EQ (gestures.ended, juce::StringArray ("b1sus"));

    press (view.sustainHandlePosition (1));
    dragTo (view.sustainHandlePosition (1).translated (0.0f, -2000.0f));
    // The release comes at another spot than the last drag, and it must not move the value away
    // from the 24 dB where the drag stopped.
    release (view.sustainHandlePosition (1));
    EXPECT_NEAR (value (1, "sus"), 24.0f, 1e-3f);
}

// The diamond lights up, as a node does, only while the mouse is over it.
TEST_F (EditingFixture, TheSustainHandleLightsUpOnlyUnderTheMouse)
{
    setBand (processor, 1, {kindTransient, 0, 1000.0f, 6.0f, 0.8f, 1});
    setPlain (processor, "b1sus", -4.0f);
    view.setMode (kindTransient);

    const auto handle = view.sustainHandlePosition (1);
    // A square of 18 units round the handle keeps the comparison to the handle and away from cards
    // and labels elsewhere.
    const auto around = juce::Rectangle<float> (handle.x - 9.0f, handle.y - 9.0f, 18.0f, 18.0f).getSmallestIntegerContainer();
    const auto picture = [this, around]
    { return view.createComponentSnapshot (around, true, 1.0f); };

    // Compares every pixel exactly. Both pictures are taken from the same area, so the size of the
    // first holds for the second as well.
    const auto sameImages = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    };

    // Starts with the mouse in a corner of the plot, to have a picture of the unlit handle to
    // compare with.
    moveTo ({view.plotArea.getX() + 10.0f, view.plotArea.getY() + 10.0f});
    const auto away = picture();
    EXPECT_EQ (view.hoverSustainBand, -1);

    moveTo (handle.translated (2.0f, 1.0f));
    EXPECT_EQ (view.hoverSustainBand, 1);
    const auto over = picture();
    EXPECT_FALSE (sameImages (away, over));

    view.mouseExit (event (handle, {}));
    // After the exit the picture must equal the first one to the pixel, so no trace of the
    // highlight may stay behind.
    EXPECT_TRUE (sameImages (away, picture()));
}

TEST_F (EditingFixture, FocusLinesDragOnTheResonancePage)
{
    setPlain (processor, "resoLo", 200.0f);
    setPlain (processor, "resoHi", 12000.0f);
    view.setMode (7);

    // Seven pixels beside the line still take hold of it.
    press ({view.frequencyToX (200.0f) + 7.0f, 100.0f});
    ASSERT_EQ (view.dragMode, 3);
    dragTo ({view.frequencyToX (350.0f), 120.0f});
    release ({view.frequencyToX (350.0f), 120.0f});

    // The line goes to the mouse itself: the 7 pixels between the press and the line are not kept
    // as an offset, or the result would be lower than 350 Hz.
    EXPECT_NEAR (processor.getParameterValue ("resoLo"), 350.0f, 0.5f);
    EXPECT_EQ (lastTransaction(), "Focus");
    EXPECT_EQ (gestures.begun, juce::StringArray ("resoLo"));
    EXPECT_EQ (gestures.ended, juce::StringArray ("resoLo"));

    press ({view.frequencyToX (12000.0f) - 8.0f, 100.0f});
    ASSERT_EQ (view.dragMode, 4);
    // Fifty pixels past the plot's right edge, where the frequency has to stop at 20 kHz.
    dragTo ({view.plotArea.getRight() + 50.0f, 100.0f});
    release ({view.plotArea.getRight() + 50.0f, 100.0f});
    EXPECT_NEAR (processor.getParameterValue ("resoHi"), 20000.0f, 0.5f);

    press ({view.frequencyToX (2000.0f), 100.0f}); // elsewhere: nothing, and no band is added
    EXPECT_EQ (view.dragMode, 0);
    release ({view.frequencyToX (2000.0f), 100.0f});
    EXPECT_EQ (bandsOn(), 0);
}

TEST_F (EditingFixture, TheWheelChangesQWithoutATransactionOfItsOwn)
{
    click (at (1000.0f, 3.0f));
    ASSERT_EQ (lastTransaction(), "Add band");
    const auto before = transactionCount();
    auto* q = processor.parameters.getParameter ("b0q");
    // The wheel is checked on the normalised 0 to 1 value, where each step is the same size
    // wherever Q stands.
    const auto start = q->getValue();

    wheel (view.nodePosition (0), 0.0f, 0.5f);
    // Half a unit of wheel adds 0.11, so a whole unit is 0.22 of the range.
    EXPECT_NEAR (q->getValue(), start + 0.11f, 1e-5f);

    wheel (view.nodePosition (0), -1.0f, 0.0f, juce::ModifierKeys::shiftModifier); // horizontal wheel, fine
    // With Shift a whole unit is only 0.035. The movement arrives in deltaX here, so the handler
    // has to accept either axis.
    EXPECT_NEAR (q->getValue(), start + 0.11f - 0.035f, 1e-5f);

    wheel (at (20000.0f, -10.0f), 0.0f, 10.0f); // off any node: the card band, clamped
    // Ten units would add 2.2, so the value stops at the top of its range.
    EXPECT_EQ (q->getValue(), 1.0f);
    EXPECT_EQ (view.hoverCardBand, 0);

    EXPECT_EQ (transactionCount(), before);
    // The wheel's changes join the transaction that is already open, so undoing the add also
    // undoes them.
    EXPECT_EQ (lastTransaction(), "Add band");
    EXPECT_EQ (gestures.begun.size(), gestures.ended.size());

    view.setMode (7);
    // On the resonance page there are no bands to edit. A turn downwards from the top would show
    // at once if it got through.
    wheel (view.nodePosition (0), 0.0f, -1.0f);
    EXPECT_EQ (q->getValue(), 1.0f);
}

//==============================================================================
TEST_F (EditingFixture, KindDefaultsForExistingBandsKeepTheirWidthUnlessFarNarrower)
{
    struct Case
    {
        int kind;
        float gain, q;
        bool fresh;
        float expectedGain, expectedQ;
    };

    // A fresh band takes the Q of its kind, while an existing one keeps its own, like the 2.0 for
    // harmonics, unless that is far narrower: 7.0 falls back to 0.9. Harmonics turn an existing -8
    // dB into 8 but start a fresh band at 4. Limits show as 30 to 24 for saturation, 12 to 9 for
    // width and -30 to -24 for delay.
    const Case cases[] = {
        {kindHarmonics, -8.0f, 2.0f, true, 4.0f, 1.2f},
        {kindHarmonics, -8.0f, 2.0f, false, 8.0f, 2.0f},
        {kindSaturation, 30.0f, 7.0f, false, 24.0f, 0.9f},
        {kindWidth, -30.0f, 1.0f, true, -30.0f, 0.7f},
        {kindWidth, 12.0f, 1.0f, false, 9.0f, 1.0f},
        {kindDelay, -30.0f, 1.0f, true, -24.0f, 0.9f},
        {kindDelay, -15.0f, 1.0f, true, -15.0f, 0.9f},
        {kindReverb, -3.0f, 1.0f, true, -3.0f, 0.8f},
        {kindEq, 20.0f, 1.0f, true, 20.0f, 1.0f},
        {kindEq, 11.0f, 1.0f, false, 0.0f, 1.0f}, // the band's own gain stays
    };

    for (const auto& c : cases)
    {
        // The stored gain is reset for each case, so the last one can tell a gain left alone (0)
        // from the one passed in (11).
        setPlain (processor, "b0gain", 0.0f);
        setPlain (processor, "b0q", c.q);
        ui::applyKindDefaults (processor, 0, c.kind, 1000.0f, c.gain, c.fresh);
        EXPECT_NEAR (value (0, "gain"), c.expectedGain, 0.011f) << c.kind << " " << c.gain << " " << c.fresh;
        EXPECT_NEAR (value (0, "q"), c.expectedQ, 1e-3f) << c.kind << " " << c.gain << " " << c.fresh;
    }
}

//==============================================================================
TEST_F (EditingFixture, HoverCardLinesReadEachKindsValues)
{
    struct Case
    {
        BandSetup band;
        std::vector<std::pair<const char*, float>> more;
        juce::StringArray lines; // an empty line is not checked
    };

    // The values can be worked out by hand: 1000 Hz is 21 cents above B5 at 987.8 Hz, 12 dB of
    // harmonics is half of the 24 dB range, -6 dB of drive is a cut of a quarter, and 6 dB of
    // width is a factor of 2, or 200 %.
    const Case cases[] = {
        {{kindEq, 0, 1000.0f, 6.0f, 1.0f, 1}, {}, {"1.00 kHz", "B5 +21", "gain  +6.0 dB", "Q 1.00"}},
        {{kindEq, 5, 1000.0f, 6.0f, 4.0f, 1}, {}, {"1.00 kHz", "", "Notch", "Q 4.00"}},
        {{kindHarmonics, 0, 440.0f, 12.0f, 1.2f, 1}, {}, {"440 Hz", "A4 +0", "amount  50 %", "width 1.20"}},
        {{kindSaturation, 0, 60.0f, -6.0f, 0.9f, 1}, {}, {"60.0 Hz", "", "drive  cut 25 %", "width 0.90"}},
        {{kindTransient, 0, 100.0f, 3.0f, 0.8f, 1}, {{"sus", 3.0f}, {"tdec", 120.0f}}, {"100 Hz", "", "attack  +3.0 dB", "width 0.80   sustain +3.0 dB   decay 120 ms"}},
        {{kindTransient, 0, 100.0f, -3.0f, 0.8f, 1}, {{"sus", -1.5f}, {"tdec", 40.0f}}, {"", "", "attack  -3.0 dB", "width 0.80   sustain -1.5 dB   decay 40 ms"}},
        {{kindWidth, 0, 2000.0f, 6.0f, 0.7f, 1}, {{"haas", 5.0f}}, {"2.00 kHz", "", "width  200 %", "width 0.70   haas 5.0 ms"}},
        {{kindWidth, 0, 2000.0f, -30.0f, 0.7f, 1}, {{"haas", 0.0f}}, {"", "", "width  mono", "width 0.70"}},
        {{kindDelay, 0, 700.0f, -10.0f, 0.9f, 1}, {{"dtime", 5.0f}, {"dfb", 0.35f}, {"dpp", 1.0f}}, {"700 Hz", "", "echo  -10.0 dB", "1/8   fb 35 %   ping-pong"}},
        {{kindReverb, 0, 12500.0f, -9.0f, 0.8f, 1}, {{"rsize", 0.6f}, {"rdamp", 0.4f}, {"rpre", 20.0f}}, {"12.5 kHz", "", "reverb  -9.0 dB", "size 60 %   damp 40 %   pre 20 ms"}},
    };

    for (const auto& c : cases)
    {
        setBand (processor, 0, c.band);

        // All cases reuse band 0, so a value set by one is still there for the next. That is why
        // the second width case sets haas back to zero itself.
        for (const auto& [suffix, plain] : c.more)
            setPlain (processor, bandParameterId (0, suffix), plain);

        const auto lines = view.hoverCardLines (0);
        // Four lines for every kind, because callers read them by index.
        ASSERT_EQ (lines.size(), 4);

        for (int i = 0; i < 4; ++i)
        {
            if (c.lines[i].isNotEmpty())
            {
                EXPECT_EQ (lines[i], c.lines[i]) << "kind " << c.band.kind << " line " << i;
            }
        }
    }

    // A band following a note reads at the engine's tracked frequency.
    setBand (processor, 0, {kindEq, 0, 1000.0f, 0.0f, 1.0f, 1});
    setPlain (processor, "b0track", 1.0f);
    processor.engine.pitchHz = 220.0f;
    // No audio runs in this test, so the engine's tracked values are put in by hand. The card must
    // read 220 Hz from here and not the 1000 Hz of the parameter.
    processor.engine.bandFreqHz[0] = 220.0f;
    EXPECT_EQ (view.hoverCardLines (0)[0], "220 Hz");
    EXPECT_EQ (view.hoverCardLines (0)[1], "A3 +0");
    processor.engine.pitchHz = 0.0f;
}

TEST_F (EditingFixture, NodeTagsNameTargetPlacementSidechainAndMotion)
{
    setBand (processor, 0, {kindEq, 0, 1000.0f, 3.0f, 1.0f, 1});
    setPlain (processor, "b0place", 1.0f);
    setPlain (processor, "b0target", 1.0f);
    setPlain (processor, "b0sc", 1.0f);
    setPlain (processor, "b0dyn", -6.0f);
    setPlain (processor, "b0mot", 0.5f);
    EXPECT_EQ (view.nodeTags (0), "ATK M SC MOT");

    // On the motion page the tag for motion is dropped, although the band still moves.
    view.setMode (8);
    EXPECT_EQ (view.nodeTags (0), "ATK M SC");

    setPlain (processor, "b0dyn", 0.0f);
    setPlain (processor, "b0place", 4.0f);
    setPlain (processor, "b0target", 2.0f);
    // The sidechain tag goes when dyn is zero, even though the sidechain switch itself is still
    // on.
    EXPECT_EQ (view.nodeTags (0), "SUS R");

    setPlain (processor, "b0kind", (float)kindDelay);
    // Placement and target keep their stored values after the change of kind, but a delay band
    // shows no tags for them.
    EXPECT_EQ (view.nodeTags (0), "");
}

TEST_F (EditingFixture, TheHoverCardFlipsBelowHighNodesAndStaysInsideThePlot)
{
    setBand (processor, 0, {kindEq, 0, 1000.0f, 0.0f, 1.0f, 1});
    const auto low = view.hoverCardBounds (0);
    // The usual place is above the node, with the card's top 94 pixels higher.
    EXPECT_EQ (low.getY(), view.nodePosition (0).y - 94.0f);
    EXPECT_EQ (low.getWidth(), 156.0f);

    setBand (processor, 0, {kindEq, 0, 19000.0f, 11.0f, 1.0f, 1});
    const auto node = view.nodePosition (0);
    const auto high = view.hoverCardBounds (0);
    // At 11 dB there is no room above, so the card opens 20 pixels below the node. At 19 kHz it is
    // also pushed left until 4 pixels remain to the plot's edge.
    EXPECT_EQ (high.getY(), node.y + 20.0f);
    EXPECT_EQ (high.getRight(), view.plotArea.getRight() - 4.0f);
}

// The band and motion cards are taller than what they draw: a press on the see-through strip
// beside the band card's raised tab, or above the motion card, belongs to the node under it.
TEST_F (EditingFixture, PressesWhereAnOpenCardDrawsNothingReachTheNodesBehindIt)
{
    struct Case
    {
        int page;
        juce::Component* card;
    };

    const Case cases[] = {{0, &view.nodePanel}, {8, &view.motionPanel}};
    // JUCE components start out invisible, and getComponentAt finds nothing in an invisible one.
    view.setVisible (true);

    for (const auto& c : cases)
    {
        view.setMode (c.page);
        setBand (processor, 0, {kindEq, 0, 1000.0f, 0.0f, 1.0f, 1});
        setBand (processor, 1, {kindEq, 0, 150.0f, -6.0f, 1.0f, 1});
        view.selectBand (0);
        ASSERT_TRUE (c.card->isVisible());

        // The node sits in the card's bounds, above the outline it draws from y 16.
        const auto node = view.nodePosition (1);
        const auto inCard = c.card->getLocalPoint (&view, node);
        // These two assertions guard the setup: if the layout moved the node out of the card's
        // empty strip, the checks after them would prove nothing.
        ASSERT_TRUE (c.card->getBounds().toFloat().contains (node)) << c.page;
        ASSERT_LT (inCard.y, 16.0f) << c.page;

        // Getting the view itself back means that the card declined the point in its own hit test.
        EXPECT_EQ (view.getComponentAt (node), &view) << c.page;
        writeSnapshot (view, "spectrum-node-beside-card-" + juce::String (c.page));
        click (node);
        EXPECT_EQ (view.cardBand, 1) << c.page;

        // The card's drawn body, and the band card's raised tab, still take the mouse.
        const auto body = c.card->getBounds().getRelativePoint (0.1f, 0.9f).toFloat();
        auto* underBody = view.getComponentAt (body);
        // A control inside the card may answer in place of the card, so either one counts.
        EXPECT_TRUE (underBody == c.card || c.card->isParentOf (underBody)) << c.page;

        if (c.page == 0)
        {
            const auto tabTop = c.card->getPosition().toFloat() + juce::Point<float> (358.0f, 2.0f);
            EXPECT_EQ (view.getComponentAt (tabTop), c.card);
        }

        // Closes the card, so the next page starts without a selection.
        view.selectBand (-1);
    }
}

// Records the glyphs drawn in the hover card's last-line font inside one area.
struct DetailGlyphs final : public juce::LowLevelGraphicsSoftwareRenderer
{
    DetailGlyphs (const juce::Image& image, juce::Rectangle<float> area)
        : juce::LowLevelGraphicsSoftwareRenderer (image)
        , watched (area)
    {
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        // The translation of the glyph's transform is the start of its baseline, which is enough
        // to tell which line of text it belongs to.
        const juce::Point<float> origin (transform.getTranslationX(), transform.getTranslationY());

        if (getFont() == juce::Font (ui::SpectrumView::hoverCardDetailFontHeight) && watched.contains (origin))
            glyphs.add (glyphNumber);

        // Passes the glyph on, so the picture is still painted as usual.
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    juce::Rectangle<float> watched;
    juce::Array<int> glyphs;
};

TEST_F (EditingFixture, EveryValueOnTheHoverCardsLastLineIsDrawnWhole)
{
    struct Case
    {
        BandSetup band;
        std::vector<std::pair<const char*, float>> more;
    };

    // Long values of each kind, at the left edge, in the middle and at the right edge.
    const Case cases[] = {
        {{kindTransient, 0, 100.0f, 3.0f, 0.8f, 1}, {{"sus", 3.0f}, {"tdec", 120.0f}}},
        {{kindTransient, 0, 1000.0f, -3.0f, 12.5f, 1}, {{"sus", -18.5f}, {"tdec", 1000.0f}}},
        {{kindReverb, 0, 12500.0f, -9.0f, 0.8f, 1}, {{"rsize", 0.6f}, {"rdamp", 0.4f}, {"rpre", 20.0f}}},
        {{kindReverb, 0, 19000.0f, -9.0f, 0.8f, 1}, {{"rsize", 1.0f}, {"rdamp", 1.0f}, {"rpre", 200.0f}}},
        {{kindDelay, 0, 25.0f, -10.0f, 0.9f, 1}, {{"dtime", 9.0f}, {"dfb", 0.95f}, {"dpp", 1.0f}}},
        {{kindWidth, 0, 2000.0f, 6.0f, 12.0f, 1}, {{"haas", 25.0f}}},
        {{kindEq, 0, 1000.0f, 6.0f, 1.0f, 1}, {}},
    };

    for (const auto& c : cases)
    {
        setBand (processor, 0, c.band);

        for (const auto& [suffix, plain] : c.more)
            setPlain (processor, bandParameterId (0, suffix), plain);

        view.setMode (c.band.kind);
        // Opens the card directly instead of moving the mouse, since only its drawing is of
        // interest here.
        view.hoverCardBand = 0;
        const auto line = view.hoverCardLines (0)[3];
        const auto card = view.hoverCardBounds (0);

        // The last line's baselines lie in the card's lower third.
        juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        DetailGlyphs recorder (image, card.withTrimmedTop (card.getHeight() * 0.6f));
        juce::Graphics g (recorder);
        view.paint (g);

        juce::Array<int> expected;
        juce::Array<float> offsets;
        // The text is laid out in the card's font to learn which glyphs have to appear. Spaces are
        // taken out because they are not drawn and so are not recorded.
        juce::Font (ui::SpectrumView::hoverCardDetailFontHeight).getGlyphPositions (line.removeCharacters (" "), expected, offsets);
        // Drawn whole and in one run (grid labels under the card may come before it).
        auto whole = false;

        // Slides the expected run along the recorded glyphs until it fits. Text that was shortened
        // with an ellipsis, or that lost its last characters, fits nowhere.
        for (int start = 0; start + expected.size() <= recorder.glyphs.size() && !whole; ++start)
        {
            whole = true;

            for (int i = 0; i < expected.size() && whole; ++i)
                whole = recorder.glyphs[start + i] == expected[i];
        }

        EXPECT_TRUE (whole) << line;

        EXPECT_TRUE (view.plotArea.contains (card)) << line;
        // Long lines may widen the card, but it does not get narrower than its usual 156 pixels.
        EXPECT_GE (card.getWidth(), 156.0f);
    }

    view.hoverCardBand = -1;
}

// A drive band at the top of the plot: its harmonic markers keep their heights and stay
// inside the view instead of being cut off at its top edge.
TEST_F (EditingFixture, HarmonicMarkersOfANodeAtTheTopStayInsideThePlot)
{
    setPlain (processor, "layerOn", 1.0f);

    for (const auto kind : {kindHarmonics, kindSaturation})
    {
        // At the top of the 12 dB range, where its own curve still fits but its markers,
        // up to 39 units tall, would not.
        setBand (processor, 0, {kind, 0, 200.0f, 12.0f, 1.0f, 1});
        setPlain (processor, "b0hmode", 4.0f);
        // The levels that the audio engine would report are put in by hand, so the markers have
        // something to show.
        processor.engine.bandHarmonicsLevel[0] = 1.0f;
        processor.engine.bandFreqHz[0] = 200.0f;
        view.setMode (kind);
        // Guards the setup: only a node this close to the top can push its markers over the edge.
        ASSERT_LT (view.nodePosition (0).y, view.plotArea.getY() + 30.0f);

        // Painted into a picture with room above the view: nothing may land there.
        constexpr int margin = 80;
        juce::Image image (juce::Image::RGB, view.getWidth(), view.getHeight() + margin, true);
        {
            juce::Graphics g (image);
            g.setOrigin ({0, margin});
            // Calling paint directly leaves out the clipping to the component's bounds that JUCE
            // applies on screen, so anything drawn too high lands in the margin and can be found.
            view.paint (g);
        }

        // (The node's own outline may touch the edge: only the columns right of it are asked.)
        const auto above = image.getPixelAt (image.getWidth() - 2, 2);
        const auto nodeRight = juce::roundToInt (view.nodePosition (0).x) + 16;

        for (int y = 0; y < margin; ++y)
            for (int x = nodeRight; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // The three channel differences are added up, and a sum of 3 allows for rounding
                // in the blend but not for a drawn line or dot.
                ASSERT_LE (std::abs (c.getRed() - above.getRed()) + std::abs (c.getGreen() - above.getGreen()) + std::abs (c.getBlue() - above.getBlue()), 3)
                    << "kind " << kind << " at " << x << ", " << y - margin;
            }

        // Each marker's dot is drawn inside: the brightest pixel of its column lies in the plot.
        const auto colour = ui::kindColour (kind).brighter (0.4f);
        // 400 Hz is the second harmonic of the band at 200 Hz, so a marker stands in this column.
        const auto x = juce::roundToInt (view.frequencyToX (400.0f));
        auto found = false;

        // Looks for the marker's exact colour from the view's top edge down to the middle of the
        // plot. The margin is added because the view was painted lower in the image.
        for (int y = margin; y < margin + (int)view.plotArea.getCentreY() && !found; ++y)
            found = image.getPixelAt (x, y).getPixelARGB().getNativeARGB() == colour.getPixelARGB().getNativeARGB();

        EXPECT_TRUE (found) << "kind " << kind;
        writeSnapshot (view, "spectrum-markers-at-top-" + juce::String (kind));
    }
}

// Records where the empty-page hints' glyphs are drawn, in the view's units.
struct HintGlyphs final : public juce::LowLevelGraphicsSoftwareRenderer
{
    HintGlyphs (const juce::Image& image, juce::Font titleFont)
        : juce::LowLevelGraphicsSoftwareRenderer (image)
        , title (titleFont)
    {
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        // The title's font and the 12.5 one pick out the hints, so other labels drawn at other
        // sizes are not recorded.
        if (getFont() == title || getFont() == juce::Font (12.5f))
            origins.add ({transform.getTranslationX(), transform.getTranslationY()});

        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    juce::Font title;
    juce::Array<juce::Point<float>> origins;
};

// The hints of an empty page stand clear of the 0 dB line, and a loud input spectrum does not
// show through them, at 1x and at 2x.
TEST_F (EditingFixture, EmptyPageHintsStandOffTheZeroLineAndOverTheSpectrum)
{
    // A second view on the same processor that is never ticked, so it paints the same page without
    // a spectrum.
    ui::SpectrumView quiet{processor, look};
    quiet.setBounds (view.getBounds());

    for (int i = 0; i < 8; ++i)
    {
        // A different seed for each block keeps the noise from repeating, and the tick after it
        // lets the view take the block in.
        pushNoise (processor.preFifo, 0.9f, 4096, i + 1);
        view.tick (0.05);
    }

    // Without a valid curve both views would paint alike and the comparison would pass for the
    // wrong reason.
    ASSERT_TRUE (view.inputCurve.valid);

    for (const auto page : {0, 2, 4, 6, 8})
    {
        for (const auto scale : {1, 2})
        {
            view.setMode (page);
            quiet.setMode (page);

            // Paints through the recording renderer, so one pass gives both the image and the
            // glyph positions. The quiet view needs only its image and passes a null pointer.
            const auto render = [scale, this] (ui::SpectrumView& v, juce::Array<juce::Point<float>>* origins)
            {
                juce::Image image (juce::Image::RGB, v.getWidth() * scale, v.getHeight() * scale, true);
                HintGlyphs context (image, look.font (11.0f));
                juce::Graphics g (context);
                g.addTransform (juce::AffineTransform::scale ((float)scale));
                v.paint (g);

                if (origins != nullptr)
                    *origins = context.origins;

                return image;
            };

            juce::Array<juce::Point<float>> origins;
            const auto loud = render (view, &origins);
            const auto still = render (quiet, nullptr);
            ASSERT_FALSE (origins.isEmpty()) << page;

            // Baselines, with room for the descenders, stay above the 0 dB line.
            const auto s = (float)scale;
            // The recorder sees glyph positions in the view's units.
            const auto zeroLine = view.gainToY (0.0f) * s;
            // The box round the text starts at the first glyph and grows with the loop below,
            // which is why at least one glyph was asserted above.
            auto left = origins[0].x * s, right = left, top = origins[0].y * s, bottom = top;

            for (auto o : origins)
            {
                o *= s;
                // Four units under the baseline for descenders and four above the line as a gap,
                // so a baseline must lie more than eight units above 0 dB.
                EXPECT_LT (o.y + 4.0f * s, zeroLine - 4.0f * s) << "page " << page << " at " << scale << "x";
                left = std::min (left, o.x);
                right = std::max (right, o.x);
                top = std::min (top, o.y);
                bottom = std::max (bottom, o.y);
            }

            // Over the text, the loud spectrum changes the picture only faintly.
            const auto area = juce::Rectangle<float>::leftTopRightBottom (left, top - 11.0f * s, right, bottom + 3.0f * s).toNearestInt();
            double difference = 0.0;

            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto a = loud.getPixelAt (x, y);
                    const auto b = still.getPixelAt (x, y);
                    difference += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
                }

            // The mean per pixel and channel, hence the 3. A loud trace behind the text may change
            // it by less than 4 of 255 levels.
            const auto mean = difference / (3.0 * area.getWidth() * area.getHeight());
            EXPECT_LT (mean, 4.0) << "page " << page << " at " << scale << "x";
        }
    }

    view.setMode (0);
    EXPECT_TRUE (writeSnapshot (view, "spectrum-empty-eq-loud").existsAsFile());
}

//==============================================================================
// Pictures of the node layer in its states, for people to look at.
TEST_F (EditingFixture, WritesNodeLayerPictures)
{
    setPlain (processor, "layerOn", 1.0f);

    setBand (processor, 0, {kindEq, 0, 120.0f, 5.0f, 1.0f, 1});
    setPlain (processor, "b0dyn", -6.0f);
    setPlain (processor, "b0sc", 1.0f);
    setPlain (processor, "b0place", 1.0f);
    setPlain (processor, "b0target", 1.0f);
    // Differs from the 5 dB that is set, so the picture shows a dynamic band away from its resting
    // gain.
    processor.engine.bandGainDb[0] = 2.0f;
    setBand (processor, 1, {kindEq, 5, 900.0f, 0.0f, 3.0f, 1});
    setPlain (processor, "b1byp", 1.0f);
    setBand (processor, 2, {kindEq, 0, 2500.0f, -4.0f, 1.5f, 1});
    setPlain (processor, "b2track", 1.0f);
    setPlain (processor, "b2mot", 0.6f);
    setBand (processor, 3, {kindEq, 2, 9000.0f, 3.0f, 0.7f, 1});
    setBand (processor, 4, {kindHarmonics, 0, 300.0f, 14.0f, 1.2f, 1});
    setPlain (processor, "b4hmode", 4.0f);
    processor.engine.bandHarmonicsLevel[4] = 0.1f;
    setBand (processor, 5, {kindSaturation, 0, 1400.0f, 18.0f, 0.9f, 1});
    processor.engine.bandHarmonicsLevel[5] = 0.05f;
    setBand (processor, 6, {kindTransient, 0, 180.0f, 6.0f, 0.8f, 1});
    setPlain (processor, "b6sus", -5.0f);
    setBand (processor, 7, {kindTransient, 0, 3000.0f, -4.0f, 0.8f, 1});
    setPlain (processor, "b7sus", 4.0f);

    for (int b = 0; b < numBands; ++b)
    {
        processor.engine.bandMotion[b] = 0.6f;
        // With no audio running the engine's values are filled in from the parameters, or the
        // nodes would be drawn from empty ones.
        processor.engine.bandFreqHz[b] = processor.getParameterValue (bandParameterId (b, "freq"));

        // Band 0 is left out to keep the 2 dB given to it above.
        if (b != 0)
            processor.engine.bandGainDb[b] = processor.getParameterValue (bandParameterId (b, "gain"));
    }

    struct Shot
    {
        const char* name;
        int page, card, hover;
        juce::Array<int> selection;
    };

    // The order counts: the last shot switches every band off, so shots that need bands must come
    // before it. The delay page is empty without that, as no delay band was set up.
    const Shot shots[] = {
        {"spectrum-nodes-eq", 0, 2, 2, {2, 3}},
        {"spectrum-nodes-eq-bypassed-card", 0, 1, 1, {1}},
        {"spectrum-nodes-harmonics", 1, -1, 4, {}},
        {"spectrum-nodes-saturation", 3, 5, 5, {5}},
        {"spectrum-nodes-transient", 2, 6, 7, {6}},
        {"spectrum-nodes-motion", 8, 2, 2, {2}},
        {"spectrum-empty-delay", 5, -1, -1, {}},
        {"spectrum-empty-motion", 8, -1, -1, {}},
    };

    for (const auto& shot : shots)
    {
        if (juce::String (shot.name) == "spectrum-empty-motion")
            for (int b = 0; b < numBands; ++b)
                setPlain (processor, bandParameterId (b, "on"), 0.0f);

        // The widest range shows the drive bands' harmonic markers whole.
        processor.parameters.state.setProperty ("anaRange", shot.page == 1 || shot.page == 3 ? 3 : 1, nullptr);
        view.setMode (shot.page);
        view.setSelection (shot.selection);
        // Set after the page and the selection, so that what those calls do to the hover state
        // cannot replace what the shot asks for.
        view.hoverCardBand = shot.hover;
        view.hoverNode = shot.hover;

        if (juce::String (shot.name) == "spectrum-nodes-saturation")
            view.marquee = {view.frequencyToX (600.0f), view.gainToY (10.0f), 300.0f, 120.0f};
        else
            view.marquee = {};

        processor.soloBand = shot.hover == 2 ? 2 : -1;
        const auto file = writeSnapshot (view, shot.name);
        // Only the file's existence is checked; whether the picture looks right is left to the
        // person who opens it.
        EXPECT_TRUE (file.existsAsFile()) << shot.name;
    }

    view.setBounds (0, 0, 0, 0); // nothing but the border before a size is known
    // Far smaller than the plot's usual margins and cards, to show that layout and painting get
    // through such a size.
    view.setBounds (0, 0, 40, 20);
    EXPECT_TRUE (writeSnapshot (view, "spectrum-tiny").existsAsFile());
}
} // namespace
