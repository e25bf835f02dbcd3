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
#include <cstring>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define SYLVARET_SSE2 1
#endif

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

float splitMinimumQ (const BandParams& p) noexcept
{
    return p.kind == kindHarmonics ? 0.7f : 0.5f;
}

// The weights of the dry left and right channels in the split's source for one used channel.
std::pair<float, float> sourceWeightsOf (const BandParams& p, int channel) noexcept
{
    switch (placementOf (p))
    {
        case placeMid:
            return {0.5f, 0.5f};

        case placeSide:
            return {0.5f, -0.5f};

        case placeRight:
            return {0.0f, 1.0f};

        case placeStereo:
            return channel == 0 ? std::pair<float, float> (1.0f, 0.0f) : std::pair<float, float> (0.0f, 1.0f);

        default:
            return {1.0f, 0.0f};
    }
}

//==============================================================================
// The shaping works on the oversampled samples in one flat loop, with the values that belong to a
// base-rate sample (its envelope, its scale or drive) first spread over the samples it became, so
// the loop is the same arithmetic for every sample and the compiler can run it several at a time.
// `spread` needs room for numSamples x factor values per row.
struct ShapingRows
{
    float* envelope;
    float* scale;
    float* drive;
};

void spreadOver (float* row, int factor, int i, float value) noexcept
{
    for (int r = 0; r < factor; ++r)
        row[i * factor + r] = value;
}

using Lanes = juce::dsp::SIMDRegister<float>;

Lanes loadLanes (const float* p) noexcept
{
    alignas (16) float v[4];
    std::memcpy (v, p, sizeof (v));
    return Lanes::fromRawArray (v);
}

void storeLanes (Lanes x, float* p) noexcept
{
    alignas (16) float v[4];
    x.copyToRawArray (v);
    std::memcpy (p, v, sizeof (v));
}

#if JUCE_USE_SIMD && defined(__SSE2__)
Lanes divideLanes (Lanes a, Lanes b) noexcept
{
    return Lanes::fromNative (_mm_div_ps (a.value, b.value));
}

Lanes absLanes (Lanes x) noexcept
{
    return x & Lanes::vMaskType::expand (0x7fffffffu);
}

// fastTanh on four values, with its operations in its order.
Lanes fastTanhLanes (Lanes x) noexcept
{
    x = Lanes::min (Lanes::expand (4.95f), Lanes::max (Lanes::expand (-4.95f), x));
    const auto x2 = x * x;
    const auto numerator = x * (Lanes::expand (135135.0f) + x2 * (Lanes::expand (17325.0f) + x2 * (Lanes::expand (378.0f) + x2)));
    const auto denominator = Lanes::expand (135135.0f) + x2 * (Lanes::expand (62370.0f) + x2 * (Lanes::expand (3150.0f) + Lanes::expand (28.0f) * x2));
    return divideLanes (numerator, denominator);
}

// saturateAs on four values: each character's curve with the same operations in the same order.
template <int character>
Lanes saturateLanes (Lanes x) noexcept
{
    const auto one = Lanes::expand (1.0f);

    if constexpr (character == characterTube)
        return fastTanhLanes (x + Lanes::expand (0.35f)) - Lanes::expand (tubeRestOffset);
    else if constexpr (character == characterTape)
        return fastTanhLanes (Lanes::expand (0.9f) * x + divideLanes (Lanes::expand (0.04f) * x * x, one + absLanes (x)));
    else if constexpr (character == characterAnalog)
    {
        const auto t = fastTanhLanes (x);
        return t + Lanes::expand (0.12f) * t * t;
    }
    else if constexpr (character == characterDigital)
        return Lanes::min (one, Lanes::max (Lanes::expand (-1.0f), x));
    else if constexpr (character == characterEven)
        return x + Lanes::expand (0.7f) * (Lanes::fromNative (_mm_sqrt_ps ((x * x + one).value)) - one);
    else if constexpr (character == characterOdd)
        return divideLanes (x, one + absLanes (x));
    else
        return x;
}
#endif

// Holds x in [-limit, limit] exactly as std::clamp does, NaN included.
inline float holdSymmetric (float x, float limit) noexcept
{
    const auto low = x < -limit ? -limit : x;
    return limit < low ? limit : low;
}

