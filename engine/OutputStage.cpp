// The last steps of every chunk: pitch follow and the harmonic layer on the harmonics bus, the
// resonance suppressor on the host channels, then the output: dry and bus delayed to line up
// with the suppressor, band output plus layer (or a listen mode), auto gain, the output level
// ramp, mix and delta.

#include "engine/BandEngine.h"
#include "engine/FilterDesign.h"

#include <algorithm>
#include <cmath>

namespace
{
// How a soloed band is heard: the region of the spectrum its filter type acts on.
SvfSection listenSection (const BandParams& band, float frequency, double sampleRate) noexcept
{
    return regionSection (band.type, frequency, band.q, 0.3f, sampleRate);
}
} // namespace

void BandEngine::processOutputStage (const ChunkContext& chunk, const EngineParams& params) noexcept
{
    processPitchFollow (chunk, params);
    processHarmonicLayer (chunk, params);
    const auto latency = processResonance (chunk, params);
    processOutputMix (chunk, params, latency);
}

int BandEngine::processResonance (const ChunkContext& chunk, const EngineParams& params) noexcept
{
    if (!params.resoOn)
    {
        // The suppressor is not called while off, so its displays would freeze at their last
        // values; the editor must see no cut instead.
        if (resonanceRunning)
        {
            for (auto& cut : resonanceCut)
                cut.exchange (0.0f);

            for (auto& lift : resonanceSuppressor.liftDisplay)
                lift.exchange (0.0f);

            resonanceAverageCut.exchange (0.0f);
            resonanceRunning = false;
        }

        return 0;
    }

    // The rings still hold the audio of the last time it ran, which would otherwise be
    // replayed when it comes back on.
    if (!resonanceRunning)
    {
        resonanceSuppressor.clearRings();
        resonanceRunning = true;
    }

    const ResonanceSettings settings{params.resoDepth, params.resoSharp, params.resoSelect,
                                     params.resoLo, params.resoHi, params.resoAtt,
                                     params.resoRel, params.resoListen, params.resoLift};
    float* const channels[2]{chunk.left, chunk.right};
    resonanceSuppressor.process (channels, chunk.numChannels, chunk.numSamples, settings, resonanceCut, &resonanceAverageCut);

    return resonanceSuppressor.fftSize;
}

void BandEngine::processOutputMix (const ChunkContext& chunk, const EngineParams& params, int latency) noexcept
{
    const auto fs = sampleRate;
    const auto n = chunk.numSamples;
    const auto stereo = chunk.isStereo();

    // Listen modes, resolved once for the chunk.
    const auto solo = chunk.soloBand;
    SvfSection listen;
    auto soloWithHarmonics = false;

    if (solo >= 0)
    {
        const auto& band = params.bands[solo];
        const auto& bandState = bands[(size_t)solo];
        const auto frequency = bandState.initialised ? std::exp (bandState.logFreq) : band.freq;
        listen = listenSection (band, frequency, fs);
        soloWithHarmonics = band.kind == kindHarmonics || band.kind == kindSaturation;
    }

    const auto layerSolo = solo < 0 && params.layerSolo;

    // A soloed band freezes auto gain and is heard without it.
    const auto autoGainRuns = params.autoGain && solo < 0;
    const auto powerStep = (float)(1.0 - std::exp (-1.0 / (1.5 * fs)));
    const auto gainStep = (float)(1.0 - std::exp (-1.0 / (0.4 * fs)));
    auto& autoGain = autoGainState;

    const auto mixes = params.mix < 1.0f;
    const auto mix = params.mix;
    const auto delta = params.delta;

    auto* hostLeft = chunk.left;
    auto* hostRight = chunk.right;
    const auto* dryLeft = dryChunk.getReadPointer (0);
    const auto* dryRight = dryChunk.getReadPointer (1);
    const auto* busLeft = harmonicsBus.getReadPointer (0);
    const auto* busRight = harmonicsBus.getReadPointer (1);
    auto* dryRingLeft = dryDelayRing.getWritePointer (0);
    auto* dryRingRight = dryDelayRing.getWritePointer (1);
    auto* wetRingLeft = wetDelayRing.getWritePointer (0);
    auto* wetRingRight = wetDelayRing.getWritePointer (1);

    // The host channels come out of the suppressor already late by the latency; the dry input
    // and the bus are read that far behind so all three line up.
    auto writePos = latencyWritePos;
    auto readPos = writePos - std::clamp (latency, 0, latencyRingLength - 1);

    if (readPos < 0)
        readPos += latencyRingLength;

    for (int i = 0; i < n; ++i)
    {
        dryRingLeft[writePos] = dryLeft[i];
        dryRingRight[writePos] = dryRight[i];
        wetRingLeft[writePos] = busLeft[i];
        wetRingRight[writePos] = busRight[i];

        const auto dL = dryRingLeft[readPos];
        const auto dR = dryRingRight[readPos];
        const auto wL = wetRingLeft[readPos];
        const auto wR = wetRingRight[readPos];

        if (++writePos == latencyRingLength)
            writePos = 0;

        if (++readPos == latencyRingLength)
            readPos = 0;

        const auto hostL = hostLeft[i];
        const auto hostR = hostRight[i];
        float yL, yR;

        if (solo >= 0)
        {
            yL = SvfSection::tick (listen, listenFilterState.s1[0], listenFilterState.s2[0], hostL);

            if (soloWithHarmonics)
                yL += wL;

            if (stereo)
            {
                yR = SvfSection::tick (listen, listenFilterState.s1[1], listenFilterState.s2[1], hostR);

                if (soloWithHarmonics)
                    yR += wR;
            }
            else
            {
                yR = yL;
            }
        }
        else if (layerSolo)
        {
            yL = wL;
            yR = wR;
        }
        else
        {
            yL = wL + hostL;
            yR = stereo ? wR + hostR : yL;
        }

        auto factor = 1.0f;

        if (autoGainRuns)
        {
            autoGain.inputPower += (dR * dR + dL * dL - autoGain.inputPower) * powerStep;
            autoGain.outputPower += (yR * yR + yL * yL - autoGain.outputPower) * powerStep;

            if (autoGain.inputPower > 1.0e-9f && autoGain.outputPower > 1.0e-12f)
            {
                const auto correction = std::clamp (std::sqrt (autoGain.inputPower / autoGain.outputPower), 0.25f, 4.0f);
                autoGain.appliedGain += (correction - autoGain.appliedGain) * gainStep;
            }

            // With nothing to measure the gain holds where it was: falling back to unity would
            // jump the level of a quiet tail and again when the signal returns.
            factor = autoGain.appliedGain;
        }

        const auto gain = factor * outputGain.getNextValue();
        yL *= gain;
        yR *= gain;

        if (mixes)
        {
            yL = dL + (yL - dL) * mix;
            yR = dR + (yR - dR) * mix;
        }

        hostLeft[i] = delta ? yL - dL : yL;

        if (stereo)
            hostRight[i] = delta ? yR - dR : yR;
    }

    latencyWritePos = writePos;
    autoGainDb.exchange (params.autoGain ? 20.0f * std::log10 (std::max (autoGain.appliedGain, 1.0e-9f)) : 0.0f);
}
