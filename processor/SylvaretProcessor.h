#pragma once

#include "engine/BandEngine.h"
#include "processor/AnalyserFifo.h"
#include "processor/HostProgramNotifier.h"
#include "processor/MatchReference.h"
#include "processor/StateMirror.h"
#include "processor/StepPatterns.h"
#include "processor/UserEdits.h"
#include "processor/SpectrumAnalyser.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class SylvaretProcessor final : public juce::AudioProcessor,
                                public juce::AsyncUpdater,
                                public juce::AudioProcessorValueTreeState::Listener,
                                public juce::VST3ClientExtensions
{
public:
    SylvaretProcessor();
    ~SylvaretProcessor() override;

    const juce::String getName() const override { return "SYLVARET"; }

    void prepareToPlay (double newSampleRate, int samplesPerBlock) override;
    void releaseResources() override {}

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override { return 5.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void handleAsyncUpdate() override;
    void setIComponentHandler (Steinberg::FUnknown* handler) override { programNotifier.setComponentHandler (handler); }
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    // The latency the host hears about: the suppressor's FFT while it runs, else none.
    int latencyForCurrentSettings() const;

    // Parameter access and the bands' own step patterns.
    float getParameterValue (const juce::String& parameterId) const;
    int findFreeBand() const;
    float getStep (int band, int step) const;
    void setStep (int band, int step, float value);
    void clearSteps (int band);
    void loadStepsFromState();

    // A/B slots and the conversion of states saved by the earlier band layout.
    void selectAbSlot (int slot);
    void copyToOtherSlot();
    void migrateLegacyState();

    // Own patterns, the reference and the A/B slots travel with the project but are no
    // parameters: without this the host would not count their edits as changes to save.
    void markStateChanged();

    // Loads a factory program (index clamped to the table) over the current settings and tells
    // the host its current program changed; the host's own setCurrentProgram loads without that.
    void loadFactoryPreset (int index);

    // The per-user settings file and user preset files. The saves return false when the file
    // could not be written; it then stays as it was.
    bool saveSettings();
    void loadSettings();
    void resetSettings();
    bool saveUserPreset (const juce::File& file);
    bool loadUserPreset (const juce::File& file);
    static juce::File presetsFolder();

    // The match-EQ reference, the captures of this track and of the sidechain, and the fit.
    void loadReferenceFile (const juce::File& file);
    void updateReferenceAndCapture();
    // Why the newest file gave no reference, once; none otherwise.
    ReferenceProblem takeReferenceProblem();
    bool takeReferenceFromSidechain();
    // False only when the shared capture file could not be written (it then stays as it was);
    // with too few frames captured nothing is written, and that is no failure.
    bool saveCapturedReference();
    bool loadCapturedReference();
    int applyMatch (int maxBands, float amount);
    double getCapturedSeconds() const;

    std::array<float, numReferencePoints> matchReference{};
    std::array<float, numReferencePoints> capturedSpectrum{};
    // Written under stateLock with matchReference; the editor reads the flag without it.
    std::atomic<bool> hasMatchReference{false};
    std::atomic<bool> referenceLoading{false};

    juce::UndoManager undoManager{30000, 30};
    juce::AudioProcessorValueTreeState parameters;
    // Which of the parameter changes are the user's edits, the only ones the history keeps.
    UserEdits userEdits{parameters};
    BandEngine engine;

    AnalyserFifo preFifo, postFifo, sidechainFifo, layerFifo;
    std::atomic<float> inputPeak{0.0f};
    std::atomic<float> outputPeak{0.0f};
    std::atomic<int> soloBand{-1};
    std::atomic<bool> sidechainActive{false};

    SpectrumAnalyser analyser{analyserFftOrder};
    std::array<std::array<float, numReferencePoints>, 2> captureSpectra{};

    EngineParams engineParams;
    std::atomic<float> bandSteps[numBands][numSteps]{};
    std::atomic<bool> ownPattern[numBands]{};

    std::atomic<float>* bandParamValues[numBands][bandParamCount]{};
    std::atomic<float>* globalParamValues[numGlobalParams]{};
    std::atomic<float>* motionStepValues[numSteps]{};

    juce::ValueTree abSlots[2];
    std::atomic<int> activeSlot{0};
    int currentProgram = 0;
    std::atomic<int> currentQuality{1};
    // Set by a host's prepare on whatever thread it calls from; the editor reads them.
    std::atomic<double> sampleRate{48000.0};
    std::atomic<int> suppressorFftSize{2048};
    int maxBlockSize = 512;
    std::vector<float> monoBuffer;
    std::vector<float> analysisFrame;
    PowerAccumulator capture, sidechainCapture;
    std::int64_t lastPreTotal = 0, lastSidechainTotal = 0;
    double capturedSeconds = 0.0;
    std::array<float, numReferencePoints> pendingReference{};
    std::atomic<bool> pendingReady{false};
    juce::String pendingName;
    juce::CriticalSection referenceLock;
    // Why the newest file gave no reference, until the editor takes it; under referenceLock.
    ReferenceProblem pendingProblem = ReferenceProblem::none;
    // Counts the files dropped: an analysis whose number is no longer the newest stops.
    std::atomic<int> referenceRequest{0};

    // Guards the A/B trees, the current program and the reference while a state is saved or
    // loaded: a host may save from another thread while the editor switches slots. Never taken
    // on the audio thread, and never held while calling into the host.
    juce::CriticalSection stateLock;

    juce::ThreadPool workerPool{1};

    // The state tree's own properties as every thread sees them (see StateMirror).
    StateMirror stateProperties{parameters.state};

    // The state as the host saves it: the properties, one entry per parameter with its current
    // value, and no A/B child. Any thread.
    juce::ValueTree currentStateTree() const;

private:
    // Guards the engine's buffers and oversamplers between a host's prepare, on whatever thread
    // the host calls it, the rebuild for a new "quality" on the message thread, and the blocks:
    // the audio thread only tries it and plays silence when it cannot have it at once. Neither
    // side calls into the host while holding it.
    juce::CriticalSection engineLock;
    // The engine and the block buffers are sized: set at the end of a prepare, under engineLock.
    bool enginePrepared = false;

    void prepareEngine (double newSampleRate, int samplesPerBlock);
    bool readHostState (const void* data, int sizeInBytes);

    // Rebuilds the oversamplers for a new "quality" (message thread) and reports the latency of
    // the current settings.
    void updateQualityAndLatency();

    // Empties the undo history. The parameter tree copies parameter changes into itself, and so
    // into the history, only from a timer: its pending values are flushed first, or they would
    // land in the history after it was emptied. Message thread only.
    void clearUndoHistoryAfterFlush();

    // Reports the latency the current settings give; a host reads it right after its call.
    void updateLatency();

    HostProgramNotifier programNotifier;

    // Set by a state that a host loaded away from the message thread: the edits its loading
    // made must not stay in the undo history once the live tree has taken it up.
    std::atomic<bool> clearHistoryAfterUpdate{false};

    // Each parameter's raw value, in the order of getParameters(), for saving from any thread.
    std::vector<std::pair<juce::String, std::atomic<float>*>> savedValueSources;

    // Each parameter's plain range, per band column, global and shared step, so the snapshot
    // clamps what a host sends without a lookup on the audio thread.
    struct ValueRange
    {
        float lo = 0.0f, hi = 1.0f;
    };
    ValueRange bandValueRanges[bandParamCount];
    ValueRange globalValueRanges[numGlobalParams];
    ValueRange stepValueRange;

    // "quality" as an oversampling index 0..2; a value that is no number keeps the current one.
    int qualityIndex() const noexcept;

    void snapshotParameters() noexcept;

    // Own patterns are no parameters, so their edits enter the undo history as actions of
    // their own, each restoring the steps, the flag and the tree's text together.
    struct PatternEdit;
    BandPattern currentPattern (int band) const;
    void writePattern (int band, const BandPattern& pattern);
    void applyPattern (int band, const BandPattern& pattern);
    juce::UndoManager* patternUndoManager();

    void applyFactoryProgram (int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SylvaretProcessor)
};
