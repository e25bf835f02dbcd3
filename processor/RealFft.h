#pragma once

#include <vector>

// The power spectrum of a block of real samples, for the display's analysis: a transform of
// half the length on the samples taken in pairs, then the split into the real signal's bins.
// JUCE's fallback transform takes the real samples as a complex signal of the full length and
// walks its tables recursively, several times the work for the same bins. Every table is made
// at construction; transforming allocates nothing.
class RealFft
{
public:
    explicit RealFft (int order);

    // |X[k]|^2 for k = 0 .. size / 2 of the size samples in input (unnormalised, as the sums
    // of the transform's definition give them), written to power.
    void powerSpectrum (const float* input, float* power) noexcept;

    const int size;

private:
    const int half;
    std::vector<int> reversed;
    std::vector<float> re, im;
    // Each stage's twiddles in turn, for spans 2, 4 .. half: e^(-2 pi i j / span), j < span / 2.
    std::vector<float> twiddleRe, twiddleIm;
    // e^(-2 pi i k / size) for the split, k < half.
    std::vector<float> splitRe, splitIm;
};
