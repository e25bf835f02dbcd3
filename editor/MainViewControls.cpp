#include "editor/EditorHelpers.h"
#include "editor/SylvaretUI.h"

#include "processor/SylvaretProcessor.h"

namespace ui
{
namespace
{
    constexpr double messageSeconds = 2.5;
    constexpr double matchMinimumSeconds = 3.0;

    struct SourceToggle
    {
        juce::TextButton SylvaretUI::*button;
        const char* property;
        const char* tooltip;
    };

    // The analyser sources the display draws, each a display setting in the state tree.
    constexpr SourceToggle sourceToggles[] = {
        {&SylvaretUI::inButton, "anaPre", "Input spectrum"},
        {&SylvaretUI::outButton, "anaPost", "Output spectrum"},
        {&SylvaretUI::scButton, "anaSc", "Sidechain spectrum + masking zones (where both share the same region)"},
        {&SylvaretUI::harmButton, "anaLayer", "Generated harmonics (everything the HARMONICS and SATURATION bands add)"},
    };

    const char* const rangeTexts[] = {"6 dB", "12 dB", "18 dB", "30 dB"};
} // namespace

// Runs before the pages are bound: header, analyser row, then the match page's buttons.
void SylvaretUI::wireControls()
{
    presetNameButton.setTooltip ("Presets: factory groups, FAVOURITES and MY PRESETS");
    presetNameButton.getProperties().set ("preset", true);
    saveButton.setTooltip ("Save the current sound as one of MY PRESETS");
    copyButton.setTooltip ("Copy this slot into the other (A/B compare)");

    // A and B show the active slot, which only the readout refresh sets.
    slotAButton.setClickingTogglesState (false);
    slotBButton.setClickingTogglesState (false);

    prevPresetButton.onClick = [this]
    { onPreviousPreset(); };
    nextPresetButton.onClick = [this]
    { onNextPreset(); };
    presetNameButton.onClick = [this]
    { onPresetNameClicked(); };
    saveButton.onClick = [this]
    { onSaveClicked(); };
    favouriteStar.onClick = [this]
    { toggleFavourite(); };
    slotAButton.onClick = [this]
    { onSlotAClicked(); };
    slotBButton.onClick = [this]
    { onSlotBClicked(); };
    copyButton.onClick = [this]
    { onCopyClicked(); };
    undoButton.onClick = [this]
    { onUndoClicked(); };
    redoButton.onClick = [this]
    { onRedoClicked(); };

    for (const auto& source : sourceToggles)
    {
        auto& button = this->*source.button;
        const juce::Identifier property (source.property);

        button.setClickingTogglesState (true);
        button.setTooltip (source.tooltip);
        button.getProperties().set ("flat", true);
        button.onClick = [this, &button, property]
        { onSourceToggled (button, property); };
    }

    // FREEZE starts off with every editor: the ghost belongs to this look at the track only.
    // Unlike the source toggles, which are mostly on, it is mostly off, and a flat button that
    // is off reads as plain text: it keeps a button's fill and outline.
    freezeButton.setClickingTogglesState (true);
    freezeButton.setTooltip ("Freeze: keep the current output spectrum as a dashed ghost to compare against");
    freezeButton.onClick = [this]
    { onFreezeToggled(); };

    for (int i = 0; i < (int)std::size (rangeTexts); ++i)
        rangeBox.addItem (juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + rangeTexts[i], i + 1);

    showAnalyserSettings();
    rangeBox.onChange = [this]
    { onRangeChanged(); };

    captureButton.setTooltip ("Save this track's spectrum so SYLVARET on another track can match to it");
    relearnButton.setTooltip ("Forget what was learnt about this track and listen again");
    matchButton.setTooltip ("Write EQ bands that move this track toward the reference (into free bands, undoable)");

    // The band count, like the amount, is the editor's own and starts afresh with every editor.
    matchBandsBox.addItem ("4 bands", 4);
    matchBandsBox.addItem ("6 bands", 6);
    matchBandsBox.addItem ("8 bands", 8);
    matchBandsBox.setSelectedId (6, juce::dontSendNotification);

    fromSidechainButton.onClick = [this]
    { onFromSidechainClicked(); };
    useCapturedButton.onClick = [this]
    { onUseCapturedClicked(); };
    captureButton.onClick = [this]
    { onCaptureClicked(); };
    relearnButton.onClick = [this]
    { onRelearnClicked(); };
    matchButton.onClick = [this]
    { onMatchClicked(); };
}

// The settings travel with A/B, host states and presets, so the row shows whatever the state
// holds now, not what it held when the editor opened. The display clamps the range the same way.
void SylvaretUI::showAnalyserSettings()
{
    const auto& state = processor.parameters.state;

    for (const auto& source : sourceToggles)
        (this->*source.button).setToggleState ((bool)state.getProperty (source.property, true), juce::dontSendNotification);

    const auto range = juce::jlimit (0, (int)std::size (rangeTexts) - 1, (int)state.getProperty ("anaRange", 1));

    if (rangeBox.getSelectedItemIndex() != range)
        rangeBox.setSelectedItemIndex (range, juce::dontSendNotification);
}

//==============================================================================
void SylvaretUI::onPreviousPreset()
{
    browsePreset (-1);
}

void SylvaretUI::onNextPreset()
{
    browsePreset (1);
}

void SylvaretUI::onPresetNameClicked()
{
    showPresetMenu();
}

void SylvaretUI::onSaveClicked()
{
    showSaveDialog();
}

// The other slot holds another state: a band card open now would show a band of the old one.
void SylvaretUI::onSlotAClicked()
{
    processor.selectAbSlot (0);
    spectrum.selectBand (-1);
}

void SylvaretUI::onSlotBClicked()
{
    processor.selectAbSlot (1);
    spectrum.selectBand (-1);
}

void SylvaretUI::onCopyClicked()
{
    processor.copyToOtherSlot();
    showToast (juce::String ("Copied ") + (processor.activeSlot != 0 ? "B to A" : "A to B"), messageSeconds);
}

void SylvaretUI::onUndoClicked()
{
    undoLastEdit (processor);
}

void SylvaretUI::onRedoClicked()
{
    redoLastEdit (processor);
}

void SylvaretUI::onSourceToggled (juce::Button& button, const juce::Identifier& property)
{
    processor.parameters.state.setProperty (property, button.getToggleState(), nullptr);
}

void SylvaretUI::onFreezeToggled()
{
    spectrum.freeze = freezeButton.getToggleState();
}

void SylvaretUI::onRangeChanged()
{
    processor.parameters.state.setProperty ("anaRange", rangeBox.getSelectedItemIndex(), nullptr);
}

//==============================================================================
void SylvaretUI::onFromSidechainClicked()
{
    if (processor.takeReferenceFromSidechain())
        showToast ("Reference: sidechain average", messageSeconds);
    else
        showToast ("No sidechain signal yet - play the reference into the sidechain", messageSeconds);
}

void SylvaretUI::onUseCapturedClicked()
{
    if (processor.loadCapturedReference())
        showToast ("Reference: the track captured in another SYLVARET", messageSeconds);
    else
        showToast ("Nothing captured yet - press CAPTURE THIS on the reference track's SYLVARET", messageSeconds);
}

// The processor writes the shared file only once it has enough frames; the message promises
// what the capture will be as soon as it has them. A write that failed is said as such.
void SylvaretUI::onCaptureClicked()
{
    if (processor.saveCapturedReference())
        showToast ("This track's average is saved - open SYLVARET on another track and press USE CAPTURED", messageSeconds);
    else
        showToast ("Could not save this track's average", messageSeconds);
}

void SylvaretUI::onRelearnClicked()
{
    // The last average stays on show until the new capture has enough frames to replace it.
    processor.capture = PowerAccumulator{};
    processor.capturedSeconds = 0.0;
    showToast ("Learning this track again - play it for a few seconds", messageSeconds);
}

void SylvaretUI::onMatchClicked()
{
    if (!processor.hasMatchReference)
    {
        showToast ("Pick a reference first: drop a file, FROM SC or USE CAPTURED", messageSeconds);
        return;
    }

    if (processor.getCapturedSeconds() < matchMinimumSeconds)
    {
        showToast ("Play this track for a few seconds first", messageSeconds);
        return;
    }

    const auto written = processor.applyMatch (matchBandsBox.getSelectedId(), (float)matchAmountKnob.slider.getValue());

    if (written <= 0)
        showToast ("Already close to the reference (or no free bands)", messageSeconds);
    else
        showToast ("MATCH wrote " + juce::String (written) + " EQ bands (undo to remove)", messageSeconds);
}
} // namespace ui
