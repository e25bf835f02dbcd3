#pragma once

#include "processor/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <optional>
#include <vector>

// A windowed FFT power spectrum, scaled so that a sine of amplitude A centred on a bin reads
// A squared in that bin. Every array is sized at construction, so analysing allocates nothing;
// one instance serves one thread at a time.
class SpectrumAnalyser
{
public:
    // JUCE's transform, or with fastTransform our own real one, whose bins differ from JUCE's
    // by float rounding alone: the display takes it, and the match fit keeps JUCE's, so the EQ
    // it designs stays as it was.
    explicit SpectrumAnalyser (int fftOrder, bool fastTransform = false);

    // Takes size() samples (left unchanged) and returns size() / 2 + 1 power bins.
    const std::vector<float>& powerSpectrum (const float* input) noexcept;

    const int order;
    const int size;

private:
    juce::dsp::FFT fft;
    std::optional<RealFft> realFft;
    std::vector<float> window;
    std::vector<float> fftData;
    std::vector<float> power;
    float gain = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyser)
};
