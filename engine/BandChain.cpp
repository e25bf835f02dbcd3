// The band chain: the opening of every chunk and the 24 bands in series, sub-block by
// sub-block. The later stages of the chunk hook in through the members declared beside these.

#include "engine/BandEngine.h"
#include "engine/PlacedLanes.h"

#include <algorithm>
#include <cmath>

namespace
{
// Damping of the fixed second-order low, high and band responses of the chain.
constexpr double motionLengthBeats[] = {1.0, 2.0, 4.0, 8.0, 16.0};

enum TransientMode
{
    transientShape = 0,
    transientPunch = 1
};

enum Target
{
    targetAll = 0,
    targetAttack = 1,
    targetSustain = 2
};

// Written so that NaN falls to the lower bound.
float holdIn (float x, float lo, float hi) noexcept
{
    if (!(x >= lo))
        return lo;

    return std::min (x, hi);
}

// One-pole step toward a target over len samples with time constant T seconds.
float blockSmoothing (int length, double seconds, double sampleRate) noexcept
{
    if (!(seconds > 0.0))
        return 1.0f;

    return (float)(1.0 - std::exp (-(double)length / (seconds * sampleRate)));
}

// How far the fast envelope stands above the slow one, in 6 dB steps beyond the first dB, held
// in [0, 1]. Where the two lie within 0.42 dB of each other, or more than 7.2 dB apart, the hold
// alone decides the result whatever the last bits of the logarithms, so they are not worked out:
// most sub-blocks of most bands take no logarithm at all.
float transientRise (float fast, float slow) noexcept
{
    const auto f = std::max (fast, 1.0e-9f);
    const auto s = std::max (slow, 1.0e-9f);

    if (f < s * 1.05f)
        return 0.0f;

    if (f > s * 2.3f)
        return 1.0f;

    return std::clamp ((levelToDb (fast) - levelToDb (slow) - 1.0f) / 6.0f, 0.0f, 1.0f);
}

SvfSection lowPassResponse (float g) noexcept
{
    return {g, butterworthDamping, 0.0f, 0.0f, 1.0f};
}

SvfSection highPassResponse (float g) noexcept
{
    return {g, butterworthDamping, 1.0f, -butterworthDamping, -1.0f};
}

SvfSection bandPassResponse (float g, float q, float qFloor) noexcept
{
    const auto k = 1.0f / std::max (q, qFloor);
    return {g, k, 0.0f, k, 0.0f};
}

// The level detector listens to the part of the spectrum the band acts on.
SvfSection detectorResponse (int type, float g, float q) noexcept
{
    switch (type)
    {
        case filterLowShelf:
        case filterLowCut:
            return lowPassResponse (g);

        case filterHighShelf:
        case filterHighCut:
        case filterTilt:
            return highPassResponse (g);

        default:
            return bandPassResponse (g, q, 0.5f);
    }
}

// Transient and Width bands shape with shelves or a bell only.
int shapingFilterType (int type) noexcept
{
    return (type == filterLowShelf || type == filterHighShelf) ? type : (int)filterBell;
}

bool eqTypeHasGain (int type) noexcept
{
    return type == filterBell || type == filterLowShelf || type == filterHighShelf || type == filterTilt;
}

// Band step 3 to 5 of a band that runs: its targets, seeding, the one-pole smoothing of its
// values, and its frequency F and prewarp g through the band's memos.
template <typename Chunk, typename Coefficients>
void smoothBand (BandState& state, const BandParams& p, const EngineParams& params, const Chunk& chunk,
                 const Coefficients& coeffs, int motionStepIndex, float pitch, double fs) noexcept
{
    const auto tracks = p.track != 0;
    auto targetHz = p.freq;

    if (tracks && chunk.trackingValid)
        targetHz = std::clamp ((float)p.track * pitch, 20.0f, 20000.0f);

    const auto targetLogFreq = state.logTargetMemo (holdIn (targetHz, 10.0f, (float)(0.49 * fs)), [] (float hz)
                                                    { return std::log (hz); });
    const auto patternValue = p.ownPattern ? p.steps[motionStepIndex] : params.steps[motionStepIndex];

    if (!state.initialised)
    {
        state.logFreq = targetLogFreq;
        state.gainDb = p.gain;
        state.q = p.q;
        state.harm = p.harm;
        state.sustain = p.sus;
        state.motion = patternValue;
        state.initialised = true;
    }

    const auto a = tracks ? coeffs.trackingSmoothing : coeffs.smoothing;
    state.logFreq += (targetLogFreq - state.logFreq) * a;
    state.gainDb += (p.gain - state.gainDb) * a;
    state.q += (p.q - state.q) * a;
    state.harm += (p.harm - state.harm) * a;
    state.sustain += (p.sus - state.sustain) * a;
    state.motion += (patternValue - state.motion) * coeffs.motion;

    const auto frequency = state.frequencyMemo (state.logFreq, [] (float logFreq)
                                                { return std::exp (logFreq); });
    // The band filter, the detector, the split and the Haas filter all sit at F: one tangent.
    state.prewarpMemo (frequency, [fs] (float hz)
                       { return prewarp (hz, fs); });
}

// Whether interpolating from one design to the other would give the same coefficients on
// every sample (a + (b - a) t is exactly a when b equals a).
bool sameCoefficients (const FilterDesign& a, const FilterDesign& b) noexcept
{
    if (a.onePoleG != b.onePoleG || a.outputGain != b.outputGain)
        return false;

    const auto count = std::clamp (b.sectionCount, 0, maxFilterSections);

    for (int i = 0; i < count; ++i)
    {
        const auto& x = a.sections[(size_t)i];
        const auto& y = b.sections[(size_t)i];

        if (x.g != y.g || x.k != y.k || x.m0 != y.m0 || x.m1 != y.m1 || x.m2 != y.m2)
            return false;
    }

    return true;
}

// Whether a design does nothing besides its sections, which can then wait to run with the
// sections of the bands after it.
bool joinsWavefront (const PreparedDesign& prepared) noexcept
{
    return !prepared.hasOnePole && prepared.outputGain == 1.0f;
}

// Hands the sections of a band on the stereo signal in place to the held wavefront.
void deferSections (lane_kernels::DeferredSections& deferred, const PreparedDesign& prepared, CascadeState& states,
                    float* left, float* right, int length) noexcept
{
    if (!deferred.canTake (prepared.sectionCount))
        deferred.run();

    for (int s = 0; s < prepared.sectionCount; ++s)
        deferred.add (prepared.sections[(size_t)s], {states[0][s], states[1][s]}, left, right, length);
}

} // namespace

