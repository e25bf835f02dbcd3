/*
 * Connects the settings page's controls to the plugin's state and paints the text around them. The
 * quality box is bound to its parameter by an attachment, while speed, tilt, refresh and tooltips
 * are properties of the state tree that small handlers write. showDisplaySettings goes the other
 * way and brings the controls in line with the state without triggering those handlers. Set-up
 * fills the boxes, shows the state and only then installs the handlers, so opening the editor
 * writes nothing back through them.
 */
#include "editor/SettingsOverlay.h"

#include "editor/MainViewPainting.h"
#include "editor/SylvaretUI.h"
#include "processor/SylvaretProcessor.h"

namespace ui
{
namespace
{
    constexpr int tooltipDelayOnMs = 600;
    constexpr int tooltipDelayOffMs = 1000000; // never reached in practice: no tooltip shows
    constexpr double messageSeconds = 2.5;

    juce::Font labelFont()
    {
        return juce::Font (13.0f, juce::Font::plain);
    }
} // namespace

// Each bound belongs to the item above it: 3.9 gives 1, 4.0 and 4.5 give 2, and 5.0 gives 3. For
// the four values in tiltChoices this is the exact inverse of what onTiltChanged stores.
int tiltIndexFor (double dbPerOctave)
{
    if (dbPerOctave < 1.0)
        return 0;

    if (dbPerOctave < 4.0)
        return 1;

    if (dbPerOctave < 5.0)
        return 2;

    return 3;
}

juce::String settingsInformationText (int resonanceFftSize)
{
    // The size comes in as an argument, so the text is built anew with the suppressor's current
    // value on each paint of the page.
    return juce::String ("Tessvale SYLVARET ") + JucePlugin_VersionString + "  -  free.\n\n" + "Latency: 0 samples. While RESONANCE is on: " + juce::String (resonanceFftSize) + " samples (reported to the host).\n" + "Sidechain: in Ableton pick the source track in the plugin's Sidechain input; in Logic use the plugin's "
                                                                                                                                                                                                                        "Side Chain menu. " +
           "EQ bands with EXT SC on then react to it; without a sidechain they simply stay still.\n" + "MATCH EQ: drop an audio file on SYLVARET, take the sidechain average, or CAPTURE a track in one "
                                                                                                       "instance and USE CAPTURED in another.\n" +
           "The display follows your screen's refresh (vsync) and only redraws what moves. " + "SAVE AS MY DEFAULT stores these settings for new instances. Presets: Music/Tessvale Audio/Sylvaret Presets.";
}

//==============================================================================
void SylvaretUI::setUpSettingsOverlay()
{
    // A z-order of -1 puts each child in front of those added before it.
    for (auto* child : std::initializer_list<juce::Component*>{
             &qualityBox, &speedBox, &tiltBox, &fpsBox, &tooltipsToggle, &saveDefaultButton,
             &factorySettingsButton, &openPresetFolderButton, &settingsCloseButton})
        settingsOverlay.addAndMakeVisible (child, -1);

    qualityBox.addItemList ({"2x (light CPU)", "4x (high quality)", "8x (maximum)"}, 1);
    // The attachment selects the parameter's current choice as soon as it is made, so the items
    // have to be in the box first.
    qualityAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        processor.parameters, "quality", qualityBox);

    // Item ids start at 1 because JUCE keeps id 0 for "nothing selected". The state stores the
    // index, which starts at 0.
    speedBox.addItemList ({"Slow", "Medium", "Fast"}, 1);
    tiltBox.addItemList ({"0 dB/oct", "3 dB/oct", "4.5 dB/oct", "6 dB/oct"}, 1);

    // Item order is the order the frame pacing reads "fps" in: 60, 120, 30.
    fpsBox.addItemList ({"60 fps (smooth)", "120 fps (ProMotion displays)", "30 fps (lightest)"}, 1);

    // Comes after the items, which it selects by index, and before the handlers are assigned.
    showDisplaySettings();

    speedBox.onChange = [this]
    { onSpeedChanged(); };
    tiltBox.onChange = [this]
    { onTiltChanged(); };
    fpsBox.onChange = [this]
    { onFpsChanged(); };
    tooltipsToggle.onClick = [this]
    { onTooltipsToggled(); };
    saveDefaultButton.onClick = [this]
    { onSaveDefaultClicked(); };
    factorySettingsButton.onClick = [this]
    { onFactorySettingsClicked(); };
    openPresetFolderButton.onClick = [this]
    { onOpenPresetFolderClicked(); };
    settingsCloseButton.onClick = [this]
    { onSettingsCloseClicked(); };
}

