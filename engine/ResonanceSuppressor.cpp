/*
 * Evens out a spectrum with overlapping FFT frames: bins that stand out from their neighbours are
 * cut, and peaks weaker than the peaks around them can be lifted. Samples pass through an input
 * and an output ring that share one write position, and a frame runs each time a quarter of the
 * FFT length has come in. A frame works out one gain curve from the power of both channels
 * together, smooths it over time and adds the result into the output ring. A sample leaves one
 * full FFT length after it entered. Buffers and band edges come from prepare, so it has to run
 * before audio is processed.
 */
#include "engine/ResonanceSuppressor.h"

#include <algorithm>
#include <cmath>

namespace
{
// ln (10) / 20: turns a dB difference into the exponent of a linear gain.
constexpr float dbToExponent = 0.11512925f;
} // namespace

ResonanceSuppressor::ResonanceSuppressor()
{
    for (auto& lift : liftDisplay)
        lift.store (0.0f);
}

void ResonanceSuppressor::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    // The FFT grows with the sample rate so that a bin stays about as wide: 48 kHz with 2048
    // points and 96 kHz with 4096 both give 23.4 Hz.
    fftSize = sampleRate <= 50000.0 ? 2048 : (sampleRate <= 100000.0 ? 4096 : 8192);
    fftOrder = fftSize == 2048 ? 11 : (fftSize == 4096 ? 12 : 13);
    hopSize = fftSize / 4;

    fft = std::make_unique<juce::dsp::FFT> (fftOrder);

    const auto n = (size_t)fftSize;
    const auto bins = n / 2 + 1;

    window.resize (n);
    for (size_t i = 0; i < n; ++i)
        window[i] = std::sqrt (0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float)i / (float)fftSize));

    for (auto* v : {&smoothedCut, &targetCut, &binDb, &smoothedLift, &focusWeight, &localMean})
        v->assign (bins, 0.0f);

    // Prefix sums need one entry more than there are bins: entry b holds the sum of the bins below
    // b, so lo..hi is entry hi + 1 minus entry lo.
    binDbPrefix.assign (bins + 1, 0.0);
    peakDbPrefix.assign (bins + 1, 0.0);
    peakCountPrefix.assign (bins + 1, 0);

    for (int c = 0; c < 2; ++c)
    {
        // JUCE's real-only transforms work in place and need room for twice the FFT length.
        fftBuffers[(size_t)c].assign (2 * n, 0.0f);
        inputRing[(size_t)c].assign (n, 0.0f);
        outputRing[(size_t)c].assign (n, 0.0f);
    }

    const auto half = fftSize / 2;
    const auto binsPerHz = (double)fftSize / sampleRate;

    for (int i = 0; i < numResonanceBands; ++i)
    {
        // Equal frequency ratios from 20 Hz to 20 kHz. Rounding the lower edge down and the upper
        // edge up leaves at least one bin in each band, even at the bottom where a band is
        // narrower than a bin; bin 0 is kept out.
        const auto lowHz = 20.0 * std::pow (1000.0, (double)i / numResonanceBands);
        const auto highHz = 20.0 * std::pow (1000.0, (double)(i + 1) / numResonanceBands);

        auto lo = (int)std::floor (lowHz * binsPerHz);
        if (lo <= 0)
            lo = 1;

        auto hi = std::min (half, (int)std::ceil (highHz * binsPerHz));
        if (hi <= 0)
            hi = 1;

        displayBandLo[(size_t)i] = std::min (half, lo);
        displayBandHi[(size_t)i] = hi;
    }

    reset();
}

void ResonanceSuppressor::reset() noexcept
{
    clearRings();
    std::fill (smoothedCut.begin(), smoothedCut.end(), 0.0f);
    std::fill (smoothedLift.begin(), smoothedLift.end(), 0.0f);
    writePos = 0;
    hopCounter = 0;

    for (auto& lift : liftDisplay)
        lift.store (0.0f);
}

void ResonanceSuppressor::clearRings() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        std::fill (inputRing[(size_t)c].begin(), inputRing[(size_t)c].end(), 0.0f);
        std::fill (outputRing[(size_t)c].begin(), outputRing[(size_t)c].end(), 0.0f);
    }
}