// Shapes one channel of the oversampled split into Chebyshev harmonics H2..H6 of its own
// envelope-normalised phase, so the level follows the envelope and the drive. The amount
// glides from the previous chunk's to this one's across the chunk.
void shapePureHarmonics (float* up, const float* envelope, const float* drive, int numSamples, int factor,
                         float fromAmount, float toAmount, const float (&w)[numHarmonicWeights], const ShapingRows& rows) noexcept
{
    const auto amountStep = (toAmount - fromAmount) / (float)numSamples;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto e = std::max (envelope[i], envelopeFloor);
        const auto amount = fromAmount + amountStep * (float)(i + 1);
        spreadOver (rows.envelope, factor, i, e);
        spreadOver (rows.scale, factor, i, 0.9f * amount * e * drive[i]);
    }

    const auto w2 = w[0], w3 = w[1], w4 = w[2], w5 = w[3], w6 = w[4];
    const auto* e = rows.envelope;
    const auto* scale = rows.scale;
    const auto total = numSamples * factor;
    auto j = 0;

#if JUCE_USE_SIMD && defined(__SSE2__)
    // Four samples at a time with the same operations in the same order, so every lane gives what
    // the single-sample loop below gives. max (-1, q) and min (1, q) keep std::clamp's result.
    {
        const auto one = Lanes::expand (1.0f);
        const auto minusOne = Lanes::expand (-1.0f);
        const auto two = Lanes::expand (2.0f);
        const auto vw2 = Lanes::expand (w2), vw3 = Lanes::expand (w3), vw4 = Lanes::expand (w4);
        const auto vw5 = Lanes::expand (w5), vw6 = Lanes::expand (w6);

        for (; j + 4 <= total; j += 4)
        {
            const auto q = divideLanes (loadLanes (up + j), loadLanes (e + j));
            const auto x = Lanes::min (one, Lanes::max (minusOne, q));
            const auto t2 = two * x * x - one;
            const auto t3 = two * x * t2 - x;
            const auto t4 = two * x * t3 - t2;
            const auto t5 = two * x * t4 - t3;
            const auto t6 = two * x * t5 - t4;
            storeLanes ((vw2 * t2 + vw3 * t3 + vw4 * t4 + vw5 * t5 + vw6 * t6) * loadLanes (scale + j), up + j);
        }
    }
#endif

    for (; j < total; ++j)
    {
        const auto x = holdSymmetric (up[j] / e[j], 1.0f);
        const auto t2 = 2.0f * x * x - 1.0f;
        const auto t3 = 2.0f * x * t2 - x;
        const auto t4 = 2.0f * x * t3 - t2;
        const auto t5 = 2.0f * x * t4 - t3;
        const auto t6 = 2.0f * x * t5 - t4;
        up[j] = (w2 * t2 + w3 * t3 + w4 * t4 + w5 * t5 + w6 * t6) * scale[j];
    }
}

// Shapes one channel through a saturation character and takes away the input scaled to the
// character's own fundamental, which leaves only the distortion products. The drive the amount
// allows glides from the previous chunk's to this one's across the chunk; a drive below 0.001
// gives silence.
template <int character>
void shapeSaturation (float* up, const float* envelope, const float* drive, int numSamples, int factor,
                      float fromMaxDrive, float toMaxDrive, const FundamentalGainTable& table, const ShapingRows& rows,
                      bool driveRowsHeld) noexcept
{
    // The drive and its fundamental's scale are the same for both channels of a band, so the
    // second channel finds them already spread.
    if (!driveRowsHeld)
    {
        const auto maxDriveStep = (toMaxDrive - fromMaxDrive) / (float)numSamples;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto d = (fromMaxDrive + maxDriveStep * (float)(i + 1)) * drive[i];
            spreadOver (rows.drive, factor, i, d);
            spreadOver (rows.scale, factor, i, d < 0.001f ? 0.0f : 1.0f / fundamentalGain (table, character, d));
        }
    }

    for (int i = 0; i < numSamples; ++i)
        spreadOver (rows.envelope, factor, i, std::max (envelope[i], envelopeFloor));

    const auto* e = rows.envelope;
    const auto* g = rows.scale;
    const auto* d = rows.drive;
    const auto total = numSamples * factor;
    auto j = 0;