//==============================================================================
void BandEngine::processChunk (float* left, float* right, int numChannels, int numSamples,
                               const float* sidechainLeft, const float* sidechainRight, int,
                               const EngineParams& params, double ppqPosition, double bpm) noexcept
{
    ChunkContext chunk;
    chunk.left = left;
    chunk.right = right;
    chunk.numChannels = numChannels;
    chunk.numSamples = numSamples;
    chunk.sidechainLeft = sidechainLeft;
    chunk.sidechainRight = sidechainLeft != nullptr ? sidechainRight : nullptr;
    chunk.ppq = ppqPosition;
    chunk.bpm = bpm;

    beginChunk (chunk, params);
    assignDelayReverbSlots (chunk, params);

    const auto fullCoefficients = makeSubBlockCoefficients (chunk, params, subBlockSize);
    auto shortCoefficients = fullCoefficients;

    // The level detectors of the bands that run, one lane each for the whole chunk: the detectors
    // hear only the unprocessed input, so they all share one loop ahead of the chain.
    int detectorLane[numBands];
    detectorLanes.clear();

    for (int b = 0; b < numBands; ++b)
    {
        const auto& p = params.bands[b];
        detectorLane[b] = -1;

        if (!p.on || p.byp)
            continue;

        auto& state = bands[(size_t)b];
        DetectorLanes::Lane lane;
        lane.sidechain = p.sc && chunk.sidechainLeft != nullptr;
        // As weights of L and R, so the loop does not branch on the placement.
        lane.weightLeft = p.place == placeLeft ? 1.0f : (p.place == placeRight ? 0.0f : 0.5f);
        lane.weightRight = p.place == placeRight ? 1.0f : (p.place == placeLeft ? 0.0f : (p.place == placeSide ? -0.5f : 0.5f));
        lane.attack = chunk.detectorAttack[b];
        lane.release = chunk.detectorRelease[b];
        lane.filterState = state.detectorState;
        lane.envelope = &state.envelope;
        lane.fast = &state.fastEnvelope;
        lane.slow = &state.slowEnvelope;
        detectorLane[b] = detectorLanes.add (lane);
    }

    for (int start = 0; start < numSamples; start += subBlockSize)
    {
        const auto length = std::min (subBlockSize, numSamples - start);

        if (length != subBlockSize)
            shortCoefficients = makeSubBlockCoefficients (chunk, params, length);

        const auto& coeffs = length == subBlockSize ? fullCoefficients : shortCoefficients;

        // The step comes from the clock itself, so a negative position still lands in 0..15.
        const auto position = ppqPosition + ((double)start / sampleRate) * bpm / 60.0;
        const auto phase = std::fmod (std::fmod (position, chunk.motionBeats) + chunk.motionBeats, chunk.motionBeats);
        const auto stepIndex = std::clamp ((int)(phase / chunk.stepBeats), 0, numSteps - 1);

        motionState += (params.steps[stepIndex] - motionState) * coeffs.motion;

        // As the bands' display values: the last sub-block's are the ones a reader sees.
        if (start + length >= numSamples)
        {
            motionStep.store (stepIndex);
            motionValue.store (motionState);
        }

        // Smoothing of every band that runs, and the section its detector hears through.
        for (int b = 0; b < numBands; ++b)
        {
            if (detectorLane[b] < 0)
                continue;

            const auto& p = params.bands[b];
            auto& state = bands[(size_t)b];
            smoothBand (state, p, params, chunk, coeffs, stepIndex, pitchDetector.pitch, sampleRate);
            detectorLanes.setFilter (detectorLane[b], state.detectorSectionMemo (p.type, state.prewarpMemo.lastResult, state.q, [] (int type, float g, float q)
                                                                                 { return SvfCoefficients::of (detectorResponse (type, g, q)); }));
        }

        detectorLanes.run (dryChunk.getReadPointer (0, start), dryChunk.getReadPointer (1, start),
                           chunk.sidechainLeft != nullptr ? chunk.sidechainLeft + start : nullptr,
                           chunk.sidechainRight != nullptr ? chunk.sidechainRight + start : nullptr,
                           length, {chunk.fastRise, chunk.fastFall, chunk.slowRise, chunk.slowFall});

        // The levels and the transient followers' targets, all in one loop: the logarithms of
        // one band need not wait for the band step of the one before.
        for (int b = 0; b < numBands; ++b)
        {
            if (detectorLane[b] < 0)
                continue;

            const auto& p = params.bands[b];
            const auto& state = bands[(size_t)b];
            // The level in dB is worked out only where the gain law reads it; the display takes
            // the envelope and leaves the logarithm to its reader.
            const auto levelRead = (p.kind == kindEq && p.dyn != 0.0f) || (p.kind == kindTransient && p.tmode == transientPunch);
            chunk.levelDb[b] = levelRead ? levelToDb (state.envelope) : 0.0f;
            chunk.transientTarget[b] = transientRise (state.fastEnvelope, state.slowEnvelope);
        }

        for (int b = 0; b < numBands; ++b)
            processBandStep (chunk, params, b, start, coeffs, stepIndex);
    }

    // Sections held back may span every sub-block of the chunk; the stages below read the signal.
    deferredSections.run();

    processHarmonics (chunk, params);
    processOutputStage (chunk, params);
}

