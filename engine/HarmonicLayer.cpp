// The harmonic layer: the harmonics bus, filtered, punched, widened and levelled once per
// chunk before the output stage mixes it back, and published for the analyser and meter.

#include "engine/BandEngine.h"
#include "engine/FilterDesign.h"

#include <algorithm>
#include <cmath>

namespace
{
// Below and above these the layer's cut filters are off: they would only colour the layer.
constexpr float lowestLayerCutHz = 21.0f;
constexpr float highestLayerCutHz = 19900.0f;
} // namespace

void BandEngine::processHarmonicLayer (const ChunkContext& chunk, const EngineParams& params) noexcept
{
    const auto fs = sampleRate;
    const auto n = chunk.numSamples;
    auto& state = layerFilterState;

    const auto layerGain = params.layerOn ? dbToGain (params.layerDb) : 0.0f;

    const auto hasHighPass = params.layerLow > lowestLayerCutHz;
    const auto hasLowPass = params.layerHigh < highestLayerCutHz;
    const SvfSection highPass{prewarp (params.layerLow, fs), butterworthDamping, 1.0f, -butterworthDamping, -1.0f};
    const SvfSection lowPass{prewarp (params.layerHigh, fs), butterworthDamping, 0.0f, 0.0f, 1.0f};

    const auto punch = params.layerPunch;
    const auto hasPunch = punch != 0.0f;
    const auto fastRise = hasPunch ? msToCoeff (0.5f, fs) : 0.0f;
    const auto fastFall = hasPunch ? msToCoeff (30.0f, fs) : 0.0f;
    const auto slowRise = hasPunch ? msToCoeff (15.0f, fs) : 0.0f;
    const auto slowFall = hasPunch ? msToCoeff (200.0f, fs) : 0.0f;

    const auto width = params.layerWidth;
    const auto widens = chunk.isStereo() && width != 1.0f;

    auto* left = harmonicsBus.getWritePointer (0);
    auto* right = harmonicsBus.getWritePointer (1);
    auto* layerMono = blockLayerMono.data() + chunkOffset;
    auto sumOfSquares = 0.0;

    for (int i = 0; i < n; ++i)
    {
        auto l = left[i];
        auto r = right[i];

        if (hasHighPass)
        {
            l = SvfSection::tick (highPass, state.highPass[0][0], state.highPass[0][1], l);
            r = SvfSection::tick (highPass, state.highPass[1][0], state.highPass[1][1], r);
        }

        if (hasLowPass)
        {
            l = SvfSection::tick (lowPass, state.lowPass[0][0], state.lowPass[0][1], l);
            r = SvfSection::tick (lowPass, state.lowPass[1][0], state.lowPass[1][1], r);
        }

        if (hasPunch)
        {
            // The layer follows the input's transients: how far a fast envelope stands above a
            // slow one, in dB past a 1 dB dead zone, over a 6 dB span.
            const auto e = std::abs (chunkMono[(size_t)i]);
            state.punchFast = e + (state.punchFast - e) * (state.punchFast < e ? fastRise : fastFall);
            state.punchSlow = e + (state.punchSlow - e) * (state.punchSlow < e ? slowRise : slowFall);

            const auto riseDb = 20.0f * std::log10 (std::max (state.punchFast, 1.0e-9f)) - 20.0f * std::log10 (std::max (state.punchSlow, 1.0e-9f));
            const auto t = std::clamp ((riseDb - 1.0f) / 6.0f, 0.0f, 1.0f);
            state.punchAmount += (t - state.punchAmount) * 0.01f;

            const auto gain = punch > 0.0f ? 1.0f - punch + 1.8f * punch * state.punchAmount
                                           : 1.0f + punch * state.punchAmount;
            l *= gain;
            r *= gain;
        }

        if (widens)
        {
            const auto side = (l - r) * 0.5f * width;
            const auto mid = (l + r) * 0.5f;
            l = mid + side;
            r = mid - side;
        }

        l *= layerGain;
        r *= layerGain;
        left[i] = l;
        right[i] = r;
        layerMono[i] = (l + r) * 0.5f;
        sumOfSquares += (double)l * (double)l;
    }

    const auto rms = n > 0 ? (float)std::sqrt (sumOfSquares / (double)n) : 0.0f;
    layerMeterState = std::max (layerMeterState * 0.92f, rms);
    layerLevel.exchange (layerMeterState);
}