#if JUCE_USE_SIMD && defined(__SSE2__)
    {
        const auto limit = Lanes::expand (1.25f);
        const auto minusLimit = Lanes::expand (-1.25f);
        const auto quietest = Lanes::expand (0.001f);

        for (; j + 4 <= total; j += 4)
        {
            const auto ev = loadLanes (e + j);
            const auto dv = loadLanes (d + j);
            const auto x = Lanes::min (limit, Lanes::max (minusLimit, divideLanes (loadLanes (up + j), ev)));
            const auto shaped = (saturateLanes<character> (x * dv) * loadLanes (g + j) - x) * ev;
            // A silent sample's lanes become +0, as the single-sample loop writes them.
            storeLanes (shaped & ~Lanes::lessThan (dv, quietest), up + j);
        }
    }
#endif

    for (; j < total; ++j)
    {
        const auto x = holdSymmetric (up[j] / e[j], 1.25f);
        const auto shaped = (saturateAs<character> (x * d[j]) * g[j] - x) * e[j];
        up[j] = d[j] < 0.001f ? 0.0f : shaped;
    }
}

void shapeSaturationAs (int character, float* up, const float* envelope, const float* drive, int numSamples,
                        int factor, float fromMaxDrive, float toMaxDrive, const FundamentalGainTable& table, const ShapingRows& rows,
                        bool driveRowsHeld) noexcept
{
    switch (character)
    {
        case characterTube:
            shapeSaturation<characterTube> (up, envelope, drive, numSamples, factor, fromMaxDrive, toMaxDrive, table, rows, driveRowsHeld);
            break;
        case characterTape:
            shapeSaturation<characterTape> (up, envelope, drive, numSamples, factor, fromMaxDrive, toMaxDrive, table, rows, driveRowsHeld);
            break;
        case characterAnalog:
            shapeSaturation<characterAnalog> (up, envelope, drive, numSamples, factor, fromMaxDrive, toMaxDrive, table, rows, driveRowsHeld);
            break;
        case characterDigital:
            shapeSaturation<characterDigital> (up, envelope, drive, numSamples, factor, fromMaxDrive, toMaxDrive, table, rows, driveRowsHeld);
            break;
        case characterEven:
            shapeSaturation<characterEven> (up, envelope, drive, numSamples, factor, fromMaxDrive, toMaxDrive, table, rows, driveRowsHeld);
            break;
        case characterOdd:
            shapeSaturation<characterOdd> (up, envelope, drive, numSamples, factor, fromMaxDrive, toMaxDrive, table, rows, driveRowsHeld);
            break;
        default:
            shapeSaturation<-1> (up, envelope, drive, numSamples, factor, fromMaxDrive, toMaxDrive, table, rows, driveRowsHeld);
            break;
    }
}
// One channel of one band after the oversampler: its row, post filters and their states.
struct PostLane
{
    float* samples;
    SvfCoefficients highPass;
    float* highPassState;
    float* lowPassState;
    bool hasLowPass;
    float lowPassStep;
};

// The post high-pass, then the one-pole low-pass where there is one, of several band channels in
// one loop: each lane's chain is serial, so independent lanes side by side keep the arithmetic
// units busy. Every lane does the same operations in the same order as on its own; a lane without
// a low-pass takes the high-pass output and leaves its low-pass state as it was.
template <int lanes>
void runPostLanes (const PostLane* lane, int numSamples) noexcept
{
    constexpr auto size = (size_t)lanes;
    float* h[size];
    SvfCoefficients highPass[size];
    float s1[size], s2[size], lowPass[size], step[size];
    bool hasLowPass[size];

    for (int l = 0; l < lanes; ++l)
    {
        h[l] = lane[l].samples;
        highPass[l] = lane[l].highPass;
        s1[l] = lane[l].highPassState[0];
        s2[l] = lane[l].highPassState[1];
        lowPass[l] = *lane[l].lowPassState;
        step[l] = lane[l].lowPassStep;
        hasLowPass[l] = lane[l].hasLowPass;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        for (int l = 0; l < lanes; ++l)
        {
            const auto y = highPass[l].tick (s1[l], s2[l], h[l][i]);
            const auto smoothed = lowPass[l] + (y - lowPass[l]) * step[l];
            lowPass[l] = smoothed;
            h[l][i] = hasLowPass[l] ? smoothed : y;
        }
    }

    for (int l = 0; l < lanes; ++l)
    {
        lane[l].highPassState[0] = s1[l];
        lane[l].highPassState[1] = s2[l];

        if (hasLowPass[l])
            *lane[l].lowPassState = lowPass[l];
    }
}