void BandEngine::beginChunk (ChunkContext& chunk, const EngineParams& params) noexcept
{
    const auto n = chunk.numSamples;
    auto* dryL = dryChunk.getWritePointer (0);
    auto* dryR = dryChunk.getWritePointer (1);
    auto* inputMono = blockInputMono.data() + chunkOffset;

    juce::FloatVectorOperations::copy (dryL, chunk.left, n);
    juce::FloatVectorOperations::copy (dryR, chunk.right, n);

    for (int i = 0; i < n; ++i)
    {
        const auto mono = (dryL[i] + dryR[i]) * 0.5f;
        chunkMono[(size_t)i] = mono;
        inputMono[i] = mono;
    }

    if (chunk.sidechainLeft != nullptr)
    {
        const auto left = juce::FloatVectorOperations::findMinAndMax (chunk.sidechainLeft, n);
        const auto right = juce::FloatVectorOperations::findMinAndMax (chunk.sidechainRight, n);
        const auto peak = std::max ({-left.getStart(), left.getEnd(), -right.getStart(), right.getEnd()});
        sidechainPeakHold = std::max (sidechainPeakHold * 0.97f, peak);
        sidechainPeak.store (sidechainPeakHold);
    }
    else
    {
        sidechainPeak.store (0.0f);
    }

    auto anyBandTracks = false;

    for (const auto& band : params.bands)
        anyBandTracks = anyBandTracks || (band.on && band.track != 0);

    if ((params.pfOn && params.layerOn && params.pfAmount > 0.0f) || anyBandTracks)
    {
        pitchDetector.push (chunkMono.data(), n);
        pitchHz.store (pitchDetector.pitch);
        pitchConfidence.store (pitchDetector.confidence);
    }

    chunk.trackingValid = pitchDetector.pitch > 0.0f && pitchDetector.confidence > 0.3f;

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::clear (harmonicsBus.getWritePointer (ch), n);

    chunk.soloBand = (params.soloBand >= 0 && params.soloBand < numBands && params.bands[params.soloBand].on)
                         ? params.soloBand
                         : -1;

    chunk.motionBeats = motionLengthBeats[std::clamp (params.motRate, 0, 4)];
    chunk.stepBeats = chunk.motionBeats / numSteps;
    chunk.stepSeconds = chunk.stepBeats * 60.0 / chunk.bpm;

    std::fill (std::begin (chunk.delaySlot), std::end (chunk.delaySlot), -1);
    std::fill (std::begin (chunk.reverbSlot), std::end (chunk.reverbSlot), -1);
    std::fill (std::begin (chunk.harmonicsActive), std::end (chunk.harmonicsActive), false);

    // Time constants that hold for the chunk are turned into coefficients once, here.
    chunk.fastRise = msToCoeff (0.3f, sampleRate);
    chunk.fastFall = msToCoeff (25.0f, sampleRate);
    chunk.slowRise = msToCoeff (12.0f, sampleRate);
    chunk.slowFall = msToCoeff (180.0f, sampleRate);

    for (int b = 0; b < numBands; ++b)
    {
        const auto& p = params.bands[b];

        if (!p.on || p.byp)
            continue;

        auto& band = bands[(size_t)b];
        const auto fs = sampleRate;
        chunk.detectorAttack[b] = band.attackMemo (p.att, [fs] (float ms)
                                                   { return msToCoeff (ms, fs); });
        chunk.detectorRelease[b] = band.releaseMemo (p.rel, [fs] (float ms)
                                                     { return msToCoeff (ms, fs); });
        chunk.transientRise[b] = band.transientRiseMemo (p.tatk, [fs] (float ms)
                                                         { return blockSmoothing (subBlockSize, ms * 0.001, fs); });
        chunk.transientFall[b] = band.transientFallMemo (p.tdec, [fs] (float ms)
                                                         { return blockSmoothing (subBlockSize, ms * 0.001, fs); });
    }
}

