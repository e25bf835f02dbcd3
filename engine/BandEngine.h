#pragma once

#include "engine/BandState.h"
#include "engine/DeferredSections.h"
#include "engine/DetectorLanes.h"
#include "engine/EngineConstants.h"
#include "engine/EngineParams.h"
#include "engine/OversamplerLanes.h"
#include "engine/PitchDetector.h"
#include "engine/ResonanceSuppressor.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

// The DSP engine: one plain object that the processor holds by value, prepares, re-qualifies
// and runs once per host block in chunks of at most 512 samples.
class BandEngine
{
public:
    BandEngine();

    void prepare (double newSampleRate, int maxBlockSize, int newQuality);
    void setQuality (int newQuality);
    void reset() noexcept;

    void process (float* const* channels, int numChannels, int numSamples,
                  const float* const* sidechain, int numSidechainChannels,
                  const EngineParams& params, const TransportInfo& transport) noexcept;

    // Display values: one writer (the audio thread), read lock-free by the editor. They stay
    // contiguous in this order because the editor may index them from the first one.
    std::atomic<float> bandGainDb[numBands];
    std::atomic<float> bandFreqHz[numBands];
    std::atomic<float> bandHarmonicsLevel[numBands];
    std::atomic<float> bandTransient[numBands];
    std::atomic<float> bandLevel[numBands]; // the detector's envelope: levelToDb gives the dB shown
    std::atomic<float> bandMotion[numBands];
    std::atomic<float> resonanceCut[numResonanceBands];
    std::atomic<float> resonanceAverageCut{0.0f};
    std::atomic<float> pitchHz{0.0f};
    std::atomic<float> pitchConfidence{0.0f};
    std::atomic<float> layerLevel{0.0f};
    std::atomic<float> sidechainPeak{0.0f};
    std::atomic<float> autoGainDb{0.0f};
    std::atomic<float> motionValue{1.0f};
    std::atomic<int> motionStep{0};

    double sampleRate = 48000.0;
    int quality = 1;

    std::array<BandState, numBands> bands;
    // Runs the generating bands' up- and down-sampling several channels at a time, with the
    // coefficients of the oversamplers that quality builds.
    OversamplerLanes oversamplerLanes;
    // Runs the level detectors of every band that runs side by side, one lane per band.
    DetectorLanes detectorLanes;
    // Band filters that wait to run together, over one or more sub-blocks; empty between chunks.
    lane_kernels::DeferredSections deferredSections;

    // Fundamental amplitude that each saturation character gives a sine of drive 0..6.
    float fundamentalGainTable[numCharacters][fundamentalGainPoints]{};

    PitchDetector pitchDetector;
    ResonanceSuppressor resonanceSuppressor;

    // Chunk buffers: valid for the current chunk only.
    juce::AudioBuffer<float> dryChunk;
    juce::AudioBuffer<float> harmonicsBus;
    juce::AudioBuffer<float> bandSplit;
    juce::AudioBuffer<float> bandEnvelope;
    juce::AudioBuffer<float> pitchFollowControl;
    std::vector<float> bandDrive;
    std::vector<float> chunkMono;
    // Three rows of maxChunkSize x maxOversamplingFactor values that harmonic shaping spreads a
    // chunk's per-sample envelope, scale and drive over.
    std::vector<float> shapingRows;

    // Block buffers that the processor reads after process() returns.
    std::vector<float> blockInputMono;
    std::vector<float> blockLayerMono;
    int chunkOffset = 0;

    // Latency alignment of dry and wet while the resonance suppressor runs.
    static constexpr int latencyRingLength = 16896;
    juce::AudioBuffer<float> dryDelayRing;
    juce::AudioBuffer<float> wetDelayRing;
    int latencyWritePos = 0;

    juce::SmoothedValue<float> outputGain{1.0f};
    float motionState = 1.0f;
    double beatClock = 0.0;
    float sidechainPeakHold = 0.0f;

    std::vector<float> haasLines;
    int haasLength = 0;

