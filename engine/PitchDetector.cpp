#include "engine/PitchDetector.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int ringMask = PitchDetector::ringLength - 1;
constexpr float levelGate = 0.0015f;     // RMS below which nothing is analysed
constexpr float dipThreshold = 0.12f;    // absolute threshold on the normalised difference
constexpr float confidentClarity = 0.5f; // clarity above which an estimate enters the history
constexpr float confidenceDecay = 0.8f;  // per hop without a confident estimate
} // namespace

void PitchDetector::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    decimation = std::max (1, (int)std::lround (sampleRate / 12000.0));
    decimatedRate = sampleRate / decimation;

    minLag = std::max (2, (int)(decimatedRate / 1000.0));
    maxLag = (int)(decimatedRate / 30.0);
    windowSize = (int)(0.032 * decimatedRate);
    hopSize = std::max (16, (int)(0.008 * decimatedRate));

    // Decimation keeps fd below 18 kHz, so one analysis always fits in the ring.
    jassert (windowSize + maxLag <= ringLength);

    frame.assign ((size_t)(windowSize + maxLag + 4), 0.0f);
    cmnd.assign ((size_t)(std::max (maxLag, minLag) + 4), 0.0f);

    // Fourth-order Butterworth low pass at 0.42 fd against aliasing into the decimated copy.
    const auto g = prewarp ((float)(0.42 * decimatedRate), sampleRate);
    antiAlias[0] = {g, 1.8477458f, 0.0f, 0.0f, 1.0f};
    antiAlias[1] = {g, 0.76534516f, 0.0f, 0.0f, 1.0f};

    reset();
}

void PitchDetector::reset() noexcept
{
    ring.fill (0.0f);
    ringPos = 0;
    decimationCounter = 0;
    hopCounter = 0;

    for (auto& section : antiAliasState)
        section[0] = section[1] = 0.0f;

    // The history values stay; with a count of 0 none of them is read.
    historyCount = 0;
    pitch = 0.0f;
    confidence = 0.0f;
}

void PitchDetector::push (const float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        auto y = SvfSection::tick (antiAlias[0], antiAliasState[0][0], antiAliasState[0][1], samples[i]);
        y = SvfSection::tick (antiAlias[1], antiAliasState[1][0], antiAliasState[1][1], y);

        if (++decimationCounter < decimation)
            continue;

        decimationCounter = 0;
        ring[(size_t)ringPos] = y;
        ringPos = (ringPos + 1) & ringMask;

        if (++hopCounter >= hopSize)
        {
            hopCounter = 0;
            analyse();
        }
    }
}

void PitchDetector::analyse() noexcept
{
    if (frame.empty()) // not prepared yet
        return;

    const auto w = windowSize;
    const auto n = w + maxLag;

    for (int c = 0; c < n; ++c)
        frame[(size_t)c] = ring[(size_t)((ringPos + c - n + ringLength) & ringMask)];

    auto energy = 0.0;
    for (int c = maxLag; c < n; ++c)
        energy += (double)frame[(size_t)c] * frame[(size_t)c];

    if (std::sqrt (energy / w) < levelGate)
    {
        confidence *= confidenceDecay;
        return;
    }

    // Difference function with cumulative-mean normalisation; each pair of segments stays
    // centred in the frame whatever the lag.
    cmnd[0] = 1.0f;
    auto runningSum = 0.0;

    for (int t = 1; t <= maxLag; ++t)
    {
        const auto* a = frame.data() + (maxLag - t) / 2;
        const auto* b = a + t;

        // Eight running sums instead of one let the compiler use vector lanes (no fast-math
        // here, so it may not reorder a single sum itself); this loop is nearly all the cost.
        float partial[8]{};
        auto j = 0;

        for (; j + 8 <= w; j += 8)
            for (int lane = 0; lane < 8; ++lane)
            {
                const auto diff = a[j + lane] - b[j + lane];
                partial[lane] += diff * diff;
            }

        auto d = ((partial[0] + partial[1]) + (partial[2] + partial[3])) + ((partial[4] + partial[5]) + (partial[6] + partial[7]));

        for (; j < w; ++j)
        {
            const auto diff = a[j] - b[j];
            d += diff * diff;
        }

        runningSum += d;
        cmnd[(size_t)t] = runningSum > 0.0 ? (float)((double)t * d / runningSum) : 1.0f;
    }

    // The first dip below the threshold, followed down to its bottom; failing that, the
    // deepest value in range.
    auto lag = -1;

    if (minLag >= maxLag)
    {
        lag = minLag;
    }
    else
    {
        for (int t = minLag; t < maxLag; ++t)
        {
            if (cmnd[(size_t)t] < dipThreshold)
            {
                lag = t;
                while (lag + 1 < maxLag && cmnd[(size_t)lag + 1] < cmnd[(size_t)lag])
                    ++lag;
                break;
            }
        }

        if (lag < 0)
        {
            lag = minLag;
            for (int t = minLag + 1; t < maxLag; ++t)
                if (cmnd[(size_t)t] < cmnd[(size_t)lag])
                    lag = t;
        }
    }

    auto refinedLag = (float)lag;

    if (lag > 1 && lag < maxLag)
    {
        const auto a = cmnd[(size_t)lag - 1];
        const auto b = cmnd[(size_t)lag];
        const auto c = cmnd[(size_t)lag + 1];
        const auto den = a - 2.0f * b + c;

        if (std::abs (den) > 1.0e-9f)
            refinedLag += std::clamp ((a - c) * 0.5f / den, -0.5f, 0.5f);
    }

    // A tone above the top of the range pulls the parabola's peak below minLag; held there,
    // no pitch above fd / minLag is ever reported.
    refinedLag = std::max (refinedLag, (float)minLag);

    const auto clarity = std::clamp (1.0f - cmnd[(size_t)lag], 0.0f, 1.0f);

    if (clarity > confidentClarity)
    {
        history[(size_t)(historyCount % 5)] = (float)(decimatedRate / refinedLag);
        ++historyCount;

        // Keeps the count from overflowing in a session that runs for months; a multiple of
        // five keeps the write position.
        if (historyCount > 1000000000)
            historyCount -= 999999995;

        // The median is taken from a sorted copy: the history itself must stay in the order
        // it was written, or the next estimate would overwrite the wrong one.
        const auto count = std::min (historyCount, 5);
        auto sorted = history;

        // Insertion sort of at most five values (std::sort trips GCC's bounds warning here).
        for (int i = 1; i < count; ++i)
            for (int j = i; j > 0 && sorted[(size_t)j] < sorted[(size_t)j - 1]; --j)
                std::swap (sorted[(size_t)j], sorted[(size_t)j - 1]);

        pitch = sorted[(size_t)(count / 2)];
        confidence = clarity;
    }
    else
    {
        confidence = confidenceDecay * confidence + 0.2f * clarity;
    }
}