BandEngine::SubBlockCoefficients BandEngine::makeSubBlockCoefficients (const ChunkContext& chunk, const EngineParams& params,
                                                                       int length) const noexcept
{
    SubBlockCoefficients c;
    c.length = length;
    c.smoothing = blockSmoothing (length, 0.02, sampleRate);
    c.trackingSmoothing = blockSmoothing (length, 0.006, sampleRate);
    c.motion = blockSmoothing (length, std::max (chunk.stepSeconds * (double)params.motSmooth * 0.5, 0.0005), sampleRate);
    c.punchSlow = blockSmoothing (length, 0.35, sampleRate);
    c.punchMean = blockSmoothing (length, 0.6, sampleRate);
    return c;
}

//==============================================================================
void BandEngine::processBandStep (ChunkContext& chunk, const EngineParams& params, int b, int start,
                                  const SubBlockCoefficients& coeffs, int) noexcept
{
    const auto& p = params.bands[b];
    auto& state = bands[(size_t)b];

    if (!p.on)
    {
        if (state.initialised)
            resetBand (b);

        return;
    }

    // Display values are read at the editor's frame rate: the values of a chunk's last sub-block
    // are the ones a reader could see, so only that sub-block publishes them.
    const auto publish = start + coeffs.length >= chunk.numSamples;

    if (p.byp)
    {
        // A bypassed band freezes; only its gain reading drops to 0.
        state.hasDesign = false;

        if (publish)
            bandGainDb[b].store (0.0f);

        return;
    }

    const auto fs = sampleRate;
    const auto length = coeffs.length;

    // Smoothing and the level detector ran before the chain (processChunk); F and g are what
    // they left in the band's memos.
    BandStepContext step;
    step.band = b;
    step.start = start;
    step.length = length;
    step.frequency = state.frequencyMemo.lastResult;
    step.g = state.prewarpMemo.lastResult;
    const auto envelope = state.envelope;

    // Level and transient, once per sub-block, from what the detectors gave (processChunk).
    step.levelDb = chunk.levelDb[b];
    const auto d = chunk.transientTarget[b];
    const auto rising = d > state.transient;
    const auto transientCoeff = length == subBlockSize
                                    ? (rising ? chunk.transientRise[b] : chunk.transientFall[b])
                                    : blockSmoothing (length, (rising ? p.tatk : p.tdec) * 0.001, fs);
    state.transient += (d - state.transient) * transientCoeff;
    const auto t = state.transient;

    // Motion multiplier; the previous one is kept for the harmonic drive ramp.
    const auto m = 1.0f - (1.0f - state.motion) * p.mot;
    step.previousMotion = state.lastMotionGain;
    step.motion = m;
    state.lastMotionGain = m;

    // Kind dispatch: the filter type and placement each kind uses, and its gain law.
    auto filterType = -1;
    auto placement = p.place;
    auto gain = 0.0f;

    switch (p.kind)
    {
        case kindEq:
            filterType = p.type;
            gain = eqTypeHasGain (p.type) ? bandGain (state.gainDb, p.dyn, step.levelDb, p.thr, t, m, p.target) : 0.0f;
            break;

        case kindTransient:
            filterType = shapingFilterType (p.type);

            if (p.tmode == transientPunch)
            {
                if (state.punchSlowLevelDb < -150.0f)
                    state.punchSlowLevelDb = step.levelDb;

                state.punchSlowLevelDb += (step.levelDb - state.punchSlowLevelDb) * coeffs.punchSlow;

                // Attacks rise by up to the gain; the rest falls by at most the sustain cut,
                // less while the level sits well below its slow average.
                const auto excess = std::max (step.levelDb - state.punchSlowLevelDb + 4.0f, 0.0f) * 0.75f;
                const auto hold = std::max (-state.sustain, 0.0f);
                const auto u = t * state.gainDb - std::min (excess, hold) * (1.0f - t);
                const auto weight = std::pow (10.0f, u / 10.0f) * envelope * envelope;

                // Taking away the power-weighted mean keeps the band's average level in place.
                state.punchWeightedGain += (weight * u - state.punchWeightedGain) * coeffs.punchMean;
                state.punchWeight += (weight - state.punchWeight) * coeffs.punchMean;

                if (state.punchWeight > 1.0e-12f)
                    state.punchMeanGain = state.punchWeightedGain / state.punchWeight;

                gain = (u - state.punchMeanGain) * m;
            }
            else
            {
                gain = ((1.0f - t) * state.sustain + t * state.gainDb) * m;
            }
            break;

        case kindWidth:
            filterType = shapingFilterType (p.type);
            placement = placeSide;
            gain = state.gainDb * m;
            break;

        case kindDelay:
        case kindReverb:
            gain = state.gainDb;
            break;

        default:
            break;
    }

    step.gainDb = gain;

    if (publish)
    {
        bandMotion[b].store (m);
        bandGainDb[b].store (gain);
        bandFreqHz[b].store (step.frequency);
        bandTransient[b].store (t);
        bandLevel[b].store (envelope);
    }

    const auto stereo = chunk.isStereo();
    const auto hasBandFilter = p.kind == kindEq || p.kind == kindTransient || (p.kind == kindWidth && stereo);

    if (hasBandFilter)
        processBandFilter (chunk, p, step, filterType, placement);
    else
        state.hasDesign = false;

    // The steps below work on the signal itself: the filters held back must have run.
    if (p.kind == kindWidth && stereo && p.haas > 0.05f && haasLength > 0)
    {
        deferredSections.run();
        processHaas (chunk, p, step);
    }
    else
        state.haasRunning = false;

    if (p.kind == kindDelay || p.kind == kindReverb)
    {
        deferredSections.run();
        processDelayReverbSlots (chunk, p, step);
    }

    if ((p.kind == kindHarmonics || p.kind == kindSaturation) && state.gainDb < -0.05f)
    {
        deferredSections.run();
        processHarmonicCutBells (chunk, p, step);
    }

    processHarmonicSplit (chunk, params, step);
}

