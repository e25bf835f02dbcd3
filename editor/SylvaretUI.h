#pragma once

#include "editor/Favourites.h"
#include "editor/LayerCache.h"
#include "editor/Look.h"
#include "editor/MotionEditor.h"
#include "editor/SpectrumView.h"
#include "editor/Widgets.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class SylvaretProcessor;

namespace ui
{
// The editor's main view, laid out once in its 1180 x 720 design space: header, tabs,
// display, bottom and output panels. The display's vertical blank paces all its refresh work.
class SylvaretUI final : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    explicit SylvaretUI (SylvaretProcessor& processor);
    ~SylvaretUI() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void setTab (int tab);
    void showToast (const juce::String& text, double seconds);
    void onVBlank (double timestampSeconds);
    void tick (double dtSeconds);
    void layoutPanels();

    juce::String presetDisplayName (bool& isUserPreset) const;

    // The settings and help overlays: opening, their controls, and their pages.
    void onSetupClicked();
    void onHelpClicked();
    void onSpeedChanged();
    void onTiltChanged();
    void onFpsChanged();
    void onTooltipsToggled();
    void onSaveDefaultClicked();
    void onFactorySettingsClicked();
    void onOpenPresetFolderClicked();
    void onSettingsCloseClicked();
    void onHelpCloseClicked();
    void paintSettingsOverlay (juce::Graphics& g);
    void paintHelpOverlay (juce::Graphics& g);

    struct TabInfo
    {
        const char* text;
        int width;
        const char* panelTitle;
        const char* tooltip;
    };

    // One row per tab; the index is also the display's page and the accent's kind.
    static const std::array<TabInfo, 9> tabs;

    // What the header, analyser row and match page do when used (MainViewControls.cpp).
    // SETUP and "?" open the overlays through onSetupClicked and onHelpClicked, which come
    // with the overlays themselves.
    void onPreviousPreset();
    void onNextPreset();
    void onPresetNameClicked();
    void onSaveClicked();
    void toggleFavourite();
    void onSlotAClicked();
    void onSlotBClicked();
    void onCopyClicked();
    void onUndoClicked();
    void onRedoClicked();
    void onSourceToggled (juce::Button& button, const juce::Identifier& property);
    void onFreezeToggled();
    void onRangeChanged();
    void onFromSidechainClicked();
    void onUseCapturedClicked();
    void onCaptureClicked();
    void onRelearnClicked();
    void onMatchClicked();

    // Presets and favourites (PresetBrowser.cpp). The menu's user preset list maps ids from
    // 10001 on to files; its callback keeps a copy, so the ids stay valid whatever the folder
    // does meanwhile.
    void browsePreset (int direction);
    juce::PopupMenu buildPresetMenu (juce::Array<juce::File>& userPresets);
    void showPresetMenu();
    void handlePresetMenuResult (int id, const juce::Array<juce::File>& userPresets);
    juce::String saveDialogInitialName() const;
    std::unique_ptr<juce::AlertWindow> createSaveDialog();
    void showSaveDialog();
    void saveDialogFinished (int result, const juce::String& enteredName);
    void loadPresetChosen (const juce::File& chosen);

    // A cover over the display that draws whatever its owner hands it (settings, help).
    class Overlay final : public juce::Component
    {
    public:
        Overlay();
        ~Overlay() override;

        void paint (juce::Graphics& g) override;

