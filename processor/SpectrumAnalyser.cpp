#include "processor/SpectrumAnalyser.h"

#include <cmath>

SpectrumAnalyser::SpectrumAnalyser (int fftOrder, bool fastTransform)
    : order (fftOrder)
    , size (1 << fftOrder)
    , fft (fftOrder)
    , window ((size_t)size, 0.0f)
    , fftData ((size_t)(2 * size), 0.0f)
    , power ((size_t)(size / 2 + 1), 0.0f)
{
    // Periodic 4-term Blackman-Harris; the gain is taken from the stored (float) values so the
    // scale matches exactly what is applied.
    auto sum = 0.0;

    for (int i = 0; i < size; ++i)
    {
        const auto t = 2.0 * juce::MathConstants<double>::pi * i / size;
        window[(size_t)i] = (float)(0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2.0 * t) - 0.01168 * std::cos (3.0 * t));
        sum += (double)window[(size_t)i];
    }

    gain = (float)(2.0 / sum);

    if (fastTransform)
        realFft.emplace (fftOrder);
}

const std::vector<float>& SpectrumAnalyser::powerSpectrum (const float* input) noexcept
{
    juce::FloatVectorOperations::multiply (fftData.data(), window.data(), input, size);

    if (realFft.has_value())
    {
        realFft->powerSpectrum (fftData.data(), power.data());
        juce::FloatVectorOperations::multiply (power.data(), gain * gain, (int)power.size());
        return power;
    }

    juce::FloatVectorOperations::clear (fftData.data() + size, size);

    fft.performFrequencyOnlyForwardTransform (fftData.data(), true);

    for (size_t k = 0; k < power.size(); ++k)
    {
        const auto magnitude = fftData[k] * gain;
        power[k] = magnitude * magnitude;
    }

    return power;
}