void BandEngine::processBandFilter (const ChunkContext& chunk, const BandParams& p, const BandStepContext& step,
                                    int filterType, int placement) noexcept
{
    using namespace lane_kernels;

    auto& state = bands[(size_t)step.band];
    const auto length = step.length;
    const auto continues = state.hasDesign && filterType == state.designType && p.slope == state.designSlope;

    // A design is a function of its inputs alone, so inputs that are the same to the bit give the
    // design the band already holds, with nothing to glide.
    const auto sameInputs = continues && sameBits (step.frequency, state.designFrequency) && sameBits (step.gainDb, state.designGain) && sameBits (state.q, state.designQ);

    // A filter on the stereo signal in place can wait for the next band's; any other placement
    // reads the signal as it builds its lanes, so what waits must run first.
    const auto inPlaceStereo = placement == placeStereo && chunk.isStereo();

    // Most band steps of most bands end here: the design holds still and does nothing but its
    // sections to the stereo signal in place, so they only join the held wavefront.
    if (sameInputs && inPlaceStereo && joinsWavefront (state.prepared))
    {
        deferSections (deferredSections, state.prepared, state.filterState, chunk.left + step.start, chunk.right + step.start, length);
        return;
    }

    if (!inPlaceStereo)
        deferredSections.run();

    PlacedLanes lanes (placement, chunk.isStereo(), chunk.left + step.start, chunk.right + step.start, length);
    const auto sectionStates = [&state, &lanes] (int section) noexcept
    {
        return std::array<float*, 2>{state.filterState[lanes.channel (0)][section],
                                     state.filterState[lanes.channel (lanes.count() > 1 ? 1 : 0)][section]};
    };
    const auto onePoleStates = [&state, &lanes]() noexcept
    {
        return std::array<float*, 2>{&state.onePoleState[lanes.channel (0)],
                                     &state.onePoleState[lanes.channel (lanes.count() > 1 ? 1 : 0)]};
    };

    const auto runFixed = [&] (const PreparedDesign& prepared) noexcept
    {
        if (inPlaceStereo && joinsWavefront (prepared))
        {
            deferSections (deferredSections, prepared, state.filterState, chunk.left + step.start, chunk.right + step.start, length);
            return;
        }

        deferredSections.run();
        std::array<std::array<float*, 2>, maxFilterSections> states;

        for (int s = 0; s < prepared.sectionCount; ++s)
            states[(size_t)s] = sectionStates (s);

        runSections (prepared.sections.data(), prepared.sectionCount, lanes, states.data());

        if (prepared.hasOnePole)
            runOnePole (&prepared.onePoleGain, 0, prepared.onePoleHighPass, lanes, onePoleStates().data());

        // A gain of exactly 1 leaves every sample as it is.
        if (prepared.outputGain != 1.0f)
            applyGain (&prepared.outputGain, 0, lanes);
    };

    if (sameInputs)
    {
        runFixed (state.prepared);
    }
    else
    {
        const auto fresh = designFilterPrewarped (filterType, step.g, step.gainDb, state.q, p.slope);

        if (continues && !sameCoefficients (state.design, fresh))
        {
            // The coefficients glide from the previous design so that the last sample of the
            // sub-block uses the new one exactly; each sample's constants are worked out first,
            // off the filter's own recursion.
            const auto& previous = state.design;
            const auto count = std::clamp (fresh.sectionCount, 0, maxFilterSections);
            float ramp[subBlockSize];
            SvfCoefficients sections[maxFilterSections][subBlockSize];
            float onePoleGain[subBlockSize];
            float gainRamp[subBlockSize];

            for (int i = 0; i < length; ++i)
                ramp[i] = (float)(i + 1) / (float)length;

            for (int s = 0; s < count; ++s)
                for (int i = 0; i < length; ++i)
                    sections[s][i] = SvfCoefficients::of (lerpSection (previous.sections[(size_t)s], fresh.sections[(size_t)s], ramp[i]));

            deferredSections.run();

            for (int s = 0; s < count; ++s)
                runSection (sections[s], lanes, sectionStates (s).data());

            if (fresh.hasOnePole)
            {
                for (int i = 0; i < length; ++i)
                {
                    const auto g = lerp (previous.onePoleG, fresh.onePoleG, ramp[i]);
                    onePoleGain[i] = g / (1.0f + g);
                }

                runOnePole (onePoleGain, 1, fresh.onePoleHighPass, lanes, onePoleStates().data());
            }

            if (previous.outputGain != 1.0f || fresh.outputGain != 1.0f)
            {
                for (int i = 0; i < length; ++i)
                    gainRamp[i] = lerp (previous.outputGain, fresh.outputGain, ramp[i]);

                applyGain (gainRamp, 1, lanes);
            }

            state.prepared = PreparedDesign::of (fresh);
        }
        else
        {
            // Unchanged coefficients run as they are. A new shape (or a first design) starts from
            // silence rather than from states that belong to another filter.
            if (!continues)
            {
                // The band's own sections may still be held for an earlier sub-block.
                deferredSections.run();
                std::fill (&state.filterState[0][0][0], &state.filterState[0][0][0] + 2 * maxFilterSections * 2, 0.0f);
                state.onePoleState[0] = 0.0f;
                state.onePoleState[1] = 0.0f;
            }

            state.prepared = PreparedDesign::of (fresh);
            runFixed (state.prepared);
        }

        state.design = fresh;
        state.designFrequency = step.frequency;
        state.designGain = step.gainDb;
        state.designQ = state.q;
    }

    lanes.finish();
    state.hasDesign = true;
    state.designType = filterType;
    state.designSlope = p.slope;
}

