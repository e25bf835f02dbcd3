#pragma once

#include "engine/FilterDesign.h"

#include <array>
#include <vector>

// Detects the played note of the chunk's mono input: a YIN-style search over a copy
// low-passed and decimated to about 12 kHz, so that its cost does not grow with the
// sample rate. Fundamentals from about 30 Hz to 1 kHz; the output is the median of the
// last five confident estimates.
class PitchDetector
{
public:
    void prepare (double newSampleRate);
    void reset() noexcept;
    void push (const float* samples, int numSamples) noexcept;
    void analyse() noexcept;

    float pitch = 0.0f;      // Hz, 0 for none
    float confidence = 0.0f; // 0..1

    double sampleRate = 48000.0;
    double decimatedRate = 12000.0;
    int decimation = 4;
    int decimationCounter = 0;
    int hopSize = 96;
    int hopCounter = 0;
    int windowSize = 384;
    int minLag = 12;
    int maxLag = 400;

    std::array<SvfSection, 2> antiAlias{};
    float antiAliasState[2][2]{};

    static constexpr int ringLength = 4096;
    std::array<float, ringLength> ring{};
    std::vector<float> frame;
    std::vector<float> cmnd;
    int ringPos = 0;

    std::array<float, 5> history{};
    int historyCount = 0;
};