// The boxes show what the state holds now: A/B, a host's state and FACTORY SETTINGS change it
// under an open editor. Values out of range show as the setting the display and the pacing
// actually use (speed: "Fast" above 1; refresh: 60 fps for anything but 1 and 2).
void SylvaretUI::showDisplaySettings()
{
    const auto& state = processor.parameters.state;
    // Changing the box silently keeps a value read from the state from being written straight
    // back, which would replace an out-of-range value or an in-between tilt by the item shown for
    // it.
    const auto show = [] (juce::ComboBox& box, int index)
    {
        if (box.getSelectedItemIndex() != index)
            box.setSelectedItemIndex (index, juce::dontSendNotification);
    };

    const auto speed = (int)state.getProperty ("anaSpeed", 1);
    show (speedBox, speed == 0 ? 0 : (speed == 1 ? 1 : 2));
    // A stored tilt of 4.2, for example, shows as "4.5 dB/oct" and stays 4.2 in the state until
    // the user picks an item.
    show (tiltBox, tiltIndexFor ((double)state.getProperty ("anaTilt", 4.5)));

    const auto fps = (int)state.getProperty ("fps", 0);
    show (fpsBox, fps == 1 || fps == 2 ? fps : 0);

    const auto tooltipsOn = (bool)state.getProperty ("tooltips", true);
    tooltipsToggle.setToggleState (tooltipsOn, juce::dontSendNotification);
    // The tooltip window is kept in both cases; only its delay changes, so this has to follow the
    // property whenever the state does.
    tooltipWindow.setMillisecondsBeforeTipAppears (tooltipsOn ? tooltipDelayOnMs : tooltipDelayOffMs);
}

void SylvaretUI::onSetupClicked()
{
    // The page toggles, but help is hidden either way, so the two overlays do not lie on top of
    // each other.
    settingsOverlay.setVisible (!settingsOverlay.isVisible());
    helpOverlay.setVisible (false);
}

void SylvaretUI::onSpeedChanged()
{
    // SpectrumView::analyse reads this property each time it runs, so the new fall rate applies
    // from the next tick. The null argument means that no undo step is recorded.
    processor.parameters.state.setProperty ("anaSpeed", speedBox.getSelectedItemIndex(), nullptr);
}

void SylvaretUI::onTiltChanged()
{
    // Unlike speed and refresh, the state holds the tilt itself and not the index: item 2 stores
    // 4.5. The limit turns the -1 of an empty selection into the first item.
    const auto index = juce::jlimit (0, (int)tiltChoices.size() - 1, tiltBox.getSelectedItemIndex());
    processor.parameters.state.setProperty ("anaTilt", tiltChoices[(size_t)index], nullptr);
}

void SylvaretUI::onFpsChanged()
{
    processor.parameters.state.setProperty ("fps", fpsBox.getSelectedItemIndex(), nullptr);
}

void SylvaretUI::onTooltipsToggled()
{
    const auto on = tooltipsToggle.getToggleState();
    processor.parameters.state.setProperty ("tooltips", on, nullptr);
    tooltipWindow.setMillisecondsBeforeTipAppears (on ? tooltipDelayOnMs : tooltipDelayOffMs);
}

void SylvaretUI::onSaveDefaultClicked()
{
    if (processor.saveSettings())
        showToast ("Saved: new SYLVARET instances start with these settings", messageSeconds);
    else
        showToast ("Could not save the settings", messageSeconds);
}

void SylvaretUI::onFactorySettingsClicked()
{
    // The state is reset before any control is touched, because the two show calls at the end read
    // it back.
    processor.resetSettings();
    showToast ("Factory settings restored", messageSeconds);

    // The handlers write the same defaults again once the boxes announce their change; the
    // quality box follows the parameter through its attachment.
    speedBox.setSelectedItemIndex (1, juce::sendNotificationAsync);
    // Index 2 is 4.5 dB per octave, the same value showDisplaySettings falls back to when the
    // property is missing.
    tiltBox.setSelectedItemIndex (2, juce::sendNotificationAsync);
    rangeBox.setSelectedItemIndex (1, juce::sendNotificationAsync);
    fpsBox.setSelectedItemIndex (0, juce::sendNotificationAsync);

    // The reset also switched tooltips and every analyser source back on: the switches that
    // show them must not go on claiming otherwise.
    showDisplaySettings();
    showAnalyserSettings();
}

void SylvaretUI::onOpenPresetFolderClicked()
{
    // Asked to reveal even when it could not be made: the system says what it can.
    const auto folder = SylvaretProcessor::presetsFolder();
    // Creating a folder that already exists succeeds without changing it, so this needs no check
    // beforehand.
    folder.createDirectory();
    folder.revealToUser();
}

void SylvaretUI::onSettingsCloseClicked()
{
    settingsOverlay.setVisible (false);
}

void SylvaretUI::paintSettingsOverlay (juce::Graphics& g)
{
    const auto bounds = settingsOverlay.getLocalBounds();
    paintOverlayFrame (g, bounds.toFloat(), look, "SETTINGS");

    g.setFont (labelFont());
    g.setColour (juce::Colour (palette::dimText));

    const std::pair<const char*, int> labels[] = {
        {"Overtone oversampling", 74}, {"Analyzer speed", 110}, {"Analyzer tilt", 146}, {"Display refresh", 182}};

    for (const auto& [text, y] : labels)
        g.drawText (text, 32, y, 200, 24, juce::Justification::centredLeft, true);

    // The text starts at x 520 and leaves 32 units free on the right, hence 552: a page 1000 wide
    // gives it 448. It wraps to at most 16 lines within the 260 units of height.
    g.drawFittedText (settingsInformationText (processor.suppressorFftSize.load()),
                      520, 70, bounds.getWidth() - 552, 260, juce::Justification::topLeft, 16);
}
} // namespace ui