void runPostLanes (const PostLane* lanes, int count, int numSamples) noexcept
{
    for (; count >= 4; count -= 4, lanes += 4)
        runPostLanes<4> (lanes, numSamples);

    switch (count)
    {
        case 3:
            runPostLanes<3> (lanes, numSamples);
            break;
        case 2:
            runPostLanes<2> (lanes, numSamples);
            break;
        case 1:
            runPostLanes<1> (lanes, numSamples);
            break;
        default:
            break;
    }
}

// Sums of squares of several rows side by side, each in its own running sum in sample order.
template <int rows>
void accumulateSquares (const float* const* row, double* const* sum, int numSamples) noexcept
{
    double acc[(size_t)rows];

    for (int r = 0; r < rows; ++r)
        acc[r] = *sum[r];

    for (int i = 0; i < numSamples; ++i)
        for (int r = 0; r < rows; ++r)
            acc[r] += (double)(row[r][i] * row[r][i]);

    for (int r = 0; r < rows; ++r)
        *sum[r] = acc[r];
}

void accumulateSquares (const float* const* row, double* const* sum, int count, int numSamples) noexcept
{
    for (; count >= 4; count -= 4, row += 4, sum += 4)
        accumulateSquares<4> (row, sum, numSamples);

    switch (count)
    {
        case 3:
            accumulateSquares<3> (row, sum, numSamples);
            break;
        case 2:
            accumulateSquares<2> (row, sum, numSamples);
            break;
        case 1:
            accumulateSquares<1> (row, sum, numSamples);
            break;
        default:
            break;
    }
}

