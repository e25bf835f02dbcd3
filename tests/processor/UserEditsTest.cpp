#include "presets/FactoryPresets.h"
#include "processor/ParameterIds.h"
#include "processor/SylvaretProcessor.h"
#include "tests/helpers/TestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace testing_helpers;

namespace
{
// What the user can see of the history: the steps to undo and to redo, by name.
struct History
{
    juce::StringArray undo, redo;

    bool operator== (const History& other) const { return undo == other.undo && redo == other.redo; }
};

History historyOf (SylvaretProcessor& p)
{
    return {p.undoManager.getUndoDescriptions(), p.undoManager.getRedoDescriptions()};
}

std::ostream& operator<< (std::ostream& os, const History& h)
{
    return os << "undo [" << h.undo.joinIntoString (", ") << "] redo [" << h.redo.joinIntoString (", ") << "]";
}

// Lets the parameter tree's timer copy what changed into the tree, as it does while a host plays.
void letTheTreeTakeUpChanges (SylvaretProcessor& p)
{
    pumpMessages (120);
    p.parameters.copyState();
}

struct UserEditsFixture : public ::testing::Test
{
    SylvaretProcessor p;
    const juce::String gain = bandParameterId (2, "gain");

    // Two edits of the user's in the editor, the second undone: something to undo and to redo.
    void userHistory()
    {
        const auto start = p.getParameterValue (gain);
        editAsUser (p, "out", 2.0f);
        editAsUser (p, gain, 4.0f);
        ASSERT_TRUE (p.undoManager.undo());
        ASSERT_NEAR (p.getParameterValue (gain), start, 1e-4f);
    }
};

// Automation of "Band 3 Gain", as a host plays it: many values over a while, from its audio
// thread, or written through the controller on its GUI thread (the message thread, no gesture).
struct HostSource
{
    const char* name;
    std::function<void (SylvaretProcessor&, const juce::String&, float)> write;
};

const HostSource hostSources[] = {
    {"audio thread", [] (SylvaretProcessor& p, const juce::String& id, float value)
     {
         std::thread audio ([&]
                            { setParameter (p, id, value); });
         audio.join();
     }},
    {"message thread", [] (SylvaretProcessor& p, const juce::String& id, float value)
     { setParameter (p, id, value); }},
};

TEST_F (UserEditsFixture, HostAutomationLeavesTheUndoHistoryAsTheUserLeftIt)
{
    for (const auto& source : hostSources)
    {
        SCOPED_TRACE (source.name);
        p.undoManager.clearUndoHistory();
        userHistory();
        const auto before = historyOf (p);

        for (int i = 0; i < 12; ++i)
        {
            source.write (p, gain, -16.5f + (float)i);

            if (i % 4 == 3)
                letTheTreeTakeUpChanges (p);
        }

        letTheTreeTakeUpChanges (p);
        EXPECT_EQ (historyOf (p), before);
        EXPECT_NEAR (p.getParameterValue (gain), -5.5f, 1e-4f);

        // An edit of the user's after it is one step of its own, and undoing it returns to
        // where the automation left the band.
        editAsUser (p, gain, 9.0f);
        letTheTreeTakeUpChanges (p);
        EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), before.undo.size() + 1);

        ASSERT_TRUE (p.undoManager.undo());
        EXPECT_NEAR (p.getParameterValue (gain), -5.5f, 1e-4f);

        // The user's first edit undoes only itself: the automation merged nothing into it.
        ASSERT_TRUE (p.undoManager.undo());
        EXPECT_NEAR (p.getParameterValue ("out"), 0.0f, 1e-4f);
        EXPECT_NEAR (p.getParameterValue (gain), -5.5f, 1e-4f);
        EXPECT_FALSE (p.undoManager.canUndo());
    }
}

// Redo survives automation too: what the user undid can still be brought back.
TEST_F (UserEditsFixture, RedoIsKeptWhileAutomationPlays)
{
    userHistory();

    for (const auto& source : hostSources)
        source.write (p, gain, -7.0f);

    letTheTreeTakeUpChanges (p);
    ASSERT_TRUE (p.undoManager.canRedo());
    ASSERT_TRUE (p.undoManager.redo());
    EXPECT_NEAR (p.getParameterValue (gain), 4.0f, 1e-4f);
}