    std::array<std::vector<float>, 2 * numDelaySlots> delayLines;
    int delayLength = 0;
    int delayWritePos[numDelaySlots]{};
    int delaySlotBand[numDelaySlots]{-1, -1, -1, -1};
    // In double: a float glide toward a 3-second delay stalls up to 15 samples short.
    double delayTimeSmoothed[numDelaySlots]{};

    std::array<juce::Reverb, numReverbSlots> reverbs;
    std::array<juce::Reverb::Parameters, numReverbSlots> reverbParams;
    std::array<std::vector<float>, 2 * numReverbSlots> preDelayLines;
    int preDelayLength = 0;
    int preDelayWritePos[numReverbSlots]{};
    int reverbSlotBand[numReverbSlots]{-1, -1, -1, -1};
    float reverbScratch[2][64]{};
    // A slot's reverb gave out an unsound sample during the current chunk (see SignalGuard).
    bool reverbSlotUnsound[numReverbSlots]{};

    // A chunk's sidechain with its unsound samples silenced, used only when it had any: the
    // host's sidechain is read-only to the engine.
    juce::AudioBuffer<float> sidechainScratch;

    struct PitchFollowState
    {
        float bandPassState[2][2][2]{}; // [pass][channel][integrator]
        float highPassState[2][2]{};    // [channel][integrator]
        float voicing = 0.0f;
        float followedPitch = 0.0f; // Hz, 0 for none
        float retriggerGate = 1.0f;
        int retriggerCountdown = 0; // samples
        float hilbertState[2][hilbertStateSize]{};
    };

    struct LayerFilterState
    {
        float highPass[2][2]{}; // [channel][integrator]
        float lowPass[2][2]{};
        float punchFast = 0.0f;
        float punchSlow = 0.0f;
        float punchAmount = 0.0f;
    };

    struct ListenFilterState
    {
        float s1[2]{};
        float s2[2]{};
    };

    struct AutoGainState
    {
        float inputPower = 0.0f;
        float outputPower = 0.0f;
        float appliedGain = 1.0f;
    };

    PitchFollowState pitchFollowState;
    LayerFilterState layerFilterState;
    ListenFilterState listenFilterState;
    AutoGainState autoGainState;
    float layerMeterState = 0.0f;

    // Whether the resonance suppressor ran in the previous chunk: switching it on again clears
    // its rings, switching it off zeroes its displays.
    bool resonanceRunning = false;

private:
    // What one chunk works out before its sub-blocks, read by every later step of the chunk.
    struct ChunkContext
    {
        float* left = nullptr;
        float* right = nullptr; // equals left for mono input
        int numChannels = 1;
        int numSamples = 0;
        const float* sidechainLeft = nullptr; // null without an active sidechain
        const float* sidechainRight = nullptr;
        double ppq = 0.0;
        double bpm = 120.0;

        int soloBand = -1; // a soloed band that is on, else -1
        bool trackingValid = false;

        double motionBeats = 1.0; // length of the motion pattern
        double stepBeats = 1.0 / numSteps;
        double stepSeconds = 0.0;

        int delaySlot[numBands]{};  // -1 for none
        int reverbSlot[numBands]{}; // -1 for none
        bool harmonicsActive[numBands]{};

        // Band chain coefficients that hold for the whole chunk; the transient ones are for
        // full-length sub-blocks.
        float detectorAttack[numBands]{};
        float detectorRelease[numBands]{};
        float transientRise[numBands]{};
        float transientFall[numBands]{};
        // What the detectors give each band that runs in the current sub-block, worked out for
        // all of them as soon as the detectors have run: the level in dB (where the gain law
        // reads it, else 0) and the target of the transient follower.
        float levelDb[numBands]{};
        float transientTarget[numBands]{};
        float fastRise = 0.0f;
        float fastFall = 0.0f;
        float slowRise = 0.0f;
        float slowFall = 0.0f;

        bool isStereo() const noexcept { return numChannels >= 2; }
    };

    // Coefficients of one sub-block length, shared by all bands of the sub-block.
    struct SubBlockCoefficients
    {
        int length = 0;
        float smoothing = 0.0f;         // parameter smoothing, 20 ms
        float trackingSmoothing = 0.0f; // parameter smoothing of a band that follows the note, 6 ms
        float motion = 0.0f;            // c: motion smoothing
        float punchSlow = 0.0f;         // 350 ms level average of Punch mode
        float punchMean = 0.0f;         // 600 ms gain average of Punch mode
    };

