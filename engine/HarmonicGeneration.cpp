// Harmonic generation of the band engine: Harmonics, Saturation and EQ bands add harmonics of
// their own region on a separate bus. Every sub-block splits the band's region off the
// unprocessed input into an analytic signal and writes its drive; once per chunk the split is
// oversampled, shaped into harmonics only, brought back, filtered and summed into the bus.

#include "engine/BandEngine.h"
#include "engine/FilterDesign.h"
#include "engine/HilbertPair.h"
#include "engine/Saturation.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// The damping of the fixed low-, high- and band-pass responses; deliberately not sqrt (2).
constexpr float activeAmount = 0.002f;
constexpr float envelopeFloor = 1.0e-9f;
constexpr float meterDecay = 0.9f;

//==============================================================================
int placementOf (const BandParams& p) noexcept
{
    return std::clamp (p.place, (int)placeStereo, (int)placeRight);
}

float harmonicAmountOf (const BandParams& p, const BandState& band) noexcept
{
    switch (p.kind)
    {
        case kindEq:
        {
            const auto carries = p.type == filterBell || p.type == filterLowShelf || p.type == filterHighShelf || p.type == filterBandPass || p.type == filterTilt;
            return carries ? band.harm : 0.0f;
        }

        case kindHarmonics:
        case kindSaturation:
            return std::clamp (band.gainDb / 24.0f, 0.0f, 1.25f);

        default:
            return 0.0f;
    }
}

// A band works on both channels only when it is placed Stereo on a stereo input.
int harmonicChannelsOf (const BandParams& p, int numChannels) noexcept
{
    return placementOf (p) == placeStereo && numChannels >= 2 ? 2 : 1;
}

SvfSection splitSectionOf (const BandParams& p, float q, float frequency, double sampleRate) noexcept
{
    return regionSection (p.type, frequency, q, p.kind == kindHarmonics ? 0.7f : 0.5f, sampleRate);
}

//==============================================================================
// Shapes one channel of the oversampled split into Chebyshev harmonics H2..H6 of its own
// envelope-normalised phase, so the level follows the envelope and the drive. The amount
// glides from the previous chunk's to this one's across the chunk.
void shapePureHarmonics (float* up, const float* envelope, const float* drive, int numSamples, int factor,
                         float fromAmount, float toAmount, const float (&w)[numHarmonicWeights]) noexcept
{
    const auto amountStep = (toAmount - fromAmount) / (float)numSamples;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto e = std::max (envelope[i], envelopeFloor);
        const auto amount = fromAmount + amountStep * (float)(i + 1);
        const auto scale = 0.9f * amount * e * drive[i];
        auto* u = up + i * factor;

        for (int r = 0; r < factor; ++r)
        {
            const auto x = std::clamp (u[r] / e, -1.0f, 1.0f);
            const auto t2 = 2.0f * x * x - 1.0f;
            const auto t3 = 2.0f * x * t2 - x;
            const auto t4 = 2.0f * x * t3 - t2;
            const auto t5 = 2.0f * x * t4 - t3;
            const auto t6 = 2.0f * x * t5 - t4;
            u[r] = (w[0] * t2 + w[1] * t3 + w[2] * t4 + w[3] * t5 + w[4] * t6) * scale;
        }
    }
}

// Shapes one channel through a saturation character and takes away the input scaled to the
// character's own fundamental, which leaves only the distortion products. The drive the amount
// allows glides from the previous chunk's to this one's across the chunk.
template <int character>
void shapeSaturation (float* up, const float* envelope, const float* drive, int numSamples, int factor,
                      float fromMaxDrive, float toMaxDrive, const FundamentalGainTable& table) noexcept
{
    const auto maxDriveStep = (toMaxDrive - fromMaxDrive) / (float)numSamples;

    for (int i = 0; i < numSamples; ++i)
    {
        auto* u = up + i * factor;
        const auto d = (fromMaxDrive + maxDriveStep * (float)(i + 1)) * drive[i];

        if (d < 0.001f)
        {
            std::fill (u, u + factor, 0.0f);
            continue;
        }

        const auto g = 1.0f / fundamentalGain (table, character, d);
        const auto e = std::max (envelope[i], envelopeFloor);

        for (int r = 0; r < factor; ++r)
        {
            const auto x = std::clamp (u[r] / e, -1.25f, 1.25f);
            u[r] = (saturateAs<character> (x * d) * g - x) * e;
        }
    }
}

