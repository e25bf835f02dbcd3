#include "processor/SylvaretProcessor.h"

#include "editor/SylvaretEditor.h"
#include "engine/SignalGuard.h"
#include "processor/HostState.h"
#include "processor/ParameterLayout.h"
#include "processor/SettingsFile.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

SylvaretProcessor::SylvaretProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                          .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false))
    , parameters (*this, &undoManager, stateTreeType, createParameterLayout())
{
    for (int b = 0; b < numBands; ++b)
        for (int s = 0; s < bandParamCount; ++s)
            bandParamValues[b][s] = parameters.getRawParameterValue (bandParameterId (b, bandParamSuffixes[s]));

    for (int i = 0; i < numGlobalParams; ++i)
        globalParamValues[i] = parameters.getRawParameterValue (globalParameterIds[(size_t)i]);

    for (int k = 0; k < numSteps; ++k)
        motionStepValues[k] = parameters.getRawParameterValue ("mot" + juce::String (k));

    const auto rangeOf = [this] (const juce::String& id)
    {
        const auto& range = parameters.getParameter (id)->getNormalisableRange();
        return ValueRange{range.start, range.end};
    };

    for (int s = 0; s < bandParamCount; ++s)
        bandValueRanges[s] = rangeOf (bandParameterId (0, bandParamSuffixes[s]));

    for (int i = 0; i < numGlobalParams; ++i)
        globalValueRanges[i] = rangeOf (globalParameterIds[(size_t)i]);

    stepValueRange = rangeOf (motionStepId (0));

    for (auto* p : getParameters())
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (p))
            savedValueSources.emplace_back (param->paramID, parameters.getRawParameterValue (param->paramID));

    // The snapshot keeps a field's last value when a host sends something that is no number:
    // start it from the defaults, so even the first block has a sane one to keep.
    snapshotParameters();

    parameters.addParameterListener ("resoOn", this);
    parameters.addParameterListener ("quality", this);

    seedDisplaySettings (parameters.state);

    loadSettings();

    // A state a host loaded away from the message thread: its loading's parameter edits reach
    // the history through the tree's flush, and must leave it again with the load itself.
    stateProperties.onLiveTreeUpdated = [this]
    {
        if (clearHistoryAfterUpdate.exchange (false))
            clearUndoHistoryAfterFlush();
    };

    // A new instance has nothing to undo: the quality the settings chose must not become the
    // first step of its history.
    clearUndoHistoryAfterFlush();
}

SylvaretProcessor::~SylvaretProcessor()
{
    cancelPendingUpdate();
    workerPool.removeAllJobs (true, 4000);
    parameters.removeParameterListener ("resoOn", this);
    parameters.removeParameterListener ("quality", this);
}

int SylvaretProcessor::latencyForCurrentSettings() const
{
    return globalParamValues[gResoOn]->load() > 0.5f ? suppressorFftSize.load() : 0;
}

void SylvaretProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    // A host may prepare from its audio thread while holding its own locks, and its GUI thread
    // (our message thread) may be waiting for them: this never waits for the message thread.
    prepareEngine (newSampleRate, samplesPerBlock);
    updateLatency();
}

void SylvaretProcessor::prepareEngine (double newSampleRate, int samplesPerBlock)
{
    const juce::ScopedLock lock (engineLock);

    // A rate that is no positive number would size every line from nonsense.
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;

    maxBlockSize = std::max (maxChunkSize, samplesPerBlock);
    currentQuality = qualityIndex();

    // Should the allocations below fail, no block may run on half-sized buffers.
    enginePrepared = false;
    engine.prepare (sampleRate, maxBlockSize, currentQuality);
    suppressorFftSize = engine.resonanceSuppressor.fftSize;

    monoBuffer.assign ((size_t)std::max (8192, maxBlockSize), 0.0f);

    // The message thread's capture step reads this frame: size it once, never again under it.
    if ((int)analysisFrame.size() != analyser.size)
        analysisFrame.assign ((size_t)analyser.size, 0.0f);

    enginePrepared = true;
}

void SylvaretProcessor::clearUndoHistoryAfterFlush()
{
    parameters.copyState();
    undoManager.clearUndoHistory();
}

