#pragma once

#include "engine/BandState.h"
#include "engine/EngineConstants.h"
#include "engine/EngineParams.h"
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
    std::atomic<float> bandLevelDb[numBands];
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
    float delayTimeSmoothed[numDelaySlots]{};

    std::array<juce::Reverb, numReverbSlots> reverbs;
    std::array<juce::Reverb::Parameters, numReverbSlots> reverbParams;
    std::array<std::vector<float>, 2 * numReverbSlots> preDelayLines;
    int preDelayLength = 0;
    int preDelayWritePos[numReverbSlots]{};
    int reverbSlotBand[numReverbSlots]{-1, -1, -1, -1};
    float reverbScratch[2][64]{};

    struct PitchFollowState
    {
        float retriggerGate = 1.0f;
    };

    struct LayerFilterState
    {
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

    struct LayerMeterState
    {
    };

    PitchFollowState pitchFollowState;
    LayerFilterState layerFilterState;
    ListenFilterState listenFilterState;
    AutoGainState autoGainState;
    LayerMeterState layerMeterState;

private:
    void processChunk (float* left, float* right, int numChannels, int numSamples,
                       const float* sidechainLeft, const float* sidechainRight, int numSidechainChannels,
                       const EngineParams& params, double ppqPosition, double bpm) noexcept;

    void buildOversampler (BandState& band);

    // Harmonic generation. The split runs inside every sub-block's band step and flags the band
    // for the chunk once its amount is above the threshold; the generation runs once per chunk
    // after the last sub-block, for every band in order, and moves every band's meter.
    void splitHarmonicBand (int band, const BandParams& bandParams, int start, int length, float frequency,
                            float motionGain, float previousMotionGain, int numChannels, bool layerOn,
                            bool& harmonicsActive) noexcept;
    void generateHarmonics (const EngineParams& params, int numChannels, int numSamples, int soloBand,
                            const bool* harmonicsActive) noexcept;
    void silenceHarmonicBand (int band, int start, int length) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandEngine)
};