void BandEngine::processHaas (const ChunkContext& chunk, const BandParams& p, const BandStepContext& step) noexcept
{
    auto& state = bands[(size_t)step.band];
    auto* line = haasLines.data() + (size_t)step.band * (size_t)haasLength;

    // A line that was left standing holds audio from the last time the step ran; replaying it
    // would be heard as a stale echo.
    if (!state.haasRunning)
    {
        std::fill (line, line + haasLength, 0.0f);
        state.haasFilterState[0] = 0.0f;
        state.haasFilterState[1] = 0.0f;
        state.haasRunning = true;
    }

    SvfSection section;

    if (p.type == filterLowShelf)
        section = lowPassResponse (step.g);
    else if (p.type == filterHighShelf)
        section = highPassResponse (step.g);
    else
        section = bandPassResponse (step.g, state.q, 0.4f);

    const auto filter = SvfCoefficients::of (section);
    const auto delay = std::clamp ((int)(p.haas * 0.001 * sampleRate), 1, haasLength - 2);
    const auto amount = std::clamp (step.motion, 0.0f, 1.0f);
    auto* right = chunk.right + step.start;
    auto writePos = state.haasWritePos;
    auto s1 = state.haasFilterState[0];
    auto s2 = state.haasFilterState[1];

    for (int i = 0; i < step.length; ++i)
    {
        const auto y = filter.tick (s1, s2, right[i]);
        line[writePos] = y;

        auto readPos = writePos - delay;

        if (readPos < 0)
            readPos += haasLength;

        const auto delayed = line[readPos];

        if (++writePos >= haasLength)
            writePos = 0;

        right[i] += (delayed - y) * amount;
    }

    state.haasFilterState[0] = s1;
    state.haasFilterState[1] = s2;
    state.haasWritePos = writePos;
}