void SylvaretProcessor::updateLatency()
{
    // JUCE tells the host only when the value changes; on the message thread it does so at once,
    // so no lock of ours may be held here.
    const auto latency = latencyForCurrentSettings();

    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

bool SylvaretProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    if (layouts.getMainInputChannelSet() != out)
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto& sidechain = layouts.inputBuses.getReference (1);

        if (!sidechain.isDisabled() && sidechain != juce::AudioChannelSet::mono() && sidechain != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

static float blockPeak (const float* samples, int numSamples) noexcept
{
    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, numSamples);
    return std::max (std::abs (range.getStart()), std::abs (range.getEnd()));
}

void SylvaretProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    auto mainBus = getBusBuffer (buffer, true, 0);
    const auto n = buffer.getNumSamples();
    const auto used = std::min (2, mainBus.getNumChannels());

    if (n == 0 || used == 0)
        return;

    // VST3 forbids preparing while blocks run, yet some hosts do it from another thread. The
    // engine's lines must not be resized under this block, and the audio thread must not wait
    // for a prepare to finish: while one holds the engine, the block goes out silent.
    const juce::ScopedTryLock engineHeld (engineLock);

    if (!engineHeld.isLocked() || !enginePrepared)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (ch), n);

        return;
    }

    float* channels[2] = {mainBus.getWritePointer (0), mainBus.getWritePointer (used > 1 ? 1 : 0)};

    const float* sidechain[2] = {nullptr, nullptr};
    auto scUsed = 0;

    if (getBusCount (true) > 1 && getBus (true, 1)->isEnabled())
    {
        auto scBus = getBusBuffer (buffer, true, 1);
        scUsed = std::min (2, scBus.getNumChannels());

        if (scUsed > 0)
        {
            for (int ch = 0; ch < scUsed; ++ch)
                silenceUnsound (scBus.getWritePointer (ch), n);

            sidechain[0] = scBus.getReadPointer (0);
            sidechain[1] = scBus.getReadPointer (scUsed > 1 ? 1 : 0);
        }
    }

    // A NaN, an infinity or a value beyond any audio from upstream would otherwise hold the
    // meters up and reach the engine; silence stands in for it (the engine guards itself too).
    for (int ch = 0; ch < used; ++ch)
        silenceUnsound (mainBus.getWritePointer (ch), n);

    auto blockIn = 0.0f;
    for (int ch = 0; ch < used; ++ch)
        blockIn = std::max (blockIn, blockPeak (mainBus.getReadPointer (ch), n));

    inputPeak.store (std::max (0.9f * inputPeak.load(), blockIn));

    snapshotParameters();

    TransportInfo transport;

    if (auto* host = getPlayHead())
    {
        if (const auto position = host->getPosition())
        {
            transport.isPlaying = position->getIsPlaying();

            // A value that is not a finite number is as good as none: the clock would
            // carry it into every later block.
            if (const auto ppq = position->getPpqPosition(); ppq && std::isfinite (*ppq))
                transport.ppqPosition = *ppq;

            if (const auto bpm = position->getBpm(); bpm && std::isfinite (*bpm))
                transport.bpm = *bpm;
        }
    }

    engine.process (channels, used, n, scUsed > 0 ? sidechain : nullptr, scUsed, engineParams, transport);

    const auto m = std::min ((int)monoBuffer.size(), n);
    auto* mono = monoBuffer.data();

    preFifo.push (engine.blockInputMono.data(), m);
    layerFifo.push (engine.blockLayerMono.data(), m);

    auto blockOut = 0.0f;
    for (int i = 0; i < m; ++i)
    {
        mono[i] = (channels[0][i] + channels[1][i]) * 0.5f;
        blockOut = std::max (blockOut, std::abs (mono[i]));
    }

    postFifo.push (mono, m);
    outputPeak.store (std::max (0.9f * outputPeak.load(), blockOut));

    if (scUsed > 0)
    {
        for (int i = 0; i < m; ++i)
            mono[i] = (sidechain[0][i] + sidechain[1][i]) * 0.5f;

        sidechainFifo.push (mono, m);
    }

    sidechainActive.store (engine.sidechainPeak.load() > 0.00001f);

    // Clear by hand: the buffer's clear flag may be stale after writes through raw pointers.
    for (int ch = used; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::clear (buffer.getWritePointer (ch), n);
}

namespace
{
// A host may send any normalised value, NaN and infinities included, and JUCE passes a NaN
// on into the raw value. The engine only ever sees a value inside the parameter's range: a
// value that is no number keeps the field's last one (a glitch in automation does not make
// the sound jump, as falling back to the default would), anything else is clamped. Flags
// and choice indices follow from the clamped value, so an index never leaves its list.
template <typename Field>
void readSane (const std::atomic<float>* source, float lo, float hi, Field& field) noexcept
{
    const auto raw = source->load();

    if (!std::isfinite (raw))
        return;

    const auto value = std::clamp (raw, lo, hi);

    if constexpr (std::is_same_v<Field, bool>)
        field = value > 0.5f;
    else if constexpr (std::is_same_v<Field, int>)
        field = (int)value;
    else
        field = value;
}
} // namespace

