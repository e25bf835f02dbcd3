/*
 * Drives the editor's main view directly, without a window or real input, and checks what it
 * changes in itself and in the processor. Keys, dropped files, display blanks and frame ticks go
 * in by plain calls to the view. Results are read from its public members, from parameters and
 * from the state tree that holds settings such as the page and frame rate. Parameter edits have to
 * be copied into that tree before the undo manager knows of them, so several cases call copyState
 * first. The pacing cases have no frame counter to read: they show a long message and take each
 * drop in its remaining time as one frame.
 */
#include "editor/EditorHelpers.h"

#include "EditorTestHelpers.h"
#include "editor/MainViewPainting.h"
#include "tests/helpers/HostileAudioFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

using namespace editor_testing;

namespace
{
struct MainViewFixture : public ::testing::Test
{
    // The order of these members matters: the editor is built on the processor inside host, and
    // members are destroyed in reverse, so the editor goes first.
    PreparedProcessor host;
    SylvaretProcessor& processor = host.processor;
    std::unique_ptr<SylvaretEditor> editor = std::make_unique<SylvaretEditor> (processor);
    ui::SylvaretUI& view = editor->mainView;

    // Calls the key handler itself, so no focus or window is needed. The result tells whether the
    // view used the key; false leaves it to whoever else may want it, such as the host.
    bool press (int code, juce::ModifierKeys mods = {})
    {
        return view.keyPressed (juce::KeyPress (code, mods, 0));
    }
};

TEST_F (MainViewFixture, SetTabClampsStoresAndShowsOnlyThatPage)
{
    struct Case
    {
        int requested, expected;
    };

    // Requests outside 0 to 8 land on the nearest page: -3 gives 0 and 12 gives 8.
    const Case cases[] = {{-3, 0}, {0, 0}, {1, 1}, {3, 3}, {7, 7}, {8, 8}, {12, 8}};

    for (const auto& c : cases)
    {
        view.setTab (c.requested);
        EXPECT_EQ (view.currentTab, c.expected);
        // The page is kept in the state tree as well as in the view, and it is the clamped number
        // that is stored, not the requested one.
        EXPECT_EQ ((int)processor.parameters.state.getProperty ("uiTab"), c.expected);
        EXPECT_EQ (view.spectrum.mode, c.expected);

        // Looking at all nine buttons also catches an old page's button that stayed lit after the
        // switch.
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ (view.tabButtons[(size_t)k].getToggleState(), k == c.expected);

        // One control stands for each of five pages, and the other pages check that it is hidden.
        // The display and the output knob belong to every page.
        EXPECT_EQ (view.matchButton.isVisible(), c.expected == 0);
        EXPECT_EQ (view.followHarmonicsBars.isVisible(), c.expected == 1);
        EXPECT_EQ (view.qualitySelector.isVisible(), c.expected == 3);
        EXPECT_EQ (view.resoLiftKnob.isVisible(), c.expected == 7);
        EXPECT_EQ (view.motionLanes.isVisible(), c.expected == 8);
        EXPECT_TRUE (view.spectrum.isVisible());
        EXPECT_TRUE (view.outputKnob.isVisible());
    }
}

TEST_F (MainViewFixture, TabChangeKeepsTheCardOnlyWhenItsBandIsStillShown)
{
    // Band 2 is of the Width kind, whose own page is tab 4, so the card can be opened there before
    // the page changes.
    setBand (processor, 2, {kindWidth, 0, 800.0f, 4.0f, 0.7f, 1});
    view.setTab (4);
    view.spectrum.selectBand (2);
    EXPECT_EQ (view.spectrum.cardBand, 2);

    view.setTab (8); // the motion page shows every band
    EXPECT_EQ (view.spectrum.cardBand, 2);
    EXPECT_EQ (view.motionLanes.selectedBand, 2);

    view.setTab (0); // an EQ page does not show a Width band
    EXPECT_EQ (view.spectrum.cardBand, -1);
    // The lanes drop their selection together with the card, even though their page is not the one
    // shown.
    EXPECT_EQ (view.motionLanes.selectedBand, -1);
}

TEST_F (MainViewFixture, TabButtonsCarryTheirStyleAndSwitchTheTab)
{
    const char* texts[] = {"EQ", "HARMONICS", "TRANSIENT", "SATURATION", "WIDTH", "DELAY", "REVERB", "RESONANCE", "MOTION"};
    // Left edges in pixels, in the same order as the texts. The steps differ because the buttons
    // are as wide as their captions need.
    const int xs[] = {12, 66, 170, 274, 386, 462, 536, 620, 726};

    for (int k = 0; k < 9; ++k)
    {
        auto& button = view.tabButtons[(size_t)k];
        EXPECT_EQ (button.getButtonText(), juce::String (texts[k]));
        EXPECT_EQ (button.getX(), xs[k]);
        EXPECT_TRUE ((bool)button.getProperties()["tab"]);
        // The property hands its number back as a 64-bit integer; narrowing it to 32 bits gives
        // the colour word to compare with the table.
        EXPECT_EQ ((juce::uint32) (juce::int64)button.getProperties()["accent"], ui::kindColours[(size_t)k]);

        // triggerClick posts a message instead of clicking at once, so the message loop has to run
        // for a moment before the page can have changed.
        button.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        EXPECT_EQ (view.currentTab, k);
    }
}

TEST_F (MainViewFixture, DigitKeysSwitchTabsOnlyWithoutModifiers)
{
    // Digits count from 1 and pages from 0, so '3' opens page 2 and '9' opens page 8.
    EXPECT_TRUE (press ('3'));
    EXPECT_EQ (view.currentTab, 2);
    EXPECT_TRUE (press ('9'));
    EXPECT_EQ (view.currentTab, 8);
    // With Shift held the digit is refused, and the page stays at 8 instead of going to 0.
    EXPECT_FALSE (press ('1', juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (view.currentTab, 8);
    // There is no page for '0': taken as digit minus one it would be -1, and it is left unused
    // rather than clamped to the first page.
    EXPECT_FALSE (press ('0'));
    EXPECT_FALSE (press ('x'));
    EXPECT_TRUE (press ('1'));
    EXPECT_EQ (view.currentTab, 0);
}

TEST_F (MainViewFixture, CtrlZUndoesAndCtrlShiftZRedoes)
{
    // A transaction of its own keeps the gain change apart from whatever was recorded before, so
    // one undo takes back just this edit.
    processor.undoManager.beginNewTransaction ("Move band");
    ui::setParameterWithGesture (processor, "b0gain", 9.0f);
    juce::ignoreUnused (processor.parameters.copyState()); // the tree copies parameters on a timer
    ASSERT_TRUE (processor.undoManager.canUndo());

    // Linux delivers Ctrl+Z as a lower-case code and Ctrl+Shift+Z as an upper-case one.
    EXPECT_TRUE (press ('z', juce::ModifierKeys::ctrlModifier));
    EXPECT_NEAR (processor.getParameterValue ("b0gain"), 0.0f, 1e-4f);

    EXPECT_TRUE (press ('Z', juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier)));
    EXPECT_NEAR (processor.getParameterValue ("b0gain"), 9.0f, 1e-4f);

    // An upper-case code without Shift still undoes. The modifier decides between undo and redo,
    // not the case of the letter.
    EXPECT_TRUE (press ('Z', juce::ModifierKeys::ctrlModifier));
    EXPECT_NEAR (processor.getParameterValue ("b0gain"), 0.0f, 1e-4f);
}

TEST_F (MainViewFixture, CtrlASelectsEveryShownBandExceptOnTheResonancePage)
{
    setBand (processor, 1, {kindEq, 0, 300.0f, 3.0f});
    setBand (processor, 4, {kindEq, 0, 3000.0f, -3.0f});
    // A Delay band is switched on too, but the EQ page does not show it, so it must stay out of
    // the selection.
    setBand (processor, 6, {kindDelay, 0, 2000.0f, -10.0f});
    view.setTab (0);

    EXPECT_TRUE (press ('a', juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (view.spectrum.selection, juce::Array<int> ({1, 4}));
    // With several bands selected the card opens on the first of them, here band 1 of 1 and 4.
    EXPECT_EQ (view.spectrum.cardBand, 1);

    view.setTab (7);
    // The resonance page turns the shortcut down, and the key is reported as unused.
    EXPECT_FALSE (press ('a', juce::ModifierKeys::ctrlModifier));
}

TEST_F (MainViewFixture, DeleteRemovesTheSelectedBandsOnlyWhileACardIsOpen)
{
    setBand (processor, 1, {kindEq, 0, 300.0f, 3.0f});
    setBand (processor, 4, {kindEq, 0, 3000.0f, -3.0f});
    view.setTab (0);

    // No card is open yet, so the key is not taken and band 1 stays on. This keeps a stray Delete
    // from removing bands.
    EXPECT_FALSE (press (juce::KeyPress::deleteKey));
    EXPECT_GE (processor.getParameterValue ("b1on"), 0.5f);

    // Selecting all bands also opens the card, which is the condition for deleting. Backspace then
    // works like Delete.
    view.spectrum.selectAll();
    EXPECT_TRUE (press (juce::KeyPress::backspaceKey));
    EXPECT_LT (processor.getParameterValue ("b1on"), 0.5f);
    EXPECT_LT (processor.getParameterValue ("b4on"), 0.5f);
    EXPECT_EQ (view.spectrum.cardBand, -1);

    // Copies the switched-off parameters into the tree, where the undo manager picks them up; the
    // name is then that of the deletion, with both bands under one entry.
    juce::ignoreUnused (processor.parameters.copyState());
    EXPECT_EQ (processor.undoManager.getUndoDescription(), juce::String ("Delete bands"));
}

TEST_F (MainViewFixture, EscapeClosesTheCardAndBothOverlays)
{
    setBand (processor, 1, {kindEq, 0, 300.0f, 3.0f});
    view.setTab (0);
    view.spectrum.selectBand (1);
    // Both overlays and the card are open at once, so a single Escape has to close all three and
    // not just the topmost.
    view.settingsOverlay.setVisible (true);
    view.helpOverlay.setVisible (true);

    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_EQ (view.spectrum.cardBand, -1);
    EXPECT_FALSE (view.settingsOverlay.isVisible());
    EXPECT_FALSE (view.helpOverlay.isVisible());
}

TEST_F (MainViewFixture, DropAcceptsReferenceAudioInAnyCaseAndNothingElse)
{
    struct Case
    {
        juce::StringArray files;
        bool interested;
    };

    // One usable file in the list is enough, and the ending is compared without regard to case.
    // "/tmp/wav" has the letters but no extension, and an empty list has nothing to offer.
    const Case cases[] = {
        {{"/tmp/a.txt"}, false}, {{"/tmp/a.wav"}, true}, {{"/tmp/a.txt", "/tmp/b.WAV"}, true}, {{"/tmp/x.Flac"}, true}, {{"/tmp/x.AIFF"}, true}, {{"/tmp/x.aif"}, true}, {{"/tmp/x.mp3"}, true}, {{"/tmp/x.ogg"}, true}, {{"/tmp/x.M4A"}, true}, {{"/tmp/x.mp4"}, false}, {{"/tmp/wav"}, false}, {{}, false}};

    for (const auto& c : cases)
        EXPECT_EQ (view.isInterestedInFileDrag (c.files), c.interested) << c.files.joinIntoString (",");
}

TEST_F (MainViewFixture, DroppingAFileShowsTheMatchPageAndItsMessage)
{
    view.setTab (5);
    // The text file is passed over and b.WAV, the first audio file, becomes the reference; c.wav
    // after it is ignored.
    view.filesDropped ({"/tmp/a.txt", "/tmp/b.WAV", "/tmp/c.wav"}, 10, 10);

    EXPECT_EQ (view.currentTab, 0);
    EXPECT_EQ (view.toastText, juce::String ("Reference: b.WAV - analysing, then play this track and press MATCH"));
    EXPECT_DOUBLE_EQ (view.toastSecondsLeft, 4.0);

    view.setTab (5);
    // Clears the message of the first drop, so that a message from the second one would show. With
    // no audio file in the drop, page and message both stay as they are.
    view.toastText.clear();
    view.filesDropped ({"/tmp/a.txt"}, 0, 0);
    EXPECT_EQ (view.currentTab, 5);
    EXPECT_TRUE (view.toastText.isEmpty());
}

// What came of a dropped file that gave no reference is told in the message line, once, and
// the status no longer reads "analysing file...": a header claiming 32768 channels once threw
// on the worker and left it shown until the next drop.
TEST_F (MainViewFixture, AFileThatGivesNoReferenceSaysWhyAndEndsTheAnalysing)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("dropped");

    // make writes the file for the case, and message is the exact text the view has to end up
    // with.
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        const char* message;
    };

    // The first two files are turned away for what their headers claim, the third for its length.
    // For the last one make does nothing, so the path leads to no file.
    const Case cases[] = {
        {"32768 channels.wav", [] (const juce::File& f)
         { hostile_audio::writeClaimingWav (f, {32768, 48000.0, 16, 0xfffffff0u}); },
         "Reference file not used: it claims more than 64 channels"},
        {"1 MHz.wav", [] (const juce::File& f)
         { hostile_audio::writeClaimingWav (f, {2, 1000000.0, 16, 0xfffffff0u}); },
         "Reference file not used: its sample rate is outside 8 to 768 kHz"},
        {"short.wav", [] (const juce::File& f)
         { hostile_audio::writeClaimingWav (f, {1, 48000.0, 16, 1000, 1000}); },
         "Reference file is too short to analyse"},
        {"missing.flac", [] (const juce::File&) {},
         "Reference file could not be read"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        c.make (file);

        // The worker may already have turned the file away by now: what counts is how it ends.
        view.filesDropped ({file.getFullPathName()}, 0, 0);

        // Up to ten seconds for the worker to finish, so a result that does not come fails the
        // case instead of hanging the run.
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        // The waiting message starts with "Reference: " and the refusals with "Reference file", so
        // the colon tells a pending analysis from a finished one.
        while (view.toastText.startsWith ("Reference: ") && juce::Time::getMillisecondCounter() < deadline)
        {
            // Sleeping gives the worker time, and the tick lets the view pick up its result; time
            // passing alone would not change the message.
            juce::Thread::sleep (5);
            view.tick (0.04);
        }

        EXPECT_EQ (view.toastText, juce::String (c.message));
        EXPECT_NE (ui::matchStatusReadout (processor).text, "analysing file...");

        // With the text emptied by hand, another tick would fill it again if the view still held
        // the same result.
        view.toastText.clear();
        view.tick (0.04);
        EXPECT_TRUE (view.toastText.isEmpty()) << "told once";
    }

    folder.deleteRecursively();
}

TEST_F (MainViewFixture, MessageLineCountsDownFrameByFrameAndANewOneReplacesIt)
{
    view.showToast ("first", 2.5);
    // 2.5 s less a frame of 1.0 s leaves 1.5 s.
    view.tick (1.0);
    EXPECT_NEAR (view.toastSecondsLeft, 1.5, 1e-9);

    // The second message does not wait for the first: it takes its place and starts with its full
    // time.
    view.showToast ("second", 2.5);
    EXPECT_EQ (view.toastText, juce::String ("second"));
    EXPECT_NEAR (view.toastSecondsLeft, 2.5, 1e-9);

    // 26 frames of 0.1 s make 2.6 s, just past the 2.5 s given, with room for rounding.
    for (int i = 0; i < 26; ++i)
        view.tick (0.1);

    EXPECT_LE (view.toastSecondsLeft, 0.0);
    const auto left = view.toastSecondsLeft;
    view.tick (0.1);
    EXPECT_EQ (view.toastSecondsLeft, left); // stops counting once it is out

    // A status text from the display arrives in the same message line, with 2.5 s to be read.
    view.spectrum.onStatus ("from the display");
    EXPECT_EQ (view.toastText, juce::String ("from the display"));
    EXPECT_DOUBLE_EQ (view.toastSecondsLeft, 2.5);
}

// Feeds blanks at a display rate and records which of them ran a frame and with what time.
struct Frames
{
    // Positions in the list of timestamps, counted from 0, at which a frame ran.
    std::vector<int> tickedBlanks;
    // Seconds handed to those frames, in the same order, so both lists have the same length.
    std::vector<double> frameTimes;
};

Frames runBlanks (ui::SylvaretUI& view, std::initializer_list<double> timestamps)
{
    Frames frames;
    // The message serves as a clock: a frame takes its time off the remaining seconds, and 1000 s
    // outlast the short runs given here.
    view.showToast ("probe", 1000.0);
    int index = 0;

    for (const auto t : timestamps)
    {
        const auto before = view.toastSecondsLeft;
        view.onVBlank (t);

        // Unchanged time means that the blank was skipped or that its frame had zero length; the
        // two are not told apart.
        if (view.toastSecondsLeft != before)
        {
            frames.tickedBlanks.push_back (index);
            frames.frameTimes.push_back (before - view.toastSecondsLeft);
        }

        ++index;
    }

    return frames;
}

// Evenly spaced timestamps in seconds. A rate of 120 and a count of 3 give 10.0, 10.00833 and
// 10.01667.
std::vector<double> blanksAt (double rate, int count, double start = 10.0)
{
    std::vector<double> times;

    for (int i = 0; i < count; ++i)
        times.push_back (start + i / rate);

    return times;
}

TEST_F (MainViewFixture, FramePacingFollowsTheChosenRate)
{
    struct Case
    {
        int fps;
        double displayRate;
        int expectedTicks;     // over 12 blanks
        double firstFrameTime; // the first blank counts as 1/60 s
        double expectedFrameTime;
    };

    // The setting 0 means 60 fps, 1 means 120 and 2 means 30; an unknown 7 acts like 60. At 30 fps
    // on 60 Hz the first blank brings 1/60 s, too little for a frame, so blank 1 runs the first
    // one with 2/60 s, and frames on blanks 1, 3, 5, 7, 9 and 11 make six.
    const Case cases[] = {
        {0, 60.0, 12, 1.0 / 60.0, 1.0 / 60.0}, {1, 60.0, 12, 1.0 / 60.0, 1.0 / 60.0}, {2, 60.0, 6, 2.0 / 60.0, 1.0 / 30.0}, {0, 120.0, 6, 1.0 / 60.0, 1.0 / 60.0}, {1, 120.0, 12, 1.0 / 60.0, 1.0 / 120.0}, {7, 60.0, 12, 1.0 / 60.0, 1.0 / 60.0}};

    for (const auto& c : cases)
    {
        // Pacing carries time over from blank to blank, so each case gets a new editor. The rate
        // is set after it is built, so it has to take effect on a view that already exists.
        auto fresh = std::make_unique<SylvaretEditor> (processor);
        processor.parameters.state.setProperty ("fps", c.fps, nullptr);

        Frames frames;
        fresh->mainView.showToast ("probe", 1000.0);
        const auto times = blanksAt (c.displayRate, 12);
        double previous = fresh->mainView.toastSecondsLeft;

        for (const auto t : times)
        {
            fresh->mainView.onVBlank (t);

            if (fresh->mainView.toastSecondsLeft != previous)
            {
                frames.frameTimes.push_back (previous - fresh->mainView.toastSecondsLeft);
                previous = fresh->mainView.toastSecondsLeft;
            }
        }

        ASSERT_EQ ((int)frames.frameTimes.size(), c.expectedTicks) << "fps " << c.fps << " at " << c.displayRate;
        // The first frame is checked apart from the rest, because the time of its first blank is
        // assumed and not measured.
        EXPECT_NEAR (frames.frameTimes.front(), c.firstFrameTime, 1e-6);

        for (size_t i = 1; i < frames.frameTimes.size(); ++i)
            EXPECT_NEAR (frames.frameTimes[i], c.expectedFrameTime, 1e-6) << "fps " << c.fps;
    }

    processor.parameters.state.removeProperty ("fps", nullptr);
}

// Displays whose refresh is no multiple of the chosen rate: the frames still average out to
// the choice wherever the display is fast enough, a display at the chosen rate ticks on every
// blank, and a slower one ticks on every blank. The frame times add up to the time that passed.
TEST_F (MainViewFixture, FramesAverageTheChosenRateOnAnyDisplay)
{
    constexpr double seconds = 5.0;
    // The stored setting beside the frames per second it stands for; the order of the settings is
    // not the order of the rates.
    const std::pair<int, double> choices[] = {{2, 30.0}, {0, 60.0}, {1, 120.0}};

    for (const auto& [fps, chosenRate] : choices)
    {
        for (const auto displayRate : {60.0, 75.0, 100.0, 120.0, 144.0})
        {
            auto fresh = std::make_unique<SylvaretEditor> (processor);
            processor.parameters.state.setProperty ("fps", fps, nullptr);

            // Blanks a little early and late, by up to 0.9 ms, as a real display delivers them.
            juce::Random jitter (fps * 1000 + (int)displayRate);
            // One more blank than intervals: 5 s at 60 Hz are 300 intervals and 301 blanks.
            const auto count = (int)(seconds * displayRate) + 1;
            std::vector<double> times;

            // At 144 Hz the blanks are about 6.9 ms apart, so shifting two neighbours by up to 0.9
            // ms each cannot swap them, and time still runs forwards.
            for (int i = 0; i < count; ++i)
                times.push_back (10.0 + i / displayRate + 0.0009 * (2.0 * jitter.nextDouble() - 1.0));

            Frames frames;
            auto& mainView = fresh->mainView;
            mainView.showToast ("probe", 1000.0);

            for (int i = 0; i < count; ++i)
            {
                const auto before = mainView.toastSecondsLeft;
                mainView.onVBlank (times[(size_t)i]);

                if (mainView.toastSecondsLeft != before)
                {
                    frames.tickedBlanks.push_back (i);
                    frames.frameTimes.push_back (before - mainView.toastSecondsLeft);
                }
            }

            const auto name = juce::String (chosenRate) + " fps at " + juce::String (displayRate) + " Hz";
            const auto elapsed = times.back() - times.front();
            const auto ticks = (int)frames.tickedBlanks.size();

            // A display no faster than the choice cannot reach a higher rate, so skipping even one
            // blank would lose frames, jitter or not.
            if (displayRate <= chosenRate)
            {
                EXPECT_EQ (ticks, count) << name;
            }
            else
            {
                // Frames are counted as the intervals between first and last tick, hence one less
                // than the ticks. The 2 percent margin allows 58.8 to 61.2 for a choice of 60.
                const auto rate = (ticks - 1) / (times[(size_t)frames.tickedBlanks.back()] - times[(size_t)frames.tickedBlanks.front()]);
                EXPECT_NEAR (rate, chosenRate, 0.02 * chosenRate) << name;
            }

            // Each frame is handed the time since the one before (the first blank counts as
            // 1/60 s), and the last frame comes at most a period before the last blank.
            const auto timeUntilLastTick = std::accumulate (frames.frameTimes.begin(), frames.frameTimes.end(), 0.0);
            // No time may be lost on skipped blanks: what they bring is handed on with the next
            // frame, so the sum matches the clock.
            EXPECT_NEAR (timeUntilLastTick, times[(size_t)frames.tickedBlanks.back()] - times.front() + 1.0 / 60.0, 1e-6) << name;
            // The extra millisecond leaves room for the jitter.
            EXPECT_LE (elapsed - (times[(size_t)frames.tickedBlanks.back()] - times.front()), 1.0 / chosenRate + 0.001) << name;
        }
    }

    processor.parameters.state.removeProperty ("fps", nullptr);
}

// A stall is one capped frame and does not buy a burst of frames after it.
TEST_F (MainViewFixture, AStallIsFollowedByFramesAtTheChosenRate)
{
    std::vector<double> times;

    // Blanks 0 to 29 bring the pacing to its steady state; blank 30 at 12.0 s then comes about 1.8
    // s after blank 29.
    for (int i = 0; i < 30; ++i)
        times.push_back (10.0 + i / 144.0);

    times.push_back (12.0);

    for (int i = 1; i <= 30; ++i)
        times.push_back (12.0 + i / 144.0);

    view.showToast ("probe", 1000.0);
    std::vector<int> ticked;

    for (int i = 0; i < (int)times.size(); ++i)
    {
        const auto before = view.toastSecondsLeft;
        view.onVBlank (times[(size_t)i]);

        if (view.toastSecondsLeft != before)
            ticked.push_back (i);
    }

    // After the stall's frame (blank 30), the next 30 blanks (about 0.21 s) run about 12 or 13
    // frames at 60 fps, and apart from the stall's own no two blanks in a row tick.
    const auto after = std::count_if (ticked.begin(), ticked.end(), [] (int i)
                                      { return i > 30; });
    EXPECT_NE (std::find (ticked.begin(), ticked.end(), 30), ticked.end());
    // 30 blanks at 144 Hz last 0.208 s, which is 12.5 frames at 60 fps. Paying back the 1.8 s of
    // the stall would instead tick on all 30.
    EXPECT_GE (after, 12);
    EXPECT_LE (after, 14);

    for (size_t k = 1; k < ticked.size(); ++k)
    {
        // 60 fps on 144 Hz is a frame every 2.4 blanks, so two ticks lie at least two blanks
        // apart. Blank 30 is left out because the stall forces its frame, even right after a tick
        // on blank 29.
        if (ticked[k] != 30)
        {
            EXPECT_GT (ticked[k] - ticked[k - 1], 1) << "blank " << ticked[k];
        }
    }
}

TEST_F (MainViewFixture, BackwardTimeAddsNothingAndAStallGivesOneCappedFrame)
{
    const auto frames = runBlanks (view, {5.0, 5.0 + 1.0 / 60.0, 4.0, 4.0 + 1.0 / 60.0, 9.0});

    // 5.0 first (1/60), then 1/60, then backwards (0, no frame), then 1/60, then a 5 s stall (0.1).
    ASSERT_EQ (frames.tickedBlanks, std::vector<int> ({0, 1, 3, 4}));
    // Blank 2 ran no frame, so entry 2 of the frame times belongs to blank 3. It measures from the
    // earlier time 4.0, which shows that the clock was set back there.
    EXPECT_NEAR (frames.frameTimes[2], 1.0 / 60.0, 1e-6);
    EXPECT_NEAR (frames.frameTimes[3], 0.1, 1e-9);
}

TEST_F (MainViewFixture, ReadoutsFollowTheProcessorEveryFiftyMilliseconds)
{
    // The peaks are written straight into the processor, so no audio has to run for the meters to
    // have something to show.
    processor.inputPeak = 0.5f;
    processor.outputPeak = 0.25f;
    processor.undoManager.beginNewTransaction();
    ui::setParameterWithGesture (processor, "b0gain", 3.0f);
    // Brings the gain edit into the undo history now, which is what the undo button below depends
    // on.
    juce::ignoreUnused (processor.parameters.copyState());

    // 0.03 s is short of the 0.05 s between two readouts, so the meter still shows its old 0. The
    // second tick makes it 0.06 s and the readouts are renewed.
    view.tick (0.03);
    EXPECT_EQ (view.inMeter.level, 0.0f);

    view.tick (0.03);
    EXPECT_EQ (view.inMeter.level, 0.5f);
    EXPECT_EQ (view.outMeter.level, 0.25f);
    EXPECT_TRUE (view.slotAButton.getToggleState());
    EXPECT_FALSE (view.slotBButton.getToggleState());
    EXPECT_TRUE (view.undoButton.isEnabled());
    EXPECT_FALSE (view.redoButton.isEnabled());
    EXPECT_EQ (view.favouriteStar.onColour, ui::kindColour (view.currentTab));
    EXPECT_EQ (view.favouriteStar.offColour, juce::Colour (0xff7c8798));

    processor.parameters.state.setProperty ("userPresetName", "My Mix", nullptr);
    // A further 0.05 s is enough for another round, which takes the new preset name from the state
    // tree.
    view.tick (0.05);
    EXPECT_EQ (view.presetNameButton.getButtonText(), juce::String ("My Mix"));
}

// On every page, each control that stands in the bottom or the output panel lies inside the
// panel's rounded border, captions and bar numbers included.
TEST_F (MainViewFixture, PageControlsStayInsideTheirPanels)
{
    // Visibility and place depend on the page, so the children are gone through again after each
    // switch.
    for (int tab = 0; tab < 9; ++tab)
    {
        view.setTab (tab);

        for (auto* child : view.getChildren())
        {
            if (!child->isVisible())
                continue;

            for (const auto& panel : {view.bottomPanelBounds, view.outputPanelBounds})
            {
                // Touching a panel is what counts as standing in it; children elsewhere, such as
                // the display or the header, are skipped.
                if (!panel.intersects (child->getBounds()))
                    continue;

                // Four pixels are kept free on each side: the bottom panel at 12, 584 with 942 by
                // 126 leaves 16, 588 with 934 by 118 for its controls.
                EXPECT_TRUE (panel.reduced (4).contains (child->getBounds()))
                    << "tab " << tab << ": " << child->getBounds().toString() << " in " << panel.toString();
            }
        }
    }
}

TEST_F (MainViewFixture, LayoutPlacesTheHeaderDisplayAndPanels)
{
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 1180, 720));
    EXPECT_EQ (view.presetNameButton.getBounds(), juce::Rectangle<int> (450, 12, 270, 28));
    EXPECT_EQ (view.helpButton.getBounds(), juce::Rectangle<int> (1144, 12, 26, 28));
    // The display ends at y 576 and the panels start at 584, a gap of 8. The same 8 lie between
    // the panels, from x 954 to 962, and the output panel ends at 1168 like the display.
    EXPECT_EQ (view.spectrum.getBounds(), juce::Rectangle<int> (12, 90, 1156, 486));
    EXPECT_EQ (view.settingsOverlay.getBounds(), view.spectrum.getBounds());
    EXPECT_EQ (view.bottomPanelBounds, juce::Rectangle<int> (12, 584, 942, 126));
    EXPECT_EQ (view.outputPanelBounds, juce::Rectangle<int> (962, 584, 206, 126));
    EXPECT_EQ (view.resoReleaseKnob.getBounds(), juce::Rectangle<int> (446, 622, 70, 76));
    EXPECT_EQ (view.inButton.getBounds(), juce::Rectangle<int> (822, 58, 38, 22));
    EXPECT_EQ (view.outMeter.getBounds(), juce::Rectangle<int> (972, 690, 186, 8));

    // The favourite star lies in front of the preset name; the tab buttons in front of the overlays.
    EXPECT_GT (view.getIndexOfChildComponent (&view.favouriteStar), view.getIndexOfChildComponent (&view.presetNameButton));
    EXPECT_GT (view.getIndexOfChildComponent (&view.tabButtons[0]), view.getIndexOfChildComponent (&view.helpOverlay));
    EXPECT_EQ (&view.getLookAndFeel(), &view.look);
    // The display finds the view's own look through its parent, so the look has to outlive the
    // children that draw with it.
    EXPECT_EQ (&view.spectrum.getLookAndFeel(), &view.look);
    // Without keyboard focus the view would not be sent the key presses for its shortcuts.
    EXPECT_TRUE (view.getWantsKeyboardFocus());
}
} // namespace
