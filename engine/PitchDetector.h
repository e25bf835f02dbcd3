#pragma once

// Detects the played note of the chunk's mono input.
class PitchDetector
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;
    void push (const float* samples, int numSamples) noexcept;

    float pitch = 0.0f;
    float confidence = 0.0f;
};