void shapeSaturationAs (int character, float* up, const float* envelope, const float* drive, int numSamples,
                        int factor, float fromMaxDrive, float toMaxDrive, const FundamentalGainTable& table) noexcept
{
    switch (character)
    {
        case characterTube:
            shapeSaturation<characterTube> (up, envelope, drive, numSamples, factor, fromMaxDrive, toMaxDrive, table);
            break;
        case characterTape:
            shapeSaturation<characterTape> (up, envelope, drive, numSamples, factor, fromMaxDrive, toMaxDrive, table);
            break;
        case characterAnalog:
            shapeSaturation<characterAnalog> (up, envelope, drive, numSamples, factor, fromMaxDrive, toMaxDrive, table);
            break;
        case characterDigital:
            shapeSaturation<characterDigital> (up, envelope, drive, numSamples, factor, fromMaxDrive, toMaxDrive, table);
            break;
        case characterEven:
            shapeSaturation<characterEven> (up, envelope, drive, numSamples, factor, fromMaxDrive, toMaxDrive, table);
            break;
        case characterOdd:
            shapeSaturation<characterOdd> (up, envelope, drive, numSamples, factor, fromMaxDrive, toMaxDrive, table);
            break;
        default:
            shapeSaturation<-1> (up, envelope, drive, numSamples, factor, fromMaxDrive, toMaxDrive, table);
            break;
    }
}
// Band b's rows of the split, envelope and drive buffers.
struct HarmonicBuffers
{
    juce::AudioBuffer<float>& split;
    juce::AudioBuffer<float>& envelope;
    float* drive;
    int band;

    // What a sub-block in which the band does not run must read as in the generation step:
    // no signal, a neutral envelope and no drive, so the drive also ramps up from 0.
    void silence (int start, int length) const noexcept
    {
        for (int c = 0; c < 2; ++c)
        {
            juce::FloatVectorOperations::clear (split.getWritePointer (2 * band + c, start), length);
            juce::FloatVectorOperations::fill (envelope.getWritePointer (2 * band + c, start), 1.0f, length);
        }

        juce::FloatVectorOperations::clear (drive + start, length);
    }
};
} // namespace

//==============================================================================
void BandEngine::processHarmonicSplit (ChunkContext& chunk, const EngineParams& params, const BandStepContext& step) noexcept
{
    const auto b = step.band;
    const auto start = step.start;
    const auto length = step.length;
    const auto& p = params.bands[b];
    auto& band = bands[(size_t)b];
    auto& harmonicsActive = chunk.harmonicsActive[b];
    const HarmonicBuffers buffers{bandSplit, bandEnvelope, bandDrive.data() + b * maxChunkSize, b};

    band.harmonicAmount = harmonicAmountOf (p, band);

    // The generation step reads the whole chunk of a flagged band, so every sub-block in which
    // it does not run must read as silence, never as what an older chunk left there.
    if (!params.layerOn || band.harmonicAmount <= activeAmount)
    {
        if (harmonicsActive)
            buffers.silence (start, length);

        return;
    }

    if (!harmonicsActive)
    {
        harmonicsActive = true;

        if (start > 0)
            buffers.silence (0, start);
    }

    // The drive ramps from where the previous sub-block left it (silence reads as 0) to this
    // sub-block's motion gain, weighted by the band's target.
    const auto targetFactor = p.target == 1 ? band.transient : (p.target == 2 ? 1.0f - band.transient : 1.0f);
    auto* drive = buffers.drive;
    const auto from = start == 0 ? step.previousMotion * targetFactor : drive[start - 1];
    const auto to = step.motion * targetFactor;

    for (int i = 0; i < length; ++i)
        drive[start + i] = from + (to - from) * (float)(i + 1) / (float)length;

    const auto usedChannels = harmonicChannelsOf (p, chunk.numChannels);
    const auto split = splitSectionOf (p, band.q, step.frequency, sampleRate);
    const auto* dryLeft = dryChunk.getReadPointer (0, start);
    const auto* dryRight = dryChunk.getReadPointer (1, start);

    for (int c = 0; c < 2; ++c)
    {
        auto* re = bandSplit.getWritePointer (2 * b + c, start);
        auto* envelope = bandEnvelope.getWritePointer (2 * b + c, start);

        if (c >= usedChannels)
        {
            juce::FloatVectorOperations::clear (re, length);
            juce::FloatVectorOperations::fill (envelope, 1.0f, length);
            continue;
        }

        // The source is a weighted sum of the dry channels by placement.
        auto leftWeight = 1.0f;
        auto rightWeight = 0.0f;

        switch (placementOf (p))
        {
            case placeMid:
                leftWeight = 0.5f;
                rightWeight = 0.5f;
                break;

            case placeSide:
                leftWeight = 0.5f;
                rightWeight = -0.5f;
                break;

            case placeRight:
                leftWeight = 0.0f;
                rightWeight = 1.0f;
                break;

            case placeStereo:
                leftWeight = c == 0 ? 1.0f : 0.0f;
                rightWeight = c == 0 ? 0.0f : 1.0f;
                break;

            default:
                break;
        }

        auto& s1 = band.splitState[c][0];
        auto& s2 = band.splitState[c][1];
        auto* hilbertStates = band.hilbertState[c];

        for (int i = 0; i < length; ++i)
        {
            const auto source = leftWeight * dryLeft[i] + rightWeight * dryRight[i];
            const auto y = SvfSection::tick (split, s1, s2, source);
            const auto analytic = hilbert::tick (hilbertStates, y);
            re[i] = analytic.re;
            envelope[i] = std::sqrt (analytic.re * analytic.re + analytic.im * analytic.im) + envelopeFloor;
        }
    }
}

