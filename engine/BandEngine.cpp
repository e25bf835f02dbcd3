#include "engine/BandEngine.h"
#include "engine/Saturation.h"
#include "engine/SignalGuard.h"

#include <algorithm>
#include <cmath>
#include <iterator>

BandEngine::BandEngine()
{
    for (int b = 0; b < numBands; ++b)
    {
        bandGainDb[b] = 0.0f;
        bandFreqHz[b] = 0.0f;
        bandHarmonicsLevel[b] = 0.0f;
        bandTransient[b] = 0.0f;
        bandLevel[b] = 1.0f;
        bandMotion[b] = 0.0f;
    }

    for (auto& cut : resonanceCut)
        cut = 0.0f;

    for (auto& p : reverbParams)
    {
        p.roomSize = 0.5f;
        p.damping = 0.5f;
        p.wetLevel = 0.33f;
        p.dryLevel = 0.4f;
        p.width = 1.0f;
        p.freezeMode = 0.0f;
    }

    fillFundamentalGainTable (fundamentalGainTable);
}

void BandEngine::prepare (double newSampleRate, int maxBlockSize, int newQuality)
{
    sampleRate = newSampleRate;
    const auto fs = sampleRate;

    dryChunk.setSize (2, maxChunkSize);
    harmonicsBus.setSize (2, maxChunkSize);
    pitchFollowControl.setSize (2, maxChunkSize);
    sidechainScratch.setSize (2, maxChunkSize);
    bandSplit.setSize (2 * numBands, maxChunkSize);
    bandEnvelope.setSize (2 * numBands, maxChunkSize);

    bandDrive.assign ((size_t)(numBands * maxChunkSize), 0.0f);
    chunkMono.assign ((size_t)maxChunkSize, 0.0f);
    shapingRows.assign ((size_t)(3 * maxChunkSize * maxOversamplingFactor), 0.0f);

    const auto blockLength = (size_t)(std::max (8192, maxBlockSize) + maxChunkSize);
    blockInputMono.assign (blockLength, 0.0f);
    blockLayerMono.assign (blockLength, 0.0f);

    pitchDetector.prepare (fs);
    resonanceSuppressor.prepare (fs, 2);

    dryDelayRing.setSize (2, latencyRingLength);
    wetDelayRing.setSize (2, latencyRingLength);

    outputGain.reset (fs, 0.03);
    outputGain.setCurrentAndTargetValue (outputGain.getTargetValue());

    haasLength = (int)std::floor (0.021 * fs) + 4;
    haasLines.assign ((size_t)(numBands * haasLength), 0.0f);

    delayLength = (int)std::floor (3.0 * fs) + 4;
    for (auto& line : delayLines)
        line.assign ((size_t)delayLength, 0.0f);

    preDelayLength = (int)std::floor (0.2 * fs) + 4;
    for (auto& line : preDelayLines)
        line.assign ((size_t)preDelayLength, 0.0f);

    prepareReverbSlots();

    quality = juce::jlimit (0, 2, newQuality);
    oversamplerLanes.prepare (quality + 1, maxChunkSize);

    for (auto& band : bands)
        buildOversampler (band);

    reset();
}