void BandEngine::processHarmonicCutBells (const ChunkContext& chunk, const BandParams& p, const BandStepContext& step) noexcept
{
    auto& state = bands[(size_t)step.band];
    auto& bank = state.bellState;

    // The five designs depend on these alone; a sub-block that repeats them keeps its bells.
    const float inputs[4]{step.frequency, state.gainDb, step.motion, state.q};
    const int choices[3]{p.kind, p.hmode, p.character};
    auto same = state.bellsDesigned;

    for (int i = 0; i < 4; ++i)
        same = same && sameBits (inputs[i], state.bellInputs[i]);

    for (int i = 0; i < 3; ++i)
        same = same && choices[i] == state.bellChoices[i];

    if (!same)
    {
        const auto weights = harmonicWeights (p.kind, p.hmode, p.character);
        const auto bellQ = std::clamp (state.q * 4.0f, 2.0f, 16.0f);
        const auto highest = 0.45 * sampleRate;

        for (int h = 2; h <= 6; ++h)
        {
            const auto weight = weights[(size_t)(h - 2)];
            const auto frequency = (float)h * step.frequency;
            auto& bell = bank.bells[(size_t)(h - 2)];

            if ((double)frequency > highest || weight < 0.01f)
                bell.m0 = -1.0f;
            else
                bell = designFilter (filterBell, frequency, state.gainDb * 0.6f * weight * step.motion, bellQ, 0, sampleRate).sections[0];

            state.preparedBells[h - 2] = SvfCoefficients::of (bell);
        }

        std::copy (std::begin (inputs), std::end (inputs), std::begin (state.bellInputs));
        std::copy (std::begin (choices), std::end (choices), std::begin (state.bellChoices));
        state.bellsDesigned = true;
    }

    auto anyOn = false;

    for (const auto& bell : bank.bells)
        anyOn = anyOn || bell.m0 >= 0.0f;

    if (!anyOn)
        return;

    PlacedLanes lanes (p.place, chunk.isStereo(), chunk.left + step.start, chunk.right + step.start, step.length);

    for (int h = 0; h < bellBankSize; ++h)
    {
        if (bank.bells[(size_t)h].m0 < 0.0f)
            continue;

        float* const states[2]{bank.state[lanes.channel (0)][h], bank.state[lanes.channel (lanes.count() > 1 ? 1 : 0)][h]};
        lane_kernels::runSection (state.preparedBells[h], lanes, states);
    }

    lanes.finish();
}

void BandEngine::resetBand (int b) noexcept
{
    auto& band = bands[(size_t)b];
    auto oversampler = std::move (band.oversampler);
    band = BandState();
    band.oversampler = std::move (oversampler);

    if (band.oversampler != nullptr)
        band.oversampler->reset();

    // The Haas line belongs to the band state even though it lives in the shared buffer.
    if (haasLength > 0 && haasLines.size() >= (size_t)(b + 1) * (size_t)haasLength)
    {
        auto* line = haasLines.data() + (size_t)b * (size_t)haasLength;
        std::fill (line, line + haasLength, 0.0f);
    }
}