void BandEngine::processHarmonics (const ChunkContext& chunk, const EngineParams& params) noexcept
{
    const auto fs = sampleRate;
    const auto numChannels = chunk.numChannels;
    const auto numSamples = chunk.numSamples;
    const auto soloBand = chunk.soloBand;
    const auto* harmonicsActive = chunk.harmonicsActive;
    const auto stereoInput = chunk.isStereo();

    for (int b = 0; b < numBands; ++b)
    {
        auto& band = bands[(size_t)b];

        if (!harmonicsActive[b] || band.oversampler == nullptr)
        {
            // Silent chunks follow the amount too: a band that comes back fades in from
            // (nearly) nothing, or starts at once when the layer is switched on. A band that is
            // off keeps no amount, so the chunk that switches it on starts at its amount.
            band.generatedAmount = params.bands[b].on ? band.harmonicAmount : -1.0f;
            band.generatedKind = params.bands[b].kind;
            band.harmonicsLevel *= meterDecay;
            bandHarmonicsLevel[b].exchange (band.harmonicsLevel);
            continue;
        }

        const auto& p = params.bands[b];
        const auto usedChannels = harmonicChannelsOf (p, numChannels);
        const auto glides = band.generatedAmount >= 0.0f && band.generatedKind == p.kind;
        const auto fromAmount = glides ? band.generatedAmount : band.harmonicAmount;
        const auto toAmount = band.harmonicAmount;
        band.generatedAmount = toAmount;
        band.generatedKind = p.kind;
        const auto f = std::exp (band.logFreq);
        const auto* drive = bandDrive.data() + b * maxChunkSize;

        auto split = juce::dsp::AudioBlock<float> (bandSplit).getSubsetChannelBlock ((size_t)(2 * b), 2).getSubBlock (0, (size_t)numSamples);
        auto up = band.oversampler->processSamplesUp (split);
        const auto factor = (int)band.oversampler->getOversamplingFactor();

        if (p.kind == kindHarmonics)
        {
            // Each harmonic fades out between 14 and 17 kHz.
            const auto& row = flavourRows[(size_t)std::clamp (p.hmode, 0, numFlavours - 1)];
            float weights[numHarmonicWeights];

            for (int h = 2; h <= 6; ++h)
                weights[h - 2] = std::clamp ((17000.0f - (float)h * f) / 3000.0f, 0.0f, 1.0f) * row[(size_t)(h - 2)];

            for (int c = 0; c < usedChannels; ++c)
                shapePureHarmonics (up.getChannelPointer ((size_t)c), bandEnvelope.getReadPointer (2 * b + c), drive,
                                    numSamples, factor, fromAmount, toAmount, weights);
        }
        else
        {
            const auto maxDriveOf = [] (float amount)
            { return std::pow (std::clamp (amount, 0.0f, 1.0f), 1.5f) * 6.0f; };

            for (int c = 0; c < usedChannels; ++c)
                shapeSaturationAs (p.character, up.getChannelPointer ((size_t)c), bandEnvelope.getReadPointer (2 * b + c),
                                   drive, numSamples, factor, maxDriveOf (fromAmount), maxDriveOf (toAmount), fundamentalGainTable);
        }

        band.oversampler->processSamplesDown (split);

        // The post high-pass removes the fundamental's region and any offset; the low-pass
        // tames the top of pure harmonics and of the Tape character.
        const auto lowRegion = p.type == filterLowShelf || p.type == filterLowCut;
        const auto highPassHz = lowRegion ? 25.0f : f * (p.kind == kindHarmonics ? 1.41f : 0.5f);
        const SvfSection highPass{prewarp (highPassHz, fs), butterworthDamping, 1.0f, -butterworthDamping, -1.0f};

        auto lowPassHz = 0.0f;

        if (p.kind == kindHarmonics)
            lowPassHz = std::clamp (7.0f * f, 3000.0f, 18000.0f);
        else if (p.character == characterTape)
            lowPassHz = 9000.0f;

        const auto hasLowPass = lowPassHz > 0.0f;
        const auto lowPassStep = hasLowPass ? (float)(1.0 - std::exp (-2.0 * pi * (double)lowPassHz / fs)) : 1.0f;

        auto sumOfSquares = 0.0;

        for (int c = 0; c < usedChannels; ++c)
        {
            auto* h = bandSplit.getWritePointer (2 * b + c);
            auto& s1 = band.postHighPassState[c][0];
            auto& s2 = band.postHighPassState[c][1];
            auto& lowPass = band.postLowPassState[c];

            for (int i = 0; i < numSamples; ++i)
            {
                auto y = SvfSection::tick (highPass, s1, s2, h[i]);

                if (hasLowPass)
                {
                    lowPass += (y - lowPass) * lowPassStep;
                    y = lowPass;
                }

                h[i] = y;
                sumOfSquares += (double)(y * y);
            }
        }

        if (soloBand < 0 || soloBand == b)
        {
            const auto* h0 = bandSplit.getReadPointer (2 * b);
            const auto* h1 = bandSplit.getReadPointer (2 * b + 1);
            auto* busLeft = harmonicsBus.getWritePointer (0);
            auto* busRight = harmonicsBus.getWritePointer (1);

            switch (placementOf (p))
            {
                case placeSide:
                    juce::FloatVectorOperations::add (busLeft, h0, numSamples);
                    juce::FloatVectorOperations::subtract (busRight, h0, numSamples);
                    break;

                case placeLeft:
                    juce::FloatVectorOperations::add (busLeft, h0, numSamples);
                    if (!stereoInput)
                        juce::FloatVectorOperations::add (busRight, h0, numSamples);
                    break;

                case placeRight:
                    juce::FloatVectorOperations::add (busRight, h0, numSamples);
                    if (!stereoInput)
                        juce::FloatVectorOperations::add (busLeft, h0, numSamples);
                    break;

                case placeStereo:
                    juce::FloatVectorOperations::add (busLeft, h0, numSamples);
                    juce::FloatVectorOperations::add (busRight, stereoInput ? h1 : h0, numSamples);
                    break;

                default: // Mid
                    juce::FloatVectorOperations::add (busLeft, h0, numSamples);
                    juce::FloatVectorOperations::add (busRight, h0, numSamples);
                    break;
            }
        }

        // The meter moves also while another band is soloed.
        const auto rms = (float)std::sqrt (sumOfSquares / (double)(usedChannels * numSamples));
        band.harmonicsLevel = std::max (band.harmonicsLevel * meterDecay, rms);
        bandHarmonicsLevel[b].exchange (band.harmonicsLevel);
    }
}
