#include "processor/ParameterIds.h"
#include "processor/StepPatterns.h"
#include "processor/SylvaretProcessor.h"
#include "tests/helpers/TestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

using namespace testing_helpers;

TEST (StepText, ThreeDecimalsRoundedHalfAwayFromZero)
{
    const std::pair<float, const char*> cases[] = {
        {0.0625f, "0.063"}, // an exact tie: JUCE's String (float, 3) would give 0.062
        {0.3125f, "0.313"},
        {0.25f, "0.250"},
        {1.0f, "1.000"},
        {0.0f, "0.000"},
        {-0.0f, "0.000"},
        {0.1f, "0.100"},
        {0.999f, "0.999"},
        {0.0004f, "0.000"},
        {-0.0625f, "-0.063"},
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (formatStepValue (value), juce::String (text)) << value;
}

TEST (StepText, ReadsExactlySixteenTokens)
{
    // Fifteen tokens of 0.5 with the given token placed at index 3.
    const auto withStep3 = [] (const juce::String& token)
    {
        juce::StringArray t;
        for (int k = 0; k < 16; ++k)
            t.add (k == 3 ? token : juce::String ("0.500"));
        return t.joinIntoString (",");
    };

    struct Case
    {
        juce::String text;
        bool own;
        float step3, others;
    };

    const Case cases[] = {
        {withStep3 ("0.250"), true, 0.25f, 0.5f},
        {withStep3 ("junk"), true, 0.0f, 0.5f},
        {withStep3 (" 0.75"), true, 0.75f, 0.5f}, // leading blanks are skipped
        {withStep3 ("1.5"), true, 1.0f, 0.5f},
        {withStep3 ("-2"), true, 0.0f, 0.5f},
        {withStep3 ("nan"), true, 0.0f, 0.5f},
        {withStep3 (""), true, 0.0f, 0.5f},
        {",,,,,,,,,,,,,,,", true, 0.0f, 0.0f},
        {withStep3 ("0.5").fromFirstOccurrenceOf (",", false, false), false, 1.0f, 1.0f}, // 15 values
        {withStep3 ("0.5") + ",", false, 1.0f, 1.0f},                                     // a trailing comma makes 17 tokens
        {withStep3 ("0.5;0.5"), true, 0.5f, 0.5f},
        {"", false, 1.0f, 1.0f},
    };

    for (const auto& c : cases)
    {
        std::array<float, numSteps> steps;
        steps.fill (-1.0f);

        SCOPED_TRACE (c.text);
        EXPECT_EQ (parseStepsText (c.text, steps), c.own);

        for (int k = 0; k < numSteps; ++k)
            EXPECT_FLOAT_EQ (steps[(size_t)k], k == 3 ? c.step3 : c.others) << k;
    }
}

namespace
{
struct StepFixture : ::testing::Test
{
    SylvaretProcessor processor;

    juce::String stepsText (int band) const
    {
        return processor.parameters.state[stepsPropertyId (band)].toString();
    }

    void setSharedSteps()
    {
        for (int k = 0; k < numSteps; ++k)
            setParameter (processor, "mot" + juce::String (k), (float)k / 16.0f);
    }
};
} // namespace

TEST_F (StepFixture, FirstOwnStepStartsFromTheSharedPattern)
{
    setSharedSteps();
    ASSERT_FALSE (processor.ownPattern[4].load());

    processor.setStep (4, 7, 1.5f);

    EXPECT_TRUE (processor.ownPattern[4].load());
    for (int k = 0; k < numSteps; ++k)
        EXPECT_NEAR (processor.getStep (4, k), k == 7 ? 1.0f : (float)k / 16.0f, 1.0e-3f) << k;

    const auto text = stepsText (4);
    juce::StringArray tokens;
    tokens.addTokens (text, ",", "");
    ASSERT_EQ (tokens.size(), 16) << text;
    for (const auto& t : tokens)
        EXPECT_TRUE (t.matchesWildcard ("?.???", false)) << t;
    EXPECT_EQ (tokens[7], "1.000");

    processor.setStep (4, 8, 0.0625f);
    EXPECT_EQ (stepsText (4).fromFirstOccurrenceOf ("1.000,", false, false).upToFirstOccurrenceOf (",", false, false), "0.063")
        << "an exact tie is written rounded away from zero";

    // Other bands and the shared pattern are untouched.
    EXPECT_FALSE (processor.ownPattern[5].load());
    EXPECT_NEAR (processor.getStep (5, 7), 7.0f / 16.0f, 1.0e-3f);
}

TEST_F (StepFixture, StepsAreClampedAndLaterEditsKeepTheOwnPattern)
{
    const auto sharedStep3 = processor.getStep (4, 3);
    processor.setStep (4, 7, -0.2f);
    EXPECT_EQ (processor.getStep (4, 7), 0.0f);

    setSharedSteps(); // the band owns its pattern now, so shared edits no longer reach it
    processor.setStep (4, 2, 0.5f);
    EXPECT_EQ (processor.getStep (4, 2), 0.5f);
    EXPECT_EQ (processor.getStep (4, 3), sharedStep3);

    processor.setStep (4, 1, std::nanf (""));
    EXPECT_EQ (processor.getStep (4, 1), 0.0f);
}

TEST_F (StepFixture, AlternatingPatternText)
{
    for (int k = 0; k < numSteps; ++k)
        processor.setStep (2, k, k % 2 == 0 ? 1.0f : 0.0f);

    EXPECT_EQ (stepsText (2), "1.000,0.000,1.000,0.000,1.000,0.000,1.000,0.000,1.000,0.000,1.000,0.000,1.000,0.000,1.000,0.000");
}

TEST_F (StepFixture, ClearingReturnsToTheSharedPattern)
{
    setSharedSteps();
    processor.setStep (4, 7, 0.9f);
    processor.clearSteps (4);

    EXPECT_FALSE (processor.ownPattern[4].load());
    EXPECT_FALSE (processor.parameters.state.hasProperty (stepsPropertyId (4)));
    for (int k = 0; k < numSteps; ++k)
        EXPECT_NEAR (processor.getStep (4, k), (float)k / 16.0f, 1.0e-3f);

    // The next own pattern starts from the shared steps again, not from the old row.
    processor.setStep (4, 0, 0.0f);
    EXPECT_NEAR (processor.getStep (4, 7), 7.0f / 16.0f, 1.0e-3f);
}

TEST_F (StepFixture, TextRoundTripThroughTheStateTree)
{
    const float pattern[numSteps] = {0.0f, 0.125f, 0.25f, 0.333f, 0.5f, 0.0625f, 0.75f, 1.0f,
                                     0.9f, 0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f};
    for (int k = 0; k < numSteps; ++k)
        processor.setStep (6, k, pattern[k]);

    const auto text = stepsText (6);

    processor.clearSteps (6);
    processor.parameters.state.setProperty (stepsPropertyId (6), text, nullptr);
    processor.loadStepsFromState();

    EXPECT_TRUE (processor.ownPattern[6].load());
    for (int k = 0; k < numSteps; ++k)
        EXPECT_NEAR (processor.getStep (6, k), pattern[k], 0.0005f + 1.0e-6f) << k;

    // Written again from what was read, the text is unchanged.
    processor.setStep (6, 0, pattern[0]);
    EXPECT_EQ (stepsText (6), text);
}

TEST_F (StepFixture, LoadingRebuildsEveryBand)
{
    processor.setStep (3, 0, 0.2f); // has no property after the removal below
    processor.parameters.state.removeProperty (stepsPropertyId (3), nullptr);

    processor.parameters.state.setProperty (stepsPropertyId (9), "0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,1.0,0.1,0.2,0.3,0.4,0.5", nullptr);
    processor.parameters.state.setProperty (stepsPropertyId (10), "0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,1.0,0.1,0.2,0.3,0.4,0.5,abc", nullptr);
    processor.loadStepsFromState();

    EXPECT_FALSE (processor.ownPattern[3].load());
    EXPECT_FALSE (processor.ownPattern[9].load());
    EXPECT_TRUE (processor.ownPattern[10].load());
    for (int k = 0; k < numSteps; ++k)
    {
        EXPECT_EQ (processor.bandSteps[3][k].load(), 1.0f);
        EXPECT_EQ (processor.bandSteps[9][k].load(), 1.0f);
    }
    EXPECT_EQ (processor.getStep (10, 15), 0.0f);
    EXPECT_NEAR (processor.getStep (10, 4), 0.5f, 1.0e-6f);
}

TEST_F (StepFixture, ParameterValuesByIdInPlainUnits)
{
    setParameter (processor, "mot3", 0.25f);
    EXPECT_NEAR (processor.getParameterValue ("mot3"), 0.25f, 1.0e-6f);
    EXPECT_EQ (processor.getParameterValue ("noSuchParameter"), 0.0f);
    EXPECT_EQ (processor.getParameterValue ("b24on"), 0.0f);
    EXPECT_EQ (processor.getParameterValue (""), 0.0f);
}

TEST_F (StepFixture, FindFreeBandTakesTheFirstSwitchedOff)
{
    EXPECT_EQ (processor.findFreeBand(), 0);

    for (int b = 0; b < 6; ++b)
        setParameter (processor, bandParameterId (b, "on"), 1.0f);
    EXPECT_EQ (processor.findFreeBand(), 6);

    setParameter (processor, bandParameterId (2, "on"), 0.0f);
    EXPECT_EQ (processor.findFreeBand(), 2);

    for (int b = 0; b < numBands; ++b)
        setParameter (processor, bandParameterId (b, "on"), 1.0f);
    EXPECT_EQ (processor.findFreeBand(), -1);

    setParameter (processor, bandParameterId (23, "on"), 0.0f);
    EXPECT_EQ (processor.findFreeBand(), 23);
}

// Own patterns are no parameters, so the parameter tree never records them: the step
// operations put their edits into the undo history themselves, in whatever transaction the
// caller began. A program load is undone with the patterns it dropped.
TEST_F (StepFixture, UndoingAProgramLoadBringsTheOwnPatternsBack)
{
    for (int k = 0; k < numSteps; ++k)
        processor.setStep (2, k, (float)k / 15.0f);

    std::array<float, numSteps> before{};
    for (int k = 0; k < numSteps; ++k)
        before[(size_t)k] = processor.getStep (2, k);

    processor.parameters.copyState();
    processor.undoManager.beginNewTransaction();
    {
        // Chosen in the editor's menu, which holds the load as the user's edit.
        const UserEdits::Edit edit (processor.userEdits);
        processor.loadFactoryPreset (0);
    }
    processor.parameters.copyState();
    ASSERT_FALSE (processor.ownPattern[2].load());

    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_TRUE (processor.ownPattern[2].load());
    for (int k = 0; k < numSteps; ++k)
        EXPECT_EQ (processor.getStep (2, k), before[(size_t)k]) << k;
    EXPECT_EQ (stepsText (2), formatStepsText (before));
}

// The history belongs to the message thread: a host that edits a pattern on a thread of its own
// (a program change) changes it without touching the history.
TEST_F (StepFixture, EditsOffTheMessageThreadStayOutOfTheHistory)
{
    processor.parameters.copyState();
    processor.undoManager.clearUndoHistory();

    std::thread host ([this]
                      {
                          processor.setStep (7, 3, 0.5f);
                          processor.clearSteps (8); });
    host.join();

    EXPECT_TRUE (processor.ownPattern[7].load());
    EXPECT_EQ (processor.getStep (7, 3), 0.5f);
    EXPECT_FALSE (processor.undoManager.canUndo());
}
