#pragma once

#include <atomic>

// Spectral suppressor of resonances; its FFT size is the plug-in's latency while it runs.
class ResonanceSuppressor
{
public:
    void prepare (double sampleRate, int numChannels);
    void reset() noexcept;

    int fftSize = 2048;
};