// Works in place on the first two channels at most; further ones are left as they are, without the
// delay.
void ResonanceSuppressor::process (float* const* channels, int numChannels, int numSamples,
                                   const ResonanceSettings& settings,
                                   std::atomic<float>* cutDisplay, std::atomic<float>* averageCut) noexcept
{
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0 || fft == nullptr)
        return;

    const auto channelCount = std::min (numChannels, 2);
    auto done = 0;

    // Runs in stretches that end at a frame boundary or at the rings' end, so the inner
    // loops carry no wrap or frame test.
    while (done < numSamples)
    {
        // From a reset at 48 kHz, a block of 700 samples runs as 512, a frame, then 188; the next
        // block's first stretch is at most 324.
        const auto length = std::min ({numSamples - done, hopSize - hopCounter, fftSize - writePos});

        for (int c = 0; c < channelCount; ++c)
        {
            auto* io = channels[c] + done;
            auto* in = inputRing[(size_t)c].data() + writePos;
            auto* out = outputRing[(size_t)c].data() + writePos;

            for (int i = 0; i < length; ++i)
            {
                const auto x = io[i];
                // The finished sample is taken before its slot is cleared, because later frames
                // add into that slot for one ring length ahead.
                io[i] = out[i];
                out[i] = 0.0f;
                in[i] = x;
            }
        }

        writePos += length;
        if (writePos == fftSize)
            writePos = 0;

        hopCounter += length;
        done += length;

        if (hopCounter == hopSize)
        {
            hopCounter = 0;
            // The write position has already moved on, so it now points at the oldest input
            // sample, which is where the frame starts reading.
            processFrame (channelCount, settings, cutDisplay, averageCut);
        }
    }
}

void ResonanceSuppressor::computeFocusWeights (const ResonanceSettings& settings) noexcept
{
    // Crossed edges (low above high) are read as the range between them: the user has
    // dragged one edge past the other, and the band they enclose is still the one meant.
    const auto focusLow = std::min (settings.focusLow, settings.focusHigh);
    const auto focusHigh = std::max (settings.focusLow, settings.focusHigh);

    const auto half = fftSize / 2;
    const auto hzPerBin = (float)(sampleRate / fftSize);

    // Bin 0 is set by hand, since its frequency of 0 would end up as a divisor in the fade below.
    focusWeight[0] = 0.0f;

    for (int b = 1; b <= half; ++b)
    {
        const auto f = (float)b * hzPerBin;
        auto w = 1.0f;

        // A fade over half an octave outside each edge.
        if (f < focusLow)
            w = std::clamp (1.0f - 2.0f * std::log2 (focusLow / f), 0.0f, 1.0f);
        else if (f > focusHigh)
            w = std::clamp (1.0f - 2.0f * std::log2 (f / focusHigh), 0.0f, 1.0f);

        // With an upper edge of 4000 Hz, a bin at 4757 Hz, a quarter octave above, gets 0.5, and
        // from 5657 Hz on the weight is 0.
        focusWeight[(size_t)b] = w;
    }
}