// A host write on the message thread while the user holds another control is still the host's:
// a gesture marks only its own parameter.
TEST_F (UserEditsFixture, AGestureMarksOnlyItsOwnParameter)
{
    auto* out = p.parameters.getParameter ("out");
    p.undoManager.beginNewTransaction();
    out->beginChangeGesture();
    out->setValueNotifyingHost (out->convertTo0to1 (3.0f));
    setParameter (p, gain, -9.0f);
    out->endChangeGesture();
    letTheTreeTakeUpChanges (p);

    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_NEAR (p.getParameterValue ("out"), 0.0f, 1e-4f);
    EXPECT_NEAR (p.getParameterValue (gain), -9.0f, 1e-4f);
    EXPECT_FALSE (p.undoManager.canUndo());
}

// Edits the editor makes without gestures (a band's defaults, a program from its menu) count
// while it holds an Edit, and only on the message thread.
TEST_F (UserEditsFixture, AnEditMarksTheMessageThreadsChangesOnly)
{
    p.undoManager.beginNewTransaction();
    {
        const UserEdits::Edit edit (p.userEdits);
        EXPECT_TRUE (p.userEdits.isEditing());
        setParameter (p, "mix", 0.25f);

        std::thread other ([this]
                           {
                               const UserEdits::Edit elsewhere (p.userEdits);
                               EXPECT_FALSE (p.userEdits.isEditing());
                               setParameter (p, gain, 5.0f); });
        other.join();
    }
    EXPECT_FALSE (p.userEdits.isEditing());

    setParameter (p, "out", 1.0f);
    letTheTreeTakeUpChanges (p);

    ASSERT_EQ (p.undoManager.getUndoDescriptions().size(), 1);
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_NEAR (p.getParameterValue ("mix"), 1.0f, 1e-4f);
    EXPECT_NEAR (p.getParameterValue (gain), 5.0f, 1e-4f);
    EXPECT_NEAR (p.getParameterValue ("out"), 1.0f, 1e-4f);
}

// A host echoes the values the plug-in reports back to it, often a rounding step off, after the
// edit has ended and before the tree has taken it up: the echo must not take the user's change
// out of the history, or undo leaves that value behind.
TEST_F (UserEditsFixture, AHostsEchoOfAnEditKeepsItUndoable)
{
    const auto startGain = p.getParameterValue (gain);
    const auto startOut = p.getParameterValue ("out");

    for (const auto& source : hostSources)
    {
        SCOPED_TRACE (source.name);
        p.undoManager.clearUndoHistory();
        p.undoManager.beginNewTransaction();
        {
            const UserEdits::Edit edit (p.userEdits);
            setParameter (p, gain, 8.0f);
            setParameter (p, "out", 3.0f);
        }

        source.write (p, gain, 7.9999f);
        letTheTreeTakeUpChanges (p);

        ASSERT_EQ (p.undoManager.getUndoDescriptions().size(), 1);
        ASSERT_TRUE (p.undoManager.undo());
        EXPECT_NEAR (p.getParameterValue (gain), startGain, 1e-4f);
        EXPECT_NEAR (p.getParameterValue ("out"), startOut, 1e-4f);
    }
}

// A program the host selects (a session reopening, its program list), on its GUI thread or its
// own, changes parameters and own patterns but adds nothing to the history.
TEST_F (UserEditsFixture, AProgramTheHostSelectsIsNoUndoStep)
{
    userHistory();
    const auto before = historyOf (p);

    const auto& table = getFactoryPresets();
    int withPatterns = -1;

    for (int i = 0; i < (int)table.size() && withPatterns < 0; ++i)
        for (const auto& pair : table[(size_t)i].values)
            if (juce::String (pair.first.c_str()).contains ("step"))
                withPatterns = i;

    ASSERT_GE (withPatterns, 0);

    p.setCurrentProgram (withPatterns);
    letTheTreeTakeUpChanges (p);
    EXPECT_EQ (historyOf (p), before);

    std::thread host ([this]
                      { p.setCurrentProgram (1); });
    host.join();
    letTheTreeTakeUpChanges (p);
    EXPECT_EQ (historyOf (p), before);
}
} // namespace