int SylvaretProcessor::qualityIndex() const noexcept
{
    const auto raw = globalParamValues[gQuality]->load();
    const auto& range = globalValueRanges[gQuality];
    return std::isfinite (raw) ? (int)std::clamp (raw, range.lo, range.hi) : currentQuality.load();
}

void SylvaretProcessor::snapshotParameters() noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        auto& band = engineParams.bands[b];
        auto* const* v = bandParamValues[b];

        const auto read = [&] (int column, auto& field)
        { readSane (v[column], bandValueRanges[column].lo, bandValueRanges[column].hi, field); };

        read (0, band.on);
        read (1, band.type);
        read (2, band.freq);
        read (3, band.gain);
        read (4, band.q);
        read (5, band.slope);
        read (6, band.place);
        read (7, band.target);
        read (8, band.dyn);
        read (9, band.thr);
        read (10, band.att);
        read (11, band.rel);
        read (12, band.sc);
        read (13, band.harm);
        read (14, band.character);
        read (15, band.mot);
        read (16, band.track);
        read (17, band.kind);
        read (18, band.hmode);
        read (19, band.sus);
        read (20, band.byp);
        read (21, band.tmode);
        read (22, band.tatk);
        read (23, band.tdec);
        read (24, band.haas);
        read (25, band.dtime);
        read (26, band.dfb);
        read (27, band.dpp);
        read (28, band.rsize);
        read (29, band.rdamp);
        read (30, band.rpre);

        band.ownPattern = ownPattern[b].load();

        if (band.ownPattern)
            for (int k = 0; k < numSteps; ++k)
                readSane (&bandSteps[b][k], stepValueRange.lo, stepValueRange.hi, band.steps[k]);
    }

    auto& p = engineParams;

    const auto read = [this] (int index, auto& field)
    { readSane (globalParamValues[index], globalValueRanges[index].lo, globalValueRanges[index].hi, field); };

    read (gOut, p.out);
    read (gMix, p.mix);
    read (gAutoGain, p.autoGain);
    read (gDelta, p.delta);
    read (gResoOn, p.resoOn);
    read (gResoListen, p.resoListen);
    read (gResoDepth, p.resoDepth);
    read (gResoSharp, p.resoSharp);
    read (gResoSelect, p.resoSelect);
    read (gResoLo, p.resoLo);
    read (gResoHi, p.resoHi);
    read (gResoAtt, p.resoAtt);
    read (gResoRel, p.resoRel);
    read (gResoLift, p.resoLift);
    read (gLayerOn, p.layerOn);
    read (gLayerSolo, p.layerSolo);
    read (gLayerDb, p.layerDb);
    read (gLayerLow, p.layerLow);
    read (gLayerHigh, p.layerHigh);
    read (gLayerWidth, p.layerWidth);
    read (gLayerPunch, p.layerPunch);
    read (gPfOn, p.pfOn);
    read (gPfAmount, p.pfAmount);
    for (int h = 0; h < 5; ++h)
        read (gPfH2 + h, p.pfH[h]);
    read (gPfLow, p.pfLow);
    read (gPfHigh, p.pfHigh);
    read (gMotRate, p.motRate);
    read (gMotSmooth, p.motSmooth);

    for (int k = 0; k < numSteps; ++k)
        readSane (motionStepValues[k], stepValueRange.lo, stepValueRange.hi, p.steps[k]);

    // The editor writes it, but nothing outside the bands may reach the engine as a band.
    const auto solo = soloBand.load();
    p.soloBand = solo >= 0 && solo < numBands ? solo : -1;
}

void SylvaretProcessor::parameterChanged (const juce::String&, float)
{
    triggerAsyncUpdate();
}

void SylvaretProcessor::handleAsyncUpdate()
{
    updateQualityAndLatency();
}

void SylvaretProcessor::updateQualityAndLatency()
{
    const auto q = qualityIndex();

    if (q != currentQuality)
    {
        suspendProcessing (true);

        {
            const juce::ScopedLock lock (engineLock);
            engine.setQuality (q);
            currentQuality = q;
        }

        suspendProcessing (false);
    }

    updateLatency();
}

juce::AudioProcessorEditor* SylvaretProcessor::createEditor()
{
    return new SylvaretEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SylvaretProcessor();
}