    // One band's working values in the current sub-block, handed to the stages that run
    // inside the band step.
    struct BandStepContext
    {
        int band = 0;
        int start = 0;             // first sample of the sub-block in the chunk
        int length = 0;            // 1..16
        float frequency = 1000.0f; // F: the smoothed (or note-following) frequency
        float g = 0.0f;            // prewarp (F)
        float motion = 1.0f;       // m: this sub-block's motion multiplier
        float previousMotion = 1.0f;
        float gainDb = 0.0f; // G: the gain the band's kind gives
        float levelDb = -180.0f;
    };

    void processChunk (float* left, float* right, int numChannels, int numSamples,
                       const float* sidechainLeft, const float* sidechainRight, int numSidechainChannels,
                       const EngineParams& params, double ppqPosition, double bpm) noexcept;

    void beginChunk (ChunkContext& chunk, const EngineParams& params) noexcept;
    SubBlockCoefficients makeSubBlockCoefficients (const ChunkContext& chunk, const EngineParams& params, int length) const noexcept;
    void processBandStep (ChunkContext& chunk, const EngineParams& params, int band, int start,
                          const SubBlockCoefficients& coeffs, int motionStepIndex) noexcept;
    void processBandFilter (const ChunkContext& chunk, const BandParams& p, const BandStepContext& step,
                            int filterType, int placement) noexcept;
    void processHaas (const ChunkContext& chunk, const BandParams& p, const BandStepContext& step) noexcept;
    void processHarmonicCutBells (const ChunkContext& chunk, const BandParams& p, const BandStepContext& step) noexcept;
    void resetBand (int band) noexcept;

    // Later stages of the chunk, in the order the chunk runs them.
    // Before the sub-blocks: hand the delay and reverb slots to the bands and push reverb settings.
    void assignDelayReverbSlots (ChunkContext& chunk, const EngineParams& params) noexcept;

    // Inside a band step, after Haas: a Delay or Reverb band's echo or reverb.
    void processDelayReverbSlots (const ChunkContext& chunk, const BandParams& p, const BandStepContext& step) noexcept;
    void processDelaySlot (const ChunkContext& chunk, const BandParams& p, const BandStepContext& step, int slot) noexcept;
    void processReverbSlot (const ChunkContext& chunk, const BandParams& p, const BandStepContext& step, int slot) noexcept;
    void prepareReverbSlots();

    // Inside a band step, last: the harmonic amount, drive ramp and band split.
    void processHarmonicSplit (ChunkContext& chunk, const EngineParams& params, const BandStepContext& step) noexcept;

    // After the sub-blocks: oversampled harmonic generation into harmonicsBus and its meters.
    void processHarmonics (const ChunkContext& chunk, const EngineParams& params) noexcept;

    // After the harmonics: pitch follow, the harmonics bus, the resonance suppressor, latency
    // alignment and the output stage.
    void processOutputStage (const ChunkContext& chunk, const EngineParams& params) noexcept;
    void processPitchFollow (const ChunkContext& chunk, const EngineParams& params) noexcept;
    void processHarmonicLayer (const ChunkContext& chunk, const EngineParams& params) noexcept;
    int processResonance (const ChunkContext& chunk, const EngineParams& params) noexcept; // returns the latency in samples
    void processOutputMix (const ChunkContext& chunk, const EngineParams& params, int latency) noexcept;

    void buildOversampler (BandState& band);

    // Silences the unsound samples that the chunk just wrote into the delay and pre-delay
    // lines (those written from delayStart and preDelayStart on) and resets the slot reverbs
    // that gave out unsound samples. True when it found any.
    bool silenceUnsoundSlots (const int (&delayStart)[numDelaySlots], const int (&preDelayStart)[numReverbSlots]) noexcept;
    void recoverFromUnsound (float* left, float* right, int numSamples, const EngineParams& params) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandEngine)
};
