/*
 * Drives the settings and help overlays of a real editor through its buttons and boxes, then
 * checks the state tree, the parameters, the message line and the settings file on disk. The
 * fixture holds one processor and one editor on it. Stored settings live in the processor, so a
 * test can change a property, rebuild the editor and read what the new boxes show. Button clicks
 * and changes made on the parameter side need a turn of the message loop before they can be
 * checked, while box choices are sent synchronously and can be read at once.
 */
#include "editor/SettingsOverlay.h"

#include "EditorTestHelpers.h"
#include "processor/SettingsFile.h"

#include <gtest/gtest.h>

using namespace editor_testing;

namespace
{
void pump()
{
    // Runs the loop for five milliseconds, which delivers what is already queued and then hands
    // control back to the test.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

void click (juce::Button& button)
{
    button.triggerClick(); // delivered through the message loop, as a real click is
    // Without this turn of the loop the caller's next check would run before the button's handler
    // had.
    pump();
}

// The members are built from top to bottom, each from the one above, and destroyed in reverse, so
// the editor goes before the processor it is attached to. The view pointer looks into the editor
// and dies with it.
struct OverlayFixture : public ::testing::Test
{
    PreparedProcessor host;
    SylvaretProcessor& processor = host.processor;
    juce::ValueTree& state = processor.parameters.state;
    std::unique_ptr<SylvaretEditor> editor = std::make_unique<SylvaretEditor> (processor);
    ui::SylvaretUI* view = &editor->mainView;

    ~OverlayFixture() override
    {
        // The settings file would make every later processor of this run start differently.
        settingsFile().deleteFile();
    }

    // A new editor on the same processor, as when the host reopens the window.
    void reopen()
    {
        // The old editor must go first: assigning straight away would build the new one while the
        // old one was still attached to the processor.
        editor.reset();
        editor = std::make_unique<SylvaretEditor> (processor);
        view = &editor->mainView;
    }

    // Reads the overlay's own flag; isShowing would also ask for a window on the desktop.
    bool settingsShown() const { return view->settingsOverlay.isVisible(); }
    bool helpShown() const { return view->helpOverlay.isVisible(); }
};

TEST_F (OverlayFixture, SetupAndHelpToggleTheirOwnOverlayAndHideTheOther)
{
    EXPECT_FALSE (settingsShown());
    EXPECT_FALSE (helpShown());

    click (view->setupButton);
    EXPECT_TRUE (settingsShown());
    click (view->setupButton);
    EXPECT_FALSE (settingsShown());

    click (view->helpButton);
    EXPECT_TRUE (helpShown());
    click (view->setupButton); // settings replace help
    EXPECT_TRUE (settingsShown());
    EXPECT_FALSE (helpShown());

    click (view->helpButton); // and help replaces settings
    EXPECT_TRUE (helpShown());
    EXPECT_FALSE (settingsShown());

    click (view->helpCloseButton);
    EXPECT_FALSE (helpShown());

    click (view->setupButton);
    click (view->settingsCloseButton);
    EXPECT_FALSE (settingsShown());
}

TEST_F (OverlayFixture, EscapeClosesBothOverlays)
{
    click (view->setupButton);
    // A true result marks the key as used, so it travels no further up the component tree.
    EXPECT_TRUE (view->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (settingsShown());

    click (view->helpButton);
    EXPECT_TRUE (view->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (helpShown());
}

TEST_F (OverlayFixture, OverlaysCoverTheDisplayAndHoldTheirControls)
{
    for (auto* overlay : {&view->settingsOverlay, &view->helpOverlay})
    {
        EXPECT_EQ (overlay->getBounds(), view->spectrum.getBounds());
        // The fixed numbers catch a layout change that moves the overlay and the display together,
        // which the comparison above would let through.
        EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (12, 90, 1156, 486));
    }

    const juce::Component* settingsChildren[] = {
        &view->qualityBox, &view->speedBox, &view->tiltBox, &view->fpsBox, &view->tooltipsToggle,
        &view->saveDefaultButton, &view->factorySettingsButton, &view->openPresetFolderButton, &view->settingsCloseButton};

    ASSERT_EQ (view->settingsOverlay.getNumChildComponents(), 9);

    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (view->settingsOverlay.getChildComponent (i), settingsChildren[i]) << i;

    ASSERT_EQ (view->helpOverlay.getNumChildComponents(), 1);
    EXPECT_EQ (view->helpOverlay.getChildComponent (0), &view->helpCloseButton);

    // In front of the display, behind the tab buttons.
    EXPECT_GT (view->getIndexOfChildComponent (&view->settingsOverlay), view->getIndexOfChildComponent (&view->spectrum));
    // Child indices grow towards the front.
    EXPECT_LT (view->getIndexOfChildComponent (&view->helpOverlay), view->getIndexOfChildComponent (&view->tabButtons[0]));
}

TEST_F (OverlayFixture, BoxesShowTheStoredSettingsWhenTheEditorOpens)
{
    struct Case
    {
        double tilt;
        int tiltIndex;
    };

    const char* tiltTexts[] = {"0 dB/oct", "3 dB/oct", "4.5 dB/oct", "6 dB/oct"};
    // The box does not take the nearest slope. 3.9 lies closer to 4.5 yet shows 3, and 5.0 lies
    // closer to 4.5 yet shows 6. The cases pin where the choice changes: between 0.5 and 1.0,
    // between 3.9 and 4.0, and between 4.5 and 5.0.
    const Case cases[] = {{4.5, 2}, {3.9, 1}, {0.5, 0}, {5.0, 3}, {0.0, 0}, {1.0, 1}, {4.0, 2}, {6.0, 3}};

    for (const auto& c : cases)
    {
        state.setProperty ("anaTilt", c.tilt, nullptr);
        reopen();
        EXPECT_EQ (view->tiltBox.getSelectedItemIndex(), c.tiltIndex) << c.tilt;
        EXPECT_EQ (view->tiltBox.getText(), juce::String (tiltTexts[c.tiltIndex]));
    }

    // Opening shows, never writes: the stored odd value survives.
    EXPECT_EQ ((double)state["anaTilt"], 6.0);

    state.setProperty ("anaSpeed", 2, nullptr);
    state.setProperty ("fps", 2, nullptr);
    state.setProperty ("tooltips", false, nullptr);
    // Quality is a parameter and not a property of the tree, so it is set by its plain value, the
    // index of the choice.
    setPlain (processor, "quality", 2.0f);
    reopen();

    EXPECT_EQ (view->speedBox.getText(), "Fast");
    EXPECT_EQ (view->fpsBox.getText(), "30 fps (lightest)");
    EXPECT_FALSE (view->tooltipsToggle.getToggleState());
    EXPECT_EQ (view->qualityBox.getText(), "8x (maximum)");

    // Defaults when the properties are missing.
    for (const auto* property : {"anaSpeed", "anaTilt", "fps", "tooltips"})
        state.removeProperty (property, nullptr);

    reopen();
    EXPECT_EQ (view->speedBox.getText(), "Medium");
    EXPECT_EQ (view->tiltBox.getText(), "4.5 dB/oct");
    EXPECT_EQ (view->fpsBox.getText(), "60 fps (smooth)");
    EXPECT_TRUE (view->tooltipsToggle.getToggleState());
}

TEST_F (OverlayFixture, ChoicesWriteTheStateTreeWithoutUndo)
{
    // Starts from an empty history, so the canUndo check at the end speaks only for the choices
    // made here.
    processor.undoManager.clearUndoHistory();

    // The synchronous notification runs the box's handler inside this call, so the tree can be
    // read on the next line without pumping.
    view->speedBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ ((int)state["anaSpeed"], 0);

    const double tilts[] = {0.0, 3.0, 4.5, 6.0};

    for (int i = 0; i < 4; ++i)
    {
        view->tiltBox.setSelectedItemIndex (i, juce::sendNotificationSync);
        EXPECT_EQ ((double)state["anaTilt"], tilts[i]);
    }

    view->fpsBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ ((int)state["fps"], 1);

    click (view->tooltipsToggle);
    EXPECT_FALSE ((bool)state["tooltips"]);
    click (view->tooltipsToggle);
    EXPECT_TRUE ((bool)state["tooltips"]);

    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (OverlayFixture, ThirtyFramesPerSecondTakesEffectAtOnce)
{
    view->fpsBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    ASSERT_EQ ((int)state["fps"], 2);

    // The message line counts down by each tick's frame time: on a 60 Hz display a tick now
    // comes on every second blank with a frame of 1/30 s.
    view->showToast ("x", 1.0);
    const auto start = 100.0;

    view->onVBlank (start); // the first blank counts 1/60 s: not yet a frame
    EXPECT_EQ (view->toastSecondsLeft, 1.0);
    view->onVBlank (start + 1.0 / 60.0);
    // Two blanks of 1/60 s fill one frame of 1/30 s, so one tick has passed and 1.0 is down to
    // about 0.967. The third blank is half a frame again and changes nothing; the fourth brings
    // about 0.933.
    EXPECT_NEAR (view->toastSecondsLeft, 1.0 - 1.0 / 30.0, 1e-9);
    view->onVBlank (start + 2.0 / 60.0);
    EXPECT_NEAR (view->toastSecondsLeft, 1.0 - 1.0 / 30.0, 1e-9);
    view->onVBlank (start + 3.0 / 60.0);
    EXPECT_NEAR (view->toastSecondsLeft, 1.0 - 2.0 / 30.0, 1e-9);
}

TEST_F (OverlayFixture, QualityBoxAndParameterMoveTogether)
{
    EXPECT_EQ (view->qualityBox.getNumItems(), 3);
    EXPECT_EQ (view->qualityBox.getItemText (0), "2x (light CPU)");
    EXPECT_EQ (view->qualityBox.getItemText (1), "4x (high quality)");

    view->qualityBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ ((int)processor.getParameterValue ("quality"), 2);

    setPlain (processor, "quality", 0.0f);
    // The change comes from the parameter's side here, so the loop gets a turn before the box is
    // read.
    pump();
    EXPECT_EQ (view->qualityBox.getSelectedItemIndex(), 0);
}

TEST_F (OverlayFixture, SaveAsMyDefaultWritesWhatNewInstancesStartWith)
{
    // A file left from elsewhere would make the existence check after the save meaningless.
    ASSERT_FALSE (settingsFile().existsAsFile());

    view->qualityBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    view->speedBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    view->tiltBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    view->fpsBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    click (view->tooltipsToggle);

    click (view->saveDefaultButton);
    EXPECT_EQ (view->toastText, "Saved: new SYLVARET instances start with these settings");
    EXPECT_EQ (view->toastSecondsLeft, 2.5);

    ASSERT_TRUE (settingsFile().existsAsFile());
    EXPECT_TRUE (settingsFile().getFullPathName().startsWith (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName()));

    // Each value checked on the new processor differs from its factory setting (quality 1, speed
    // 1, tilt 4.5, fps 0, tooltips on), so plain defaults cannot pass for loaded ones.
    SylvaretProcessor fresh;
    EXPECT_EQ ((int)fresh.getParameterValue ("quality"), 2);
    EXPECT_EQ ((int)fresh.parameters.state["anaSpeed"], 2);
    EXPECT_EQ ((double)fresh.parameters.state["anaTilt"], 0.0);
    EXPECT_EQ ((int)fresh.parameters.state["fps"], 1);
    EXPECT_FALSE ((bool)fresh.parameters.state["tooltips"]);
}

TEST_F (OverlayFixture, FactorySettingsDeleteTheFileAndResetEveryBox)
{
    view->qualityBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    view->speedBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    view->tiltBox.setSelectedItemIndex (3, juce::sendNotificationSync);
    view->fpsBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    click (view->tooltipsToggle);
    // These two have no control on the overlay, yet the factory reset covers them as well.
    state.setProperty ("anaRange", 3, nullptr);
    state.setProperty ("anaSc", false, nullptr);
    click (view->saveDefaultButton);
    ASSERT_TRUE (settingsFile().existsAsFile());

    click (view->factorySettingsButton);
    EXPECT_FALSE (settingsFile().existsAsFile());
    EXPECT_EQ (view->toastText, "Factory settings restored");
    EXPECT_EQ ((int)processor.getParameterValue ("quality"), 1);

    pump(); // the boxes announce their change asynchronously

    EXPECT_EQ (view->speedBox.getText(), "Medium");
    EXPECT_EQ (view->tiltBox.getText(), "4.5 dB/oct");
    EXPECT_EQ (view->fpsBox.getText(), "60 fps (smooth)");
    EXPECT_EQ (view->qualityBox.getText(), "4x (high quality)");
    EXPECT_TRUE (view->tooltipsToggle.getToggleState());
    EXPECT_TRUE (view->scButton.getToggleState());

    EXPECT_EQ ((int)state["anaSpeed"], 1);
    EXPECT_EQ ((double)state["anaTilt"], 4.5);
    EXPECT_EQ ((int)state["anaRange"], 1);
    EXPECT_EQ ((int)state["fps"], 0);
    EXPECT_TRUE ((bool)state["tooltips"]);
    EXPECT_TRUE ((bool)state["anaSc"]);

    // Without a file to delete it still resets and says so.
    view->showToast ({}, 0.0);
    // The message was emptied first, so the text can only come from this second click.
    click (view->factorySettingsButton);
    EXPECT_EQ (view->toastText, "Factory settings restored");
}

TEST (SettingsInformation, NamesVersionAndTheSuppressorsLatency)
{
    const auto text = ui::settingsInformationText (4096);
    EXPECT_TRUE (text.startsWith ("Tessvale SYLVARET 1.5.1  -  free.\n\nLatency: 0 samples. While RESONANCE is on: 4096 samples (reported to the host).\n"));
    EXPECT_TRUE (text.endsWith ("Presets: Music/Tessvale Audio/Sylvaret Presets."));
    // Blank lines count too, such as the one after the title.
    EXPECT_EQ (juce::StringArray::fromLines (text).size(), 6);
}
} // namespace
