/*
 * Drives the main view's header, analyser and match controls and checks what they leave in the
 * processor, its state tree, the shared files and the message line. Every test gets a new
 * processor and editor from the fixture, which also clears the user's files before and after. Most
 * buttons are pressed by calling their onClick directly; those that rely on JUCE's own toggling go
 * through click, which runs the message loop. Toggle states and enabled states that mirror the
 * processor are read after refreshReadouts, since a tick of the view brings them up to date.
 */
#include "MainViewControlsFixture.h"

#include "processor/ReferenceSpectrum.h"

using namespace editor_testing;

namespace
{
// GoogleTest takes the suite name from this type, so the derived struct gives the shared fixture a
// name of its own here.
struct MainViewControls : MainViewControlsFixture
{
};

TEST_F (MainViewControls, HeaderRowAndMatchPageAreSetUpAsTheyStartInEveryEditor)
{
    EXPECT_EQ (view.presetNameButton.getTooltip(), juce::String ("Presets: factory groups, FAVOURITES and MY PRESETS"));
    EXPECT_TRUE ((bool)view.presetNameButton.getProperties()["preset"]);
    EXPECT_EQ (view.saveButton.getTooltip(), juce::String ("Save the current sound as one of MY PRESETS"));
    EXPECT_EQ (view.copyButton.getTooltip(), juce::String ("Copy this slot into the other (A/B compare)"));
    // The slot buttons must not toggle themselves: their lit state shows the processor's active
    // slot, and a click on the active one would otherwise switch it off.
    EXPECT_FALSE (view.slotAButton.getClickingTogglesState());
    EXPECT_FALSE (view.slotBButton.getClickingTogglesState());

    EXPECT_TRUE (view.freezeButton.getClickingTogglesState());
    EXPECT_FALSE ((bool)view.freezeButton.getProperties()["flat"]);
    EXPECT_FALSE (view.freezeButton.getToggleState());

    ASSERT_EQ (view.rangeBox.getNumItems(), 4);
    // The sign is not ASCII, so it has to go through CharPointer_UTF8; juce::String does not read
    // a plain char pointer as UTF-8.
    EXPECT_EQ (view.rangeBox.getItemText (0), juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + "6 dB");
    EXPECT_EQ (view.rangeBox.getItemText (3), juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + "30 dB");
    // Ids run one above the index, because JUCE keeps id 0 for "nothing selected".
    EXPECT_EQ (view.rangeBox.getItemId (3), 4);
    EXPECT_EQ (view.rangeBox.getSelectedItemIndex(), 1);

    ASSERT_EQ (view.matchBandsBox.getNumItems(), 3);
    EXPECT_EQ (view.matchBandsBox.getItemText (0), juce::String ("4 bands"));
    // Here the id is the number of bands itself and not a position, so selecting id 6 asks for six
    // bands.
    EXPECT_EQ (view.matchBandsBox.getItemId (2), 8);
    EXPECT_EQ (view.matchBandsBox.getSelectedId(), 6);
    EXPECT_DOUBLE_EQ (view.matchAmountKnob.slider.getValue(), 0.7);
    EXPECT_EQ (view.matchAmountKnob.slider.getTextFromValue (0.7), juce::String ("70 %"));
    EXPECT_EQ (view.matchAmountKnob.slider.getTextFromValue (0.125), juce::String ("12 %")); // halves to even
    // 37.5 goes up to 38 and 12.5 above goes down to 12, the even neighbour in both cases.
    // Rounding halves up would show 13 for the first.
    EXPECT_EQ (view.matchAmountKnob.slider.getTextFromValue (0.375), juce::String ("38 %"));
}

TEST_F (MainViewControls, SourceTogglesStartFromTheirPropertiesAndWriteThemOnClick)
{
    struct Case
    {
        // A pointer to member lets the table name a button before there is a view to take it from;
        // it is applied to the fixture's view in the loop.
        juce::TextButton ui::SylvaretUI::*button;
        const char* property;
    };

    const Case cases[] = {{&ui::SylvaretUI::inButton, "anaPre"}, {&ui::SylvaretUI::outButton, "anaPost"}, {&ui::SylvaretUI::scButton, "anaSc"}, {&ui::SylvaretUI::harmButton, "anaLayer"}};

    for (const auto& c : cases)
    {
        auto& button = view.*c.button;
        EXPECT_TRUE (button.getToggleState()) << c.property;
        EXPECT_TRUE ((bool)button.getProperties()["flat"]);
        EXPECT_TRUE (button.getTooltip().isNotEmpty());

        click (button);
        EXPECT_FALSE ((bool)processor.parameters.state.getProperty (c.property)) << c.property;
        EXPECT_FALSE (button.getToggleState());
    }

    // The next editor starts from what this one left in the state tree.
    editor.reset();
    // The clicks above left all four properties false. Setting one back to true shows that the new
    // editor reads each property and does not start from a fixed default.
    processor.parameters.state.setProperty ("anaSc", true, nullptr);
    editor = std::make_unique<SylvaretEditor> (processor);
    // The fixture's view reference is bound to the first editor, which is gone by now, so the new
    // view has to be reached through the editor pointer.
    auto& next = editor->mainView;
    EXPECT_FALSE (next.inButton.getToggleState());
    EXPECT_TRUE (next.scButton.getToggleState());

    click (next.scButton);
    EXPECT_FALSE ((bool)processor.parameters.state.getProperty ("anaSc"));
    click (next.inButton);
    EXPECT_TRUE ((bool)processor.parameters.state.getProperty ("anaPre"));
}

TEST_F (MainViewControls, RangeBoxShowsAndStoresTheDisplayRange)
{
    // The synchronous notification runs the box's change handler before this call returns, so the
    // stored index and the display can be checked without running the message loop.
    view.rangeBox.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ ((int)processor.parameters.state.getProperty ("anaRange"), 3);
    EXPECT_FLOAT_EQ (view.spectrum.displayRange(), 30.0f);

    editor = std::make_unique<SylvaretEditor> (processor);
    EXPECT_EQ (editor->mainView.rangeBox.getSelectedItemIndex(), 3);
}

TEST_F (MainViewControls, FreezeKeepsTheGhostOnlyWhileOnAndStartsOffInANewEditor)
{
    click (view.freezeButton);
    EXPECT_TRUE (view.spectrum.freeze);
    click (view.freezeButton);
    EXPECT_FALSE (view.spectrum.freeze);

    // Freeze is left on in the old editor on purpose, so that the new one being off shows that the
    // setting is not carried over.
    click (view.freezeButton);
    editor = std::make_unique<SylvaretEditor> (processor);
    EXPECT_FALSE (editor->mainView.freezeButton.getToggleState());
    EXPECT_FALSE (editor->mainView.spectrum.freeze);
}

// FREEZE is off in every new editor; off, it still shows the edge of a button, as the range
// box beside it does, instead of a bare word on the background.
TEST_F (MainViewControls, FreezeWhenOffReadsAsAButton)
{
    ASSERT_FALSE (view.freezeButton.getToggleState());

    const auto r = view.freezeButton.getBounds();
    // The snapshot reaches 3 px beyond the button on each side, so the button's top left corner is
    // at (3, 3) in the image and column 1 is background.
    const auto image = view.createComponentSnapshot (r.expanded (3), true);
    const auto around = image.getPixelAt (1, r.getHeight() / 2 + 3);

    // Adds up the differences of the three channels, so a grey edge only 14 steps lighter than the
    // background in each gives 42 and passes the limit of 40.
    const auto contrast = [&around] (juce::Colour c)
    {
        return std::abs (c.getRed() - around.getRed()) + std::abs (c.getGreen() - around.getGreen()) + std::abs (c.getBlue() - around.getBlue());
    };

    // The left edge, and the top edge in a gap of the text.
    EXPECT_GE (contrast (image.getPixelAt (3, r.getHeight() / 2 + 3)), 40);
    EXPECT_GE (contrast (image.getPixelAt (3 + r.getWidth() / 2, 3)), 40);
}

TEST_F (MainViewControls, SlotButtonsSwitchTheStateCloseTheCardAndShowTheActiveSlot)
{
    setBand (processor, 0, {kindEq, 0, 500.0f, 6.0f});
    view.setTab (0);
    view.spectrum.selectBand (0);
    ASSERT_EQ (view.spectrum.cardBand, 0);

    view.slotBButton.onClick();
    EXPECT_EQ (processor.activeSlot.load(), 1);
    EXPECT_EQ (view.spectrum.cardBand, -1);
    // Slot B gets a gain of its own, so the 6 dB found after going back to A can only come from
    // A's stored state.
    setPlain (processor, "b0gain", -3.0f);

    refreshReadouts();
    EXPECT_FALSE (view.slotAButton.getToggleState());
    EXPECT_TRUE (view.slotBButton.getToggleState());

    view.spectrum.selectBand (0);
    view.slotAButton.onClick();
    EXPECT_EQ (processor.activeSlot.load(), 0);
    EXPECT_EQ (view.spectrum.cardBand, -1);
    EXPECT_NEAR (processor.getParameterValue ("b0gain"), 6.0f, 1e-3f);

    view.slotBButton.onClick();
    EXPECT_NEAR (processor.getParameterValue ("b0gain"), -3.0f, 1e-3f);

    // Clicking the active slot again neither switches nor toggles the button off.
    refreshReadouts();
    // This goes through the real click path and not onClick, because only that path would flip the
    // toggle state if the button were set to toggle.
    click (view.slotBButton);
    EXPECT_TRUE (view.slotBButton.getToggleState());
    EXPECT_EQ (processor.activeSlot.load(), 1);
}

TEST_F (MainViewControls, CopySaysWhichWayItCopied)
{
    struct Case
    {
        int activeSlot;
        const char* message;
    };

    const Case cases[] = {{0, "Copied A to B"}, {1, "Copied B to A"}};

    for (const auto& c : cases)
    {
        processor.selectAbSlot (c.activeSlot);
        // The gain differs per case, 4 dB for A and 5 dB for B, so the second case cannot pass on
        // what the first one copied.
        setPlain (processor, "b0gain", 4.0f + (float)c.activeSlot);

        view.copyButton.onClick();
        EXPECT_EQ (view.toastText, juce::String (c.message));
        EXPECT_DOUBLE_EQ (view.toastSecondsLeft, 2.5);

        // Changing the source after the copy shows that the other slot holds its own copy: in the
        // first case A goes to -8 dB while B still reads 4.
        setPlain (processor, "b0gain", -8.0f);
        processor.selectAbSlot (1 - c.activeSlot);
        EXPECT_NEAR (processor.getParameterValue ("b0gain"), 4.0f + (float)c.activeSlot, 1e-3f) << c.message;
    }
}

TEST_F (MainViewControls, UndoAndRedoButtonsFollowTheHistoryAndActOnIt)
{
    refreshReadouts();
    EXPECT_FALSE (view.undoButton.isEnabled());
    EXPECT_FALSE (view.redoButton.isEnabled());

    // The helper opens its own undo transaction and flushes the parameters into the state tree at
    // once. Without that flush the edit would reach the tree, and with it the undo history, only
    // on a later timer call.
    editParameter ("mix", 0.4f);
    refreshReadouts();
    EXPECT_TRUE (view.undoButton.isEnabled());
    EXPECT_FALSE (view.redoButton.isEnabled());

    view.undoButton.onClick();
    EXPECT_NEAR (processor.getParameterValue ("mix"), 1.0f, 1e-4f);
    refreshReadouts();
    EXPECT_FALSE (view.undoButton.isEnabled());
    EXPECT_TRUE (view.redoButton.isEnabled());

    view.redoButton.onClick();
    EXPECT_NEAR (processor.getParameterValue ("mix"), 0.4f, 1e-4f);
    refreshReadouts();
    EXPECT_TRUE (view.undoButton.isEnabled());
    EXPECT_FALSE (view.redoButton.isEnabled());
}

TEST_F (MainViewControls, PresetArrowsWrapAroundTheFactoryProgramsAndCloseTheCard)
{
    processor.loadFactoryPreset (95);
    // Only the property is set here, which is enough to make the view treat a user preset as
    // loaded while the current program stays 95.
    processor.parameters.state.setProperty ("userPresetName", "Vox", nullptr);
    setBand (processor, 0, {kindEq, 0, 500.0f, 6.0f});
    view.setTab (0);
    view.spectrum.selectBand (0);

    // The arrows step from the current program even while a user preset is loaded.
    view.nextPresetButton.onClick();
    // 95 is the last program, so the next one is 0, and going back from 0 gives 95 again.
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_FALSE (processor.parameters.state.hasProperty ("userPresetName"));
    EXPECT_EQ (view.spectrum.cardBand, -1);

    view.prevPresetButton.onClick();
    EXPECT_EQ (processor.getCurrentProgram(), 95);
    view.prevPresetButton.onClick();
    EXPECT_EQ (processor.getCurrentProgram(), 94);

    refreshReadouts();
    EXPECT_EQ (view.presetNameButton.getButtonText(), getFactoryPresets()[94].name);
}

TEST_F (MainViewControls, PresetArrowsBrowseOnlyFactoryFavouritesWhenAskedTo)
{
    const auto& table = getFactoryPresets();
    view.favourites.toggle (table[3].name, false);
    view.favourites.toggle (table[40].name, false);
    view.favourites.toggleOnlyFavourites();

    processor.loadFactoryPreset (3);
    view.nextPresetButton.onClick();
    EXPECT_EQ (processor.getCurrentProgram(), 40);
    view.nextPresetButton.onClick();
    EXPECT_EQ (processor.getCurrentProgram(), 3);

    // Program 10 is not a favourite. The arrow moves on to the next favourite after it, 40, and
    // does not start again from the first one, 3.
    processor.loadFactoryPreset (10);
    view.nextPresetButton.onClick();
    EXPECT_EQ (processor.getCurrentProgram(), 40);

    // Switched off from the menu, the arrows walk every program again.
    view.handlePresetMenuResult (ui::presetMenuIds::favouritesOnly, {});
    view.nextPresetButton.onClick();
    EXPECT_EQ (processor.getCurrentProgram(), 41);
}

TEST_F (MainViewControls, StarTogglesTheCurrentPresetsKeyInTheSharedFile)
{
    const auto& table = getFactoryPresets();
    processor.loadFactoryPreset (7);

    view.favouriteStar.onClick();
    // The file holds one key per line, each closed by CR LF. The prefix tells factory presets from
    // user presets, so two of the same name stay apart.
    EXPECT_EQ (favouritesFileForTests().loadFileAsString(), "factory:" + table[7].name.trim() + "\r\n");
    refreshReadouts();
    EXPECT_TRUE (view.favouriteStar.isFavourite);

    // The program is still 7, but with a user preset name in the state the star stands for
    // "user:Vox", which is not a favourite yet.
    processor.parameters.state.setProperty ("userPresetName", "Vox", nullptr);
    refreshReadouts();
    EXPECT_FALSE (view.favouriteStar.isFavourite);

    view.favouriteStar.onClick();
    EXPECT_TRUE (view.favourites.keys.contains ("user:Vox"));
    refreshReadouts();
    EXPECT_TRUE (view.favouriteStar.isFavourite);

    view.favouriteStar.onClick();
    EXPECT_FALSE (view.favourites.keys.contains ("user:Vox"));
    // Removing the user key must leave the factory key written at the start of the test in the
    // file.
    EXPECT_EQ (favouritesFileForTests().loadFileAsString(), "factory:" + table[7].name.trim() + "\r\n");
}

//==============================================================================
// A capture of n loud frames of one flat spectrum, as the editor's frame tick would gather.
void fillCapture (PowerAccumulator& accumulator, int frames, float levelDb)
{
    // All frames are equal, so the average is levelDb however many are added and the tests can
    // expect that exact level.
    LogSpectrum frame;
    frame.fill (levelDb);

    for (int i = 0; i < frames; ++i)
        accumulatePower (accumulator, frame);
}

LogSpectrum referenceWithBump()
{
    LogSpectrum values;

    // A bell 8 dB high over a flat -30 dB: -22 dB at point 150, about -27 dB 12 points to either
    // side, and practically flat 50 points away.
    for (int i = 0; i < numReferencePoints; ++i)
        values[(size_t)i] = -30.0f + 8.0f * std::exp (-std::pow ((float)(i - 150) / 12.0f, 2.0f));

    return values;
}

TEST_F (MainViewControls, FromSidechainTakesTheAverageOnlyOnceItHasEnoughFrames)
{
    struct Case
    {
        int sidechainFrames;
        const char* message;
        const char* referenceName;
    };

    // The limit is eight frames. Below it the button must leave both the old reference and its
    // name alone, hence 7 as well as 0.
    const Case cases[] = {
        {0, "No sidechain signal yet - play the reference into the sidechain", "mix.wav"},
        {7, "No sidechain signal yet - play the reference into the sidechain", "mix.wav"},
        {8, "Reference: sidechain average", "Sidechain"},
    };

    for (const auto& c : cases)
    {
        processor.matchReference = referenceWithBump();
        processor.hasMatchReference = true;
        processor.parameters.state.setProperty ("matchRefName", "mix.wav", nullptr);
        // The capture adds up, so it has to be emptied for each case; otherwise the last one would
        // hold 7 + 8 frames and no longer test the limit.
        processor.sidechainCapture = {};
        fillCapture (processor.sidechainCapture, c.sidechainFrames, -20.0f);

        view.fromSidechainButton.onClick();
        EXPECT_EQ (view.toastText, juce::String (c.message));
        EXPECT_EQ (processor.parameters.state["matchRefName"].toString(), juce::String (c.referenceName));
        EXPECT_TRUE (processor.hasMatchReference);
    }

    // The bump reference is close to -30 dB at point 100, so -20 dB here shows that the last case
    // replaced the values and not just the name.
    EXPECT_NEAR (processor.matchReference[100], -20.0f, 1e-3f);
}

TEST_F (MainViewControls, CaptureThisAndUseCapturedShareTheCaptureFile)
{
    fillCapture (processor.capture, 7, -24.0f);
    view.captureButton.onClick();
    EXPECT_EQ (view.toastText, juce::String ("This track's average is saved - open SYLVARET on another track and press USE CAPTURED"));
    EXPECT_FALSE (capturedReferenceFile().existsAsFile()); // too few frames: the message still says saved

    view.useCapturedButton.onClick();
    EXPECT_EQ (view.toastText, juce::String ("Nothing captured yet - press CAPTURE THIS on the reference track's SYLVARET"));
    EXPECT_FALSE (processor.hasMatchReference);

    // The seven frames from before are still held, so a single frame more makes the eight that are
    // needed for the file.
    fillCapture (processor.capture, 1, -24.0f);
    view.captureButton.onClick();
    ASSERT_TRUE (capturedReferenceFile().existsAsFile());

    // Another instance on another track picks it up.
    PreparedProcessor otherHost;
    // The second processor has a state of its own; the capture file is the only way the level can
    // get from one to the other.
    SylvaretEditor otherEditor (otherHost.processor);
    otherEditor.mainView.useCapturedButton.onClick();
    EXPECT_EQ (otherEditor.mainView.toastText, juce::String ("Reference: the track captured in another SYLVARET"));
    EXPECT_TRUE (otherHost.processor.hasMatchReference);
    EXPECT_NEAR (otherHost.processor.matchReference[10], -24.0f, 0.01f);

    // A broken file leaves the reference as it was.
    capturedReferenceFile().replaceWithText ("1 2 3");
    // A name no button would write makes it visible if the failed load touches the state.
    otherHost.processor.parameters.state.setProperty ("matchRefName", "kept", nullptr);
    otherEditor.mainView.useCapturedButton.onClick();
    EXPECT_EQ (otherEditor.mainView.toastText, juce::String ("Nothing captured yet - press CAPTURE THIS on the reference track's SYLVARET"));
    EXPECT_EQ (otherHost.processor.parameters.state["matchRefName"].toString(), juce::String ("kept"));
}

TEST_F (MainViewControls, RelearnForgetsTheCaptureButKeepsTheLastAverageOnShow)
{
    fillCapture (processor.capture, 12, -18.0f);
    processor.capturedSeconds = 6.5;
    processor.capturedSpectrum.fill (-18.0f);

    view.relearnButton.onClick();
    EXPECT_EQ (view.toastText, juce::String ("Learning this track again - play it for a few seconds"));
    // Count and sums have to be cleared together, since sums left over from before would shift the
    // next average.
    EXPECT_EQ (processor.capture.count, 0.0);
    EXPECT_TRUE (std::all_of (processor.capture.sums.begin(), processor.capture.sums.end(), [] (double s)
                              { return s == 0.0; }));
    EXPECT_EQ (processor.getCapturedSeconds(), 0.0);
    EXPECT_FLOAT_EQ (processor.capturedSpectrum[0], -18.0f);
}

TEST_F (MainViewControls, MatchRefusesWithoutAReferenceOrEnoughListeningAndOtherwiseWritesBands)
{
    // Counts the bands that are switched on. The checks below compare against the count at the
    // start, so they hold whatever bands a new processor begins with.
    const auto bandsOn = [this]
    {
        auto on = 0;

        for (int b = 0; b < numBands; ++b)
            on += processor.getParameterValue (bandParameterId (b, "on")) >= 0.5f ? 1 : 0;

        return on;
    };

    const auto before = bandsOn();

    view.matchButton.onClick();
    EXPECT_EQ (view.toastText, juce::String ("Pick a reference first: drop a file, FROM SC or USE CAPTURED"));

    processor.matchReference = referenceWithBump();
    processor.hasMatchReference = true;
    fillCapture (processor.capture, 10, -30.0f);
    processor.capturedSpectrum.fill (-30.0f);
    // Just under the limit of 3 seconds, with everything else a match needs already in place, so
    // the listening time is the only reason left to refuse.
    processor.capturedSeconds = 2.9;

    view.matchButton.onClick();
    EXPECT_EQ (view.toastText, juce::String ("Play this track for a few seconds first"));
    EXPECT_EQ (bandsOn(), before);

    processor.capturedSeconds = 3.0;
    // No notification is sent, so the limit of four bands can only take effect if the click itself
    // reads the box.
    view.matchBandsBox.setSelectedId (4, juce::dontSendNotification);
    view.matchButton.onClick();

    const auto written = bandsOn() - before;
    EXPECT_GE (written, 1);
    EXPECT_LE (written, 4);
    EXPECT_EQ (view.toastText, "MATCH wrote " + juce::String (written) + " EQ bands (undo to remove)");
    EXPECT_EQ (processor.undoManager.getUndoDescription(), juce::String ("Match"));

    // A single undo has to remove all the bands at once, so the whole match must be written as one
    // transaction.
    processor.undoManager.undo();
    EXPECT_EQ (bandsOn(), before);

    // Nothing left to correct.
    processor.matchReference = processor.capturedSpectrum;
    view.matchButton.onClick();
    EXPECT_EQ (view.toastText, juce::String ("Already close to the reference (or no free bands)"));
    EXPECT_EQ (bandsOn(), before);
}
} // namespace