// Reads the bin levels, neighbourhood means and focus weights of the current frame, so it must run
// after the cut targets. It overwrites the means with its own result.
void ResonanceSuppressor::computeLiftTargets (float lift) noexcept
{
    const auto half = fftSize / 2;

    peakDbPrefix[0] = 0.0;
    peakCountPrefix[0] = 0;

    for (int b = 0; b <= half; ++b)
    {
        const auto db = binDb[(size_t)b];
        // The limits on b keep both neighbours inside the array. Equal neighbours pass, so both
        // bins of a flat top count as peaks.
        const auto isPeak = b >= 2 && b <= half - 1 && db > -90.0f && db >= binDb[(size_t)b - 1] && db >= binDb[(size_t)b + 1] && db - localMean[(size_t)b] > 2.0f;

        peakDbPrefix[(size_t)b + 1] = peakDbPrefix[(size_t)b] + (isPeak ? (double)db : 0.0);
        peakCountPrefix[(size_t)b + 1] = peakCountPrefix[(size_t)b] + (isPeak ? 1 : 0);
    }

    // The neighbourhood means have been read; the array now collects the lift targets.
    std::fill (localMean.begin(), localMean.end(), 0.0f);
    const auto maxLift = 3.0f + 9.0f * lift;

    for (int b = 2; b <= half - 1; ++b)
    {
        // An unchanged running count means that bin b is not a peak.
        if (peakCountPrefix[(size_t)b + 1] == peakCountPrefix[(size_t)b])
            continue;

        const auto lo = std::max (1, (int)((float)b / 1.5f));
        const auto hi = std::min (half, (int)(1.5f * (float)b));
        const auto count = peakCountPrefix[(size_t)hi + 1] - peakCountPrefix[(size_t)lo];

        // The count includes the bin itself, so at least two other peaks are needed for a
        // comparison.
        if (count < 3)
            continue;

        const auto mean = (peakDbPrefix[(size_t)hi + 1] - peakDbPrefix[(size_t)lo]) / count;
        const auto deficit = (float)(mean - (double)binDb[(size_t)b]);

        if (deficit <= 0.5f || deficit > 30.0f)
            continue;

        // Peaks at -20, -22 and -36 dB average -26, so the weakest lacks 10 dB; a lift of 0.5
        // gives it 5 dB, under the limit of 7.5.
        const auto amount = std::min (deficit * lift, maxLift) * focusWeight[(size_t)b];

        // Taking the maximum over the five bins keeps neighbouring peaks from adding their lifts
        // together.
        for (int j = std::max (0, b - 2); j <= std::min (half, b + 2); ++j)
            localMean[(size_t)j] = std::max (localMean[(size_t)j], amount);
    }
}

