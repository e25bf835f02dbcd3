#pragma once

#include "engine/EngineConstants.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// The global resonance controls as the chunk hands them in, in plain units.
struct ResonanceSettings
{
    float depth = 0.0f;         // 0..1
    float sharpness = 0.0f;     // 0..1
    float selectivity = 0.0f;   // 0..1
    float focusLow = 20.0f;     // Hz
    float focusHigh = 20000.0f; // Hz
    float attackMs = 0.0f;
    float releaseMs = 0.0f;
    bool listen = false;
    float lift = 0.0f; // 0..1
};

// Spectral suppressor of resonances: an STFT with overlap-add that cuts bins standing out
// of their neighbourhood and lifts weak partials between strong ones. Its output lags its
// input by exactly fftSize samples, which is the plug-in's latency while it runs.
class ResonanceSuppressor
{
public:
    ResonanceSuppressor();

    void prepare (double newSampleRate, int numChannels);
    void reset() noexcept;

    // Forgets the audio held in the rings but keeps the smoothed gains. The engine calls it
    // when the suppressor is switched back on, so that it never replays audio from the time
    // it was last running.
    void clearRings() noexcept;

    // Works in place on the first one or two channels. cutDisplay points to numResonanceBands
    // values; either display pointer may be null.
    void process (float* const* channels, int numChannels, int numSamples,
                  const ResonanceSettings& settings,
                  std::atomic<float>* cutDisplay, std::atomic<float>* averageCut) noexcept;

    void processFrame (int numChannels, const ResonanceSettings& settings,
                       std::atomic<float>* cutDisplay, std::atomic<float>* averageCut) noexcept;

    std::atomic<float> liftDisplay[numResonanceBands];

    double sampleRate = 48000.0;
    int fftSize = 2048;
    int hopSize = 512;
    int fftOrder = 11;
    int writePos = 0;
    int hopCounter = 0;

    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> window;
    std::vector<float> smoothedCut;
    std::vector<float> targetCut;
    std::vector<float> binDb;
    // Running sums stay in double: float sums of a thousand dB values lose tenths of a dB
    // once differenced over a narrow neighbourhood.
    std::vector<double> binDbPrefix;
    std::array<std::vector<float>, 2> fftBuffers;
    std::array<int, numResonanceBands> displayBandLo{};
    std::array<int, numResonanceBands> displayBandHi{};
    std::vector<float> smoothedLift;
    std::vector<float> focusWeight;
    std::vector<double> peakDbPrefix;
    std::vector<int> peakCountPrefix;
    std::vector<float> localMean; // neighbourhood mean, then the lift target, per bin
    std::array<std::vector<float>, 2> inputRing;
    std::array<std::vector<float>, 2> outputRing;

private:
    void computeFocusWeights (const ResonanceSettings& settings) noexcept;
    void computeLiftTargets (float lift) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResonanceSuppressor)
};
