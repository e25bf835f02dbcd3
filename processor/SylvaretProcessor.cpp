#include "processor/SylvaretProcessor.h"

#include "editor/SylvaretEditor.h"
#include "processor/HostState.h"
#include "processor/ParameterLayout.h"
#include "processor/SettingsFile.h"

#include <cmath>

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

    parameters.addParameterListener ("resoOn", this);
    parameters.addParameterListener ("quality", this);

    seedDisplaySettings (parameters.state);

    loadSettings();

    // A new instance has nothing to undo: the quality the settings chose must not become the
    // first step of its history.
    parameters.copyState();
    undoManager.clearUndoHistory();
}

SylvaretProcessor::~SylvaretProcessor()
{
    teardownLock.emplace();
    alive->store (false);
    cancelPendingUpdate();
    workerPool.removeAllJobs (true, 4000);
    parameters.removeParameterListener ("resoOn", this);
    parameters.removeParameterListener ("quality", this);
}

int SylvaretProcessor::latencyForCurrentSettings() const
{
    return globalParamValues[gResoOn]->load() > 0.5f ? engine.resonanceSuppressor.fftSize : 0;
}

void SylvaretProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    // The quality rebuild and the editor (rate, suppressor size) must not meet a host's
    // prepare. A prepare that cannot get the message thread still runs: audio follows it.
    const MessageThreadLock messageThread;
    prepareEngine (newSampleRate, samplesPerBlock);
}

void SylvaretProcessor::prepareEngine (double newSampleRate, int samplesPerBlock)
{
    sampleRate = newSampleRate;
    maxBlockSize = std::max (maxChunkSize, samplesPerBlock);
    currentQuality = (int)globalParamValues[gQuality]->load();

    engine.prepare (sampleRate, maxBlockSize, currentQuality);

    monoBuffer.assign ((size_t)std::max (8192, maxBlockSize), 0.0f);

    // The message thread's capture step reads this frame: size it once, never again under it.
    if ((int)analysisFrame.size() != analyser.size)
        analysisFrame.assign ((size_t)analyser.size, 0.0f);

    setLatencySamples (latencyForCurrentSettings());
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

// A NaN or an infinity from upstream would otherwise settle in every filter, line and meter it
// reaches and stay there for the rest of the session; silence stands in for it.
static void replaceNonFinite (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (!std::isfinite (samples[i]))
            samples[i] = 0.0f;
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
                replaceNonFinite (scBus.getWritePointer (ch), n);

            sidechain[0] = scBus.getReadPointer (0);
            sidechain[1] = scBus.getReadPointer (scUsed > 1 ? 1 : 0);
        }
    }

    for (int ch = 0; ch < used; ++ch)
        replaceNonFinite (mainBus.getWritePointer (ch), n);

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

void SylvaretProcessor::snapshotParameters() noexcept
{
    const auto flag = [] (const std::atomic<float>* p)
    { return p->load() > 0.5f; };
    const auto index = [] (const std::atomic<float>* p)
    { return (int)p->load(); };
    const auto value = [] (const std::atomic<float>* p)
    { return p->load(); };

    for (int b = 0; b < numBands; ++b)
    {
        auto& band = engineParams.bands[b];
        auto* const* v = bandParamValues[b];

        band.on = flag (v[0]);
        band.type = index (v[1]);
        band.freq = value (v[2]);
        band.gain = value (v[3]);
        band.q = value (v[4]);
        band.slope = index (v[5]);
        band.place = index (v[6]);
        band.target = index (v[7]);
        band.dyn = value (v[8]);
        band.thr = value (v[9]);
        band.att = value (v[10]);
        band.rel = value (v[11]);
        band.sc = flag (v[12]);
        band.harm = value (v[13]);
        band.character = index (v[14]);
        band.mot = value (v[15]);
        band.track = index (v[16]);
        band.kind = index (v[17]);
        band.hmode = index (v[18]);
        band.sus = value (v[19]);
        band.byp = flag (v[20]);
        band.tmode = index (v[21]);
        band.tatk = value (v[22]);
        band.tdec = value (v[23]);
        band.haas = value (v[24]);
        band.dtime = index (v[25]);
        band.dfb = value (v[26]);
        band.dpp = flag (v[27]);
        band.rsize = value (v[28]);
        band.rdamp = value (v[29]);
        band.rpre = value (v[30]);

        band.ownPattern = ownPattern[b].load();

        if (band.ownPattern)
            for (int k = 0; k < numSteps; ++k)
                band.steps[k] = bandSteps[b][k].load();
    }

    auto* const* g = globalParamValues;
    auto& p = engineParams;

    p.out = value (g[gOut]);
    p.mix = value (g[gMix]);
    p.autoGain = flag (g[gAutoGain]);
    p.delta = flag (g[gDelta]);
    p.resoOn = flag (g[gResoOn]);
    p.resoListen = flag (g[gResoListen]);
    p.resoDepth = value (g[gResoDepth]);
    p.resoSharp = value (g[gResoSharp]);
    p.resoSelect = value (g[gResoSelect]);
    p.resoLo = value (g[gResoLo]);
    p.resoHi = value (g[gResoHi]);
    p.resoAtt = value (g[gResoAtt]);
    p.resoRel = value (g[gResoRel]);
    p.resoLift = value (g[gResoLift]);
    p.layerOn = flag (g[gLayerOn]);
    p.layerSolo = flag (g[gLayerSolo]);
    p.layerDb = value (g[gLayerDb]);
    p.layerLow = value (g[gLayerLow]);
    p.layerHigh = value (g[gLayerHigh]);
    p.layerWidth = value (g[gLayerWidth]);
    p.layerPunch = value (g[gLayerPunch]);
    p.pfOn = flag (g[gPfOn]);
    p.pfAmount = value (g[gPfAmount]);
    for (int h = 0; h < 5; ++h)
        p.pfH[h] = value (g[gPfH2 + h]);
    p.pfLow = value (g[gPfLow]);
    p.pfHigh = value (g[gPfHigh]);
    p.motRate = index (g[gMotRate]);
    p.motSmooth = value (g[gMotSmooth]);

    for (int k = 0; k < numSteps; ++k)
        p.steps[k] = value (motionStepValues[k]);

    p.soloBand = soloBand.load();
}

void SylvaretProcessor::parameterChanged (const juce::String&, float)
{
    triggerAsyncUpdate();
}

void SylvaretProcessor::handleAsyncUpdate()
{
    updateQualityAndLatency();

    if (announceParameters.exchange (false))
        announceAllParameters();
}

void SylvaretProcessor::updateQualityAndLatency()
{
    const auto q = (int)globalParamValues[gQuality]->load();

    if (q != currentQuality)
    {
        suspendProcessing (true);
        engine.setQuality (q);
        currentQuality = q;
        suspendProcessing (false);
    }

    const auto latency = latencyForCurrentSettings();

    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void SylvaretProcessor::deferToMessageThread (std::function<void (SylvaretProcessor&)> work)
{
    // The processor is destroyed on the message thread or holding it, so the flag cannot
    // change while the work runs.
    const auto posted = juce::MessageManager::callAsync ([this, stillAlive = alive, work]
                                                         {
                                                             if (stillAlive->load())
                                                                 work (*this); });

    // No message loop takes it any more: then no timer runs either, and the work can run here.
    if (!posted)
        work (*this);
}

void SylvaretProcessor::announceAllParameters()
{
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

juce::AudioProcessorEditor* SylvaretProcessor::createEditor()
{
    return new SylvaretEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SylvaretProcessor();
}