void ResonanceSuppressor::processFrame (int numChannels, const ResonanceSettings& settings,
                                        std::atomic<float>* cutDisplay, std::atomic<float>* averageCut) noexcept
{
    const auto channelCount = juce::jlimit (1, 2, numChannels);
    const auto n = fftSize;
    const auto half = n / 2;
    // Wrapping with a mask relies on the FFT length being a power of two.
    const auto mask = n - 1;

    // Analysis, oldest sample first.
    for (int c = 0; c < channelCount; ++c)
    {
        auto* buffer = fftBuffers[(size_t)c].data();
        const auto* ring = inputRing[(size_t)c].data();

        for (int i = 0; i < n; ++i)
            buffer[i] = ring[(i + writePos) & mask] * window[(size_t)i];

        std::fill (buffer + n, buffer + 2 * n, 0.0f);
        fft->performRealOnlyForwardTransform (buffer, true);
    }

    // Power per bin, scaled so that a full-scale sine reads about 0 dB whatever N.
    const auto powerScale = (4.0f / (float)n) * (4.0f / (float)n) / (float)channelCount;
    binDbPrefix[0] = 0.0;

    for (int b = 0; b <= half; ++b)
    {
        auto power = 0.0f;
        for (int c = 0; c < channelCount; ++c)
        {
            const auto re = fftBuffers[(size_t)c][(size_t)(2 * b)];
            const auto im = fftBuffers[(size_t)c][(size_t)(2 * b + 1)];
            power += re * re + im * im;
        }

        // The small constant keeps silence at -200 dB instead of the logarithm of zero.
        binDb[(size_t)b] = 10.0f * std::log10 (power * powerScale + 1.0e-20f);
        binDbPrefix[(size_t)b + 1] = binDbPrefix[(size_t)b] + (double)binDb[(size_t)b];
    }

    computeFocusWeights (settings);

    // Cut targets: how far each bin stands above the mean of its neighbourhood.
    const auto spread = std::pow (2.0f, (1.0f - 0.8f * settings.sharpness) * 0.5f) - 1.0f;
    const auto maxCut = 6.0f + 18.0f * settings.depth;
    const auto threshold = 9.0f * settings.selectivity;

    targetCut[0] = 0.0f;
    localMean[0] = 0.0f;

    for (int b = 1; b <= half; ++b)
    {
        // The neighbourhood widens with frequency: at bin 100 it reaches 41 bins each way at
        // sharpness 0 and 7 at sharpness 1. Two bins is the least, so low bins still have
        // something to compare with.
        const auto w = std::max (2, (int)((float)b * spread));
        const auto lo = std::max (1, b - w);
        const auto hi = std::min (half, b + w);
        const auto mean = (float)((binDbPrefix[(size_t)hi + 1] - binDbPrefix[(size_t)lo]) / (double)(hi - lo + 1));
        localMean[(size_t)b] = mean;

        const auto db = binDb[(size_t)b];
        // At -22 dB over a mean of -40, selectivity 0.5 takes off 4.5 and leaves 13.5 dB of
        // excess; depth 0.5 turns that into a cut of 8.1 dB.
        const auto excess = db - mean - threshold;

        targetCut[(size_t)b] = (excess > 0.0f && db > -100.0f)
                                   ? std::min (excess * settings.depth * 1.2f, maxCut) * focusWeight[(size_t)b]
                                   : 0.0f;
    }

    const auto lifting = settings.lift > 0.001f;
    if (lifting)
        computeLiftTargets (settings.lift);

    // Time smoothing with per-frame poles, then the gains.
    const auto frameSeconds = (double)hopSize / sampleRate;
    // The poles are per frame, not per sample. The floor of 1 ms keeps a time of 0 from dividing
    // by zero.
    const auto attackPole = (float)std::exp (-frameSeconds / std::max ((double)settings.attackMs * 0.001, 0.001));
    const auto releasePole = (float)std::exp (-frameSeconds / std::max ((double)settings.releaseMs * 0.001, 0.001));
    const auto attackStep = 1.0f - attackPole;
    const auto releaseStep = 1.0f - releasePole;
    auto cutSum = 0.0;

    for (int b = 0; b <= half; ++b)
    {
        // Blurs the targets across bins: a lone 8 dB target becomes 4 dB with 2 dB on either side.
        // At the ends the bin stands in for its missing neighbour.
        const auto t = 0.25f * targetCut[(size_t)std::max (0, b - 1)] + 0.5f * targetCut[(size_t)b] + 0.25f * targetCut[(size_t)std::min (half, b + 1)];

        auto& cut = smoothedCut[(size_t)b];
        cut += (t - cut) * (t > cut ? attackStep : releaseStep);

        // Without lifting the array still holds neighbourhood means, so it must not be read; a
        // target of 0 lets an earlier lift fade out.
        const auto u = lifting ? localMean[(size_t)b] : 0.0f;
        auto& lift = smoothedLift[(size_t)b];
        // Lift rises at the release speed and falls with half that step.
        lift += (u - lift) * (u > lift ? releaseStep : 0.5f * releaseStep);

        auto gain = std::exp ((lift - cut) * dbToExponent);
        // Leaves only the change made to the signal: an untouched bin becomes silent, and a 6 dB
        // cut gives about -0.5.
        if (settings.listen)
            gain -= 1.0f;

        for (int c = 0; c < channelCount; ++c)
        {
            // One real gain for both parts and both channels keeps the phase and the stereo
            // balance.
            fftBuffers[(size_t)c][(size_t)(2 * b)] *= gain;
            fftBuffers[(size_t)c][(size_t)(2 * b + 1)] *= gain;
        }

        cutSum += (double)cut;
    }

    if (averageCut != nullptr)
        averageCut->store ((float)(cutSum / (double)(half + 1)));

    // Synthesis: the 0.5 makes the squared window's overlap at a quarter-length hop sum to one.
    for (int c = 0; c < channelCount; ++c)
    {
        auto* buffer = fftBuffers[(size_t)c].data();
        auto* ring = outputRing[(size_t)c].data();
        fft->performRealOnlyInverseTransform (buffer);

        // The slot at the write position is read next and gets its last contribution here; the
        // newest slots still wait for three more frames.
        for (int i = 0; i < n; ++i)
            ring[(i + writePos) & mask] += window[(size_t)i] * buffer[i] * 0.5f;
    }

    for (int i = 0; i < numResonanceBands; ++i)
    {
        auto cut = 0.0f;
        auto lift = 0.0f;

        for (int b = displayBandLo[(size_t)i]; b <= displayBandHi[(size_t)i]; ++b)
        {
            // The strongest bin represents the band, so a narrow cut still shows in a wide one.
            cut = std::max (cut, smoothedCut[(size_t)b]);
            lift = std::max (lift, smoothedLift[(size_t)b]);
        }

        if (cutDisplay != nullptr)
            cutDisplay[i].store (cut);

        liftDisplay[i].store (lift);
    }
}