void BandEngine::buildOversampler (BandState& band)
{
    // The new oversampler is complete before the old one goes, so the band never holds none.
    auto fresh = std::make_unique<juce::dsp::Oversampling<float>> (
        2, (size_t)(quality + 1), juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    fresh->initProcessing ((size_t)maxChunkSize);
    band.oversampler = std::move (fresh);
    band.oversamplerState = {};
}

void BandEngine::setQuality (int newQuality)
{
    quality = juce::jlimit (0, 2, newQuality);
    oversamplerLanes.prepare (quality + 1, maxChunkSize);

    for (auto& band : bands)
        buildOversampler (band);
}

void BandEngine::reset() noexcept
{
    for (int b = 0; b < numBands; ++b)
        resetBand (b);

    pitchDetector.reset();
    resonanceSuppressor.reset();

    dryDelayRing.clear();
    wetDelayRing.clear();
    latencyWritePos = 0;

    pitchFollowState = {};
    layerFilterState = {};
    listenFilterState = {};
    autoGainState = {};
    motionState = 1.0f;

    for (auto& cut : resonanceCut)
        cut = 0.0f;

    std::fill (haasLines.begin(), haasLines.end(), 0.0f);
    for (auto& line : delayLines)
        std::fill (line.begin(), line.end(), 0.0f);

    for (int s = 0; s < numDelaySlots; ++s)
    {
        delayWritePos[s] = 0;
        delaySlotBand[s] = -1;
        delayTimeSmoothed[s] = 0.0f;
    }

    for (auto& line : preDelayLines)
        std::fill (line.begin(), line.end(), 0.0f);

    for (auto& reverb : reverbs)
        reverb.reset();

    for (int s = 0; s < numReverbSlots; ++s)
    {
        preDelayWritePos[s] = 0;
        reverbSlotBand[s] = -1;
        reverbSlotUnsound[s] = false;
    }
}

bool BandEngine::silenceUnsoundSlots (const int (&delayStart)[numDelaySlots], const int (&preDelayStart)[numReverbSlots]) noexcept
{
    // Every line is checked where the chunk wrote it, so nothing unsound ever settles in one
    // for its echo to bring back seconds later; the rest of each line is known to be sound.
    auto found = false;

    for (int s = 0; s < numDelaySlots; ++s)
    {
        const auto written = (delayWritePos[s] - delayStart[s] + delayLength) % std::max (delayLength, 1);

        for (auto* line : {&delayLines[(size_t)(2 * s)], &delayLines[(size_t)(2 * s + 1)]})
            found |= silenceUnsoundInRing (line->data(), delayLength, delayStart[s], written);
    }

    for (int s = 0; s < numReverbSlots; ++s)
    {
        const auto written = (preDelayWritePos[s] - preDelayStart[s] + preDelayLength) % std::max (preDelayLength, 1);

        for (auto* line : {&preDelayLines[(size_t)(2 * s)], &preDelayLines[(size_t)(2 * s + 1)]})
            found |= silenceUnsoundInRing (line->data(), preDelayLength, preDelayStart[s], written);

        // JUCE's reverb keeps its combs to itself: what it gave out tells whether they hold
        // anything unsound.
        if (reverbSlotUnsound[s])
        {
            reverbs[(size_t)s].reset();
            reverbSlotUnsound[s] = false;
            found = true;
        }
    }

    return found;
}

void BandEngine::recoverFromUnsound (float* left, float* right, int numSamples, const EngineParams& params) noexcept
{
    // A NaN, an infinity or a value beyond any audio that got into a filter or a smoother stays
    // there and spoils every later sample. The chunk goes out as silence and the states that
    // ran in it start afresh, so the sound is back with the next chunk. The long lines were
    // mended where the chunk wrote them, and the input was clean, so they and the dry signal
    // are kept: a chunk of bad values costs a few small resets, never a clear of every line.
    juce::FloatVectorOperations::clear (left, numSamples);
    juce::FloatVectorOperations::clear (right, numSamples);
    juce::FloatVectorOperations::clear (blockLayerMono.data() + chunkOffset, numSamples);

    // A band that is off was reset when it went off, and a bypassed one did not run.
    for (int b = 0; b < numBands; ++b)
        if (bands[(size_t)b].initialised && params.bands[b].on && !params.bands[b].byp)
            resetBand (b);

    pitchFollowState = {};
    layerFilterState = {};
    listenFilterState = {};
    autoGainState = {};
    layerMeterState = 0.0f;

    for (int c = 0; c < 2; ++c)
        silenceUnsound (wetDelayRing.getWritePointer (c), wetDelayRing.getNumSamples());

    if (resonanceRunning)
    {
        resonanceSuppressor.reset();

        for (auto& cut : resonanceCut)
            cut = 0.0f;
    }

    for (auto& delay : delayTimeSmoothed)
        if (!std::isfinite (delay))
            delay = 0.0;

    if (!std::isfinite (motionState))
        motionState = 1.0f;

    if (!std::isfinite (outputGain.getCurrentValue()) || !std::isfinite (outputGain.getTargetValue()))
        outputGain.setCurrentAndTargetValue (1.0f);

    if (!std::isfinite (sidechainPeakHold))
        sidechainPeakHold = 0.0f;
}

void BandEngine::process (float* const* channels, int numChannels, int numSamples,
                          const float* const* sidechain, int numSidechainChannels,
                          const EngineParams& params, const TransportInfo& transport) noexcept
{
    // A level that is not a finite number would stay in the ramp; the last good one holds.
    if (std::isfinite (params.out))
        outputGain.setTargetValue (std::pow (10.0f, 0.05f * params.out));

    // A NaN tempo fails the comparison and falls back to 120 too.
    const auto bpm = transport.bpm > 1.0 ? transport.bpm : 120.0;
    auto pos = transport.isPlaying ? transport.ppqPosition : beatClock;

    const auto blockLength = (int)blockInputMono.size();

    for (int offset = 0; offset < numSamples; offset += maxChunkSize)
    {
        const auto n = std::min (maxChunkSize, numSamples - offset);

        auto* left = channels[0] + offset;
        auto* right = numChannels > 1 ? channels[1] + offset : left;

        // Input beyond what audio can be never reaches a filter or a line: each such sample
        // is silence, so a burst of it costs no more than silence does.
        silenceUnsound (left, n);

        if (right != left)
            silenceUnsound (right, n);

        const float* scLeft = nullptr;
        const float* scRight = nullptr;
        auto scCount = 0;

        if (sidechain != nullptr && numSidechainChannels >= 1 && sidechain[0] != nullptr)
        {
            scLeft = sidechain[0] + offset;
            scRight = (numSidechainChannels >= 2 && sidechain[1] != nullptr) ? sidechain[1] + offset : scLeft;
            scCount = 2;

            if (!allSound (scLeft, n) || !allSound (scRight, n))
            {
                const float* sources[2]{scLeft, scRight};

                for (int c = 0; c < 2; ++c)
                {
                    auto* clean = sidechainScratch.getWritePointer (c);
                    std::copy (sources[c], sources[c] + n, clean);
                    silenceUnsound (clean, n);
                }

                scLeft = sidechainScratch.getReadPointer (0);
                scRight = sidechainScratch.getReadPointer (1);
            }
        }

        chunkOffset = std::min (offset, blockLength - maxChunkSize);

        int delayStart[numDelaySlots];
        int preDelayStart[numReverbSlots];
        std::copy (std::begin (delayWritePos), std::end (delayWritePos), delayStart);
        std::copy (std::begin (preDelayWritePos), std::end (preDelayWritePos), preDelayStart);

        processChunk (left, right, numChannels, n, scLeft, scRight, scCount, params, pos, bpm);

        // The lines are mended whatever the output shows.
        const auto slotsUnsound = silenceUnsoundSlots (delayStart, preDelayStart);

        if (slotsUnsound || !allSound (left, n) || !allSound (right, n) || !allSound (blockLayerMono.data() + chunkOffset, n))
            recoverFromUnsound (left, right, n, params);

        pos += (double)n / sampleRate * bpm / 60.0;
    }

    beatClock = pos;
}