// The magnitude of the analytic signal above a floor. The square root is correctly rounded in
// the vector unit as in the scalar one, so four at a time give the same values; the scalar
// library call also keeps errno, which stops the compiler from vectorising it.
void writeEnvelope (float* envelope, const float* re, const float* im, int length) noexcept
{
    auto i = 0;

#if SYLVARET_SSE2
    const auto floor = _mm_set1_ps (envelopeFloor);

    for (; i + 4 <= length; i += 4)
    {
        const auto r = _mm_loadu_ps (re + i);
        const auto q = _mm_loadu_ps (im + i);
        const auto power = _mm_add_ps (_mm_mul_ps (r, r), _mm_mul_ps (q, q));
        _mm_storeu_ps (envelope + i, _mm_add_ps (_mm_sqrt_ps (power), floor));
    }
#endif

    for (; i < length; ++i)
        envelope[i] = std::sqrt (re[i] * re[i] + im[i] * im[i]) + envelopeFloor;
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
    const auto split = SvfCoefficients::of (regionSectionPrewarped (p.type, step.g, band.q, splitMinimumQ (p)));
    const auto* dryLeft = dryChunk.getReadPointer (0, start);
    const auto* dryRight = dryChunk.getReadPointer (1, start);

    // The split filter, both used channels in one loop; the source of each is a weighted sum of
    // the dry channels by placement.
    float filtered[2][subBlockSize];
    float weights[2][2];

    for (int c = 0; c < usedChannels; ++c)
    {
        const auto w = sourceWeightsOf (p, c);
        weights[c][0] = w.first;
        weights[c][1] = w.second;
    }

    if (usedChannels == 2)
    {
        auto l1 = band.splitState[0][0], l2 = band.splitState[0][1];
        auto r1 = band.splitState[1][0], r2 = band.splitState[1][1];

        for (int i = 0; i < length; ++i)
        {
            filtered[0][i] = split.tick (l1, l2, weights[0][0] * dryLeft[i] + weights[0][1] * dryRight[i]);
            filtered[1][i] = split.tick (r1, r2, weights[1][0] * dryLeft[i] + weights[1][1] * dryRight[i]);
        }

        band.splitState[0][0] = l1;
        band.splitState[0][1] = l2;
        band.splitState[1][0] = r1;
        band.splitState[1][1] = r2;
    }
    else
    {
        auto s1 = band.splitState[0][0], s2 = band.splitState[0][1];

        for (int i = 0; i < length; ++i)
            filtered[0][i] = split.tick (s1, s2, weights[0][0] * dryLeft[i] + weights[0][1] * dryRight[i]);

        band.splitState[0][0] = s1;
        band.splitState[0][1] = s2;
    }

    float quadrature[2][subBlockSize];
    float* const hilbertStates[2]{band.hilbertState[0], band.hilbertState[1]};
    const float* const inputs[2]{filtered[0], filtered[1]};
    float* const re[2]{bandSplit.getWritePointer (2 * b, start), bandSplit.getWritePointer (2 * b + 1, start)};
    float* const im[2]{quadrature[0], quadrature[1]};
    hilbert::runChannels (hilbertStates, usedChannels, inputs, re, im, length);

    for (int c = 0; c < 2; ++c)
    {
        auto* envelope = bandEnvelope.getWritePointer (2 * b + c, start);

        if (c >= usedChannels)
        {
            juce::FloatVectorOperations::clear (re[c], length);
            juce::FloatVectorOperations::fill (envelope, 1.0f, length);
            continue;
        }

        writeEnvelope (envelope, re[c], im[c], length);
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

    struct Generated
    {
        int band;
        int usedChannels;
        int placement;
        double sumOfSquares;
        float fromAmount;
        float toAmount;
        float frequency;
    };

    Generated generated[numBands];
    PostLane lanes[2 * numBands];
    auto numGenerated = 0;
    auto numLanes = 0;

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
        const auto glides = band.generatedAmount >= 0.0f && band.generatedKind == p.kind;
        auto& done = generated[numGenerated++];
        done.band = b;
        done.usedChannels = harmonicChannelsOf (p, numChannels);
        done.placement = placementOf (p);
        done.sumOfSquares = 0.0;
        done.fromAmount = glides ? band.generatedAmount : band.harmonicAmount;
        done.toAmount = band.harmonicAmount;
        done.frequency = band.frequencyMemo (band.logFreq, [] (float logFreq)
                                             { return std::exp (logFreq); });
        band.generatedAmount = done.toAmount;
        band.generatedKind = p.kind;
    }

    // The generating bands go through the oversampling a few at a time, both channels of each
    // band side by side in the lanes: up, shaped band by band, and down again into their split.
    const auto rowLength = (size_t)maxChunkSize * (size_t)maxOversamplingFactor;
    const ShapingRows shaping{shapingRows.data(), shapingRows.data() + rowLength, shapingRows.data() + 2 * rowLength};
    const auto factor = oversamplerLanes.getFactor();
    const auto bandsPerCall = std::max (1, oversamplerLanes.getWidth() / 2);

    for (int first = 0; first < numGenerated; first += bandsPerCall)
    {
        const auto count = std::min (bandsPerCall, numGenerated - first);
        float* splitRows[2 * numBands];
        OversamplerLaneState* states[2 * numBands];
        int channels[2 * numBands];

        for (int k = 0; k < count; ++k)
        {
            const auto b = generated[first + k].band;

            for (int c = 0; c < 2; ++c)
            {
                splitRows[2 * k + c] = bandSplit.getWritePointer (2 * b + c);
                states[2 * k + c] = &bands[(size_t)b].oversamplerState;
                channels[2 * k + c] = c;
            }
        }

        oversamplerLanes.processUp (splitRows, states, channels, 2 * count, numSamples);

        for (int k = 0; k < count; ++k)
        {
            const auto& done = generated[first + k];
            const auto b = done.band;
            const auto& p = params.bands[b];
            const auto* drive = bandDrive.data() + b * maxChunkSize;
            const auto f = done.frequency;

            if (p.kind == kindHarmonics)
            {
                // Each harmonic fades out between 14 and 17 kHz.
                const auto& row = flavourRows[(size_t)std::clamp (p.hmode, 0, numFlavours - 1)];
                float weights[numHarmonicWeights];

                for (int h = 2; h <= 6; ++h)
                    weights[h - 2] = std::clamp ((17000.0f - (float)h * f) / 3000.0f, 0.0f, 1.0f) * row[(size_t)(h - 2)];

                for (int c = 0; c < done.usedChannels; ++c)
                    shapePureHarmonics (oversamplerLanes.getUpsampled (2 * k + c), bandEnvelope.getReadPointer (2 * b + c), drive,
                                        numSamples, factor, done.fromAmount, done.toAmount, weights, shaping);
            }
            else
            {
                const auto maxDriveOf = [] (float amount)
                { return std::pow (std::clamp (amount, 0.0f, 1.0f), 1.5f) * 6.0f; };

                for (int c = 0; c < done.usedChannels; ++c)
                    shapeSaturationAs (p.character, oversamplerLanes.getUpsampled (2 * k + c), bandEnvelope.getReadPointer (2 * b + c),
                                       drive, numSamples, factor, maxDriveOf (done.fromAmount), maxDriveOf (done.toAmount),
                                       fundamentalGainTable, shaping, c > 0);
            }
        }

        oversamplerLanes.processDown (splitRows, states, channels, 2 * count, numSamples);
    }

    for (int g = 0; g < numGenerated; ++g)
    {
        const auto& done = generated[g];
        const auto b = done.band;
        const auto& p = params.bands[b];
        auto& band = bands[(size_t)b];
        const auto f = done.frequency;

        // The post high-pass removes the fundamental's region and any offset; the low-pass
        // tames the top of pure harmonics and of the Tape character.
        const auto lowRegion = p.type == filterLowShelf || p.type == filterLowCut;
        const auto highPassHz = lowRegion ? 25.0f : f * (p.kind == kindHarmonics ? 1.41f : 0.5f);
        const auto highPass = SvfCoefficients::of ({prewarp (highPassHz, fs), butterworthDamping, 1.0f, -butterworthDamping, -1.0f});

        auto lowPassHz = 0.0f;

        if (p.kind == kindHarmonics)
            lowPassHz = std::clamp (7.0f * f, 3000.0f, 18000.0f);
        else if (p.character == characterTape)
            lowPassHz = 9000.0f;

        const auto hasLowPass = lowPassHz > 0.0f;
        const auto lowPassStep = hasLowPass ? (float)(1.0 - std::exp (-2.0 * pi * (double)lowPassHz / fs)) : 1.0f;

        for (int c = 0; c < done.usedChannels; ++c)
            lanes[numLanes++] = {bandSplit.getWritePointer (2 * b + c), highPass, band.postHighPassState[c],
                                 &band.postLowPassState[c], hasLowPass, lowPassStep};
    }

    // The post filters and the meters' sums of all generating bands side by side: their chains
    // are independent, and each runs as it would alone.
    runPostLanes (lanes, numLanes, numSamples);

    for (int c = 0; c < 2; ++c)
    {
        const float* rows[numBands];
        double* sums[numBands];
        auto numRows = 0;

        for (int g = 0; g < numGenerated; ++g)
        {
            if (c >= generated[g].usedChannels)
                continue;

            rows[numRows] = bandSplit.getReadPointer (2 * generated[g].band + c);
            sums[numRows++] = &generated[g].sumOfSquares;
        }

        accumulateSquares (rows, sums, numRows, numSamples);
    }

    // Into the bus in band order, so its sums round as they always have.
    for (int g = 0; g < numGenerated; ++g)
    {
        const auto b = generated[g].band;
        auto& band = bands[(size_t)b];
        const auto usedChannels = generated[g].usedChannels;

        if (soloBand < 0 || soloBand == b)
        {
            const auto* h0 = bandSplit.getReadPointer (2 * b);
            const auto* h1 = bandSplit.getReadPointer (2 * b + 1);
            auto* busLeft = harmonicsBus.getWritePointer (0);
            auto* busRight = harmonicsBus.getWritePointer (1);

            switch (generated[g].placement)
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
        const auto rms = (float)std::sqrt (generated[g].sumOfSquares / (double)(usedChannels * numSamples));
        band.harmonicsLevel = std::max (band.harmonicsLevel * meterDecay, rms);
        bandHarmonicsLevel[b].exchange (band.harmonicsLevel);
    }
}