        std::function<void (juce::Graphics&)> onPaint;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Overlay)
    };

    SylvaretProcessor& processor;
    Look look;
    Favourites favourites;
    juce::Image logo;
    juce::TooltipWindow tooltipWindow{this, 600};

    juce::TextButton prevPresetButton{"<"}, nextPresetButton{">"}, presetNameButton,
        saveButton{"SAVE"}, slotAButton{"A"}, slotBButton{"B"}, copyButton{"COPY"},
        undoButton{"UNDO"}, redoButton{"REDO"}, setupButton{"SETUP"}, helpButton{"?"};
    tessvale::FavouriteStar favouriteStar{"Favourite"};

    std::array<juce::TextButton, 9> tabButtons;
    int currentTab = 0;

    SpectrumView spectrum;

    juce::TextButton inButton{"IN"}, outButton{"OUT"}, scButton{"SC"}, harmButton{"HARM"}, freezeButton{"FREEZE"};
    juce::ComboBox rangeBox;

    juce::TextButton fromSidechainButton{"FROM SC"}, useCapturedButton{"USE CAPTURED"},
        captureButton{"CAPTURE THIS"}, relearnButton{"RE-LEARN"}, matchButton{"MATCH"};
    juce::ComboBox matchBandsBox;
    Knob matchAmountKnob{"AMOUNT", false, juce::Colour (palette::gold)};

    Pill layerOnPill{"ON", true}, layerSoloPill{"SOLO", false}, followPitchPill{"FOLLOW PITCH", false};
    Knob layerLevelKnob{"LEVEL", true, juce::Colour (palette::gold)};
    Knob layerLowCutKnob{"LOW CUT", false, juce::Colour (palette::gold)};
    Knob layerHighCutKnob{"HIGH CUT", false, juce::Colour (palette::gold)};
    Knob layerWidthKnob{"WIDTH", false, juce::Colour (palette::gold)};
    Knob layerPunchKnob{"PUNCH", true, juce::Colour (palette::gold)};
    Knob followAmountKnob{"AMOUNT", false, juce::Colour (palette::gold)};
    Bars followHarmonicsBars;

    Segmented qualitySelector{juce::StringArray{"2x", "4x", "8x"}};
    Knob saturationLevelKnob{"LAYER", true, juce::Colour (palette::gold)};
    Pill saturationSoloPill{"SOLO", false};

    Pill resoOnPill{"ON", true}, resoListenPill{"LISTEN", false};
    Knob resoDepthKnob{"DEPTH", false, juce::Colour (palette::gold)};
    Knob resoSharpKnob{"SHARP", false, juce::Colour (palette::gold)};
    Knob resoSelectKnob{"SELECT", false, juce::Colour (palette::gold)};
    Knob resoFocusLoKnob{"FOCUS LO", false, juce::Colour (palette::gold)};
    Knob resoFocusHiKnob{"FOCUS HI", false, juce::Colour (palette::gold)};
    Knob resoAttackKnob{"ATTACK", false, juce::Colour (palette::gold)};
    Knob resoReleaseKnob{"RELEASE", false, juce::Colour (palette::gold)};
    Knob resoLiftKnob{"LIFT", false, juce::Colour (palette::gold)};

    MotionLanes motionLanes;

    Knob outputKnob{"OUTPUT", true, juce::Colour (palette::gold)};
    Knob mixKnob{"MIX", false, juce::Colour (palette::gold)};
    Pill autoGainPill{"AUTO GAIN", false}, deltaPill{"DELTA", false};
    Meter inMeter, outMeter;

    Overlay settingsOverlay, helpOverlay;

    juce::ComboBox qualityBox, speedBox, tiltBox, fpsBox;
    juce::ToggleButton tooltipsToggle{"Tooltips"};
    juce::TextButton saveDefaultButton{"SAVE AS MY DEFAULT"}, factorySettingsButton{"FACTORY SETTINGS"},
        openPresetFolderButton{"OPEN PRESET FOLDER"}, settingsCloseButton{"CLOSE"}, helpCloseButton{"CLOSE"};

    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> qualityAttachment;
    std::unique_ptr<juce::FileChooser> presetChooser;

    juce::Rectangle<int> bottomPanelBounds, outputPanelBounds, tabBarBounds;

    // The background, header and panel frames, drawn from an image between tab changes.
    LayerCache backdrop;

    // Off paints the controls straight into the view each frame (a reference for tests).
    void cacheControlImages (bool on);

    juce::String toastText;
    double toastSecondsLeft = 0.0;

    double lastVBlankTime = 0.0;
    double frameTimeAccumulated = 0.0; // since the last frame: what the next one is handed
    double frameCredit = 0.0;          // toward the next frame, with what earlier blanks overshot
    double readoutTimer = 0.0;
    double referenceTimer = 0.0;

    // Last member: destroyed first, so no frame reaches a half-destroyed view.
    juce::VBlankAttachment vblank;

private:
    void refreshReadouts();
    void showAnalyserSettings();
    void showDisplaySettings();
    void paintBackdrop (juce::Graphics& g);
    void drawBackdrop (juce::Graphics& g);
    juce::int64 backdropKey() const;
    void wireControls();
    void bindPageWidgets();
    void setUpSettingsOverlay();
    void setUpHelpOverlay();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SylvaretUI)
};
} // namespace ui
