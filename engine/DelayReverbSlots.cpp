// Delay and Reverb bands borrow their lines from four shared delay slots and four shared reverb
// slots. Every chunk the first four bands of each kind that are on get a slot; each band filters
// its region out of the running signal, delays or reverberates it and adds the result back.

#include "engine/BandEngine.h"
#include "engine/SignalGuard.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// Damping of the fixed low- and high-pass responses; deliberately not sqrt (2).
// Lengths of the delay divisions "1/32" .. "1 bar", in quarter notes.
constexpr double divisionBeats[] = {0.125, 1.0 / 6.0, 0.25, 0.375, 1.0 / 3.0, 0.5,
                                    0.75, 2.0 / 3.0, 1.0, 1.5, 2.0, 4.0};
constexpr int numDivisions = (int)std::size (divisionBeats);

constexpr double minDelaySamples = 8.0;
constexpr double delayGlidePerSample = 0.0005;
constexpr float maxFeedback = 0.95f;
constexpr double feedbackLowPassRadians = 43982.297; // 2 pi x 7 kHz

// Below this level a Delay or Reverb band is silent while its lines keep running.
constexpr float silentGainDb = -29.9f;
constexpr float maxGainDb = 6.0f;

// The slot reverbs give their wet signal alone, at a third of JUCE's full wet scale.
constexpr float reverbWetLevel = 1.0f / 3.0f;
constexpr float reverbDryLevel = 0.0f;
constexpr float maxRoomSize = 0.97f;

// Written so that NaN falls to the lower bound.
float holdIn (float x, float lo, float hi) noexcept
{
    if (!(x >= lo))
        return lo;

    return std::min (x, hi);
}

float slotLevel (float gainDb, float motion) noexcept
{
    if (!(gainDb > silentGainDb))
        return 0.0f;

    return std::pow (10.0f, std::min (gainDb, maxGainDb) / 20.0f) * motion;
}

// The region a Delay or Reverb band takes from the running signal.
SvfSection regionFilter (int type, float frequency, float q, double sampleRate) noexcept
{
    const auto g = prewarp (frequency, sampleRate);

    if (type == filterLowShelf)
        return {g, butterworthDamping, 0.0f, 0.0f, 1.0f};

    if (type == filterHighShelf)
        return {g, butterworthDamping, 1.0f, -butterworthDamping, -1.0f};

    const auto k = 1.0f / std::max (q, 0.3f);
    return {g, k, 0.0f, k, 0.0f};
}

/** Hands the slots to the first numSlots bands of one kind that are on, in band order, and
    writes each one's slot into slotOfBand (which arrives all -1). A band that already owns a
    slot keeps it, so removing an earlier band does not move the later ones onto other lines;
    only a slot that changes hands is cleared, by clearSlot (s). Slots nobody takes this chunk
    are marked free (-1) and keep their contents until their next owner clears them. */
template <size_t numSlots, typename ClearSlot>
void handOutSlots (const EngineParams& params, int kind, int (&slotBand)[numSlots], int (&slotOfBand)[numBands],
                   ClearSlot&& clearSlot) noexcept
{
    bool sounds[numBands]{};
    int chosen[numSlots]{};
    size_t count = 0;

    for (int b = 0; b < numBands && count < numSlots; ++b)
    {
        if (params.bands[b].on && params.bands[b].kind == kind)
        {
            sounds[b] = true;
            chosen[count++] = b;
        }
    }

    bool taken[numSlots]{};

    for (size_t s = 0; s < numSlots; ++s)
    {
        const auto owner = slotBand[s];

        if (owner >= 0 && owner < numBands && sounds[owner])
        {
            slotOfBand[owner] = (int)s;
            taken[s] = true;
        }
    }

    size_t next = 0;

    for (size_t i = 0; i < count; ++i)
    {
        const auto b = chosen[i];

        if (slotOfBand[b] >= 0)
            continue;

        while (taken[next])
            ++next;

        taken[next] = true;
        slotOfBand[b] = (int)next;
        slotBand[next] = b;
        clearSlot ((int)next);
    }

    for (size_t s = 0; s < numSlots; ++s)
        if (!taken[s])
            slotBand[s] = -1;
}
} // namespace

//==============================================================================
void BandEngine::prepareReverbSlots()
{
    // JUCE's reverb starts at its own defaults, a dry level among them. Settling it on the
    // slot's wet-only settings before setSampleRate snaps its smoothers there, so no dry send
    // glides out during the first 10 ms.
    for (size_t s = 0; s < reverbs.size(); ++s)
    {
        auto& settings = reverbParams[s];
        settings.wetLevel = reverbWetLevel;
        settings.dryLevel = reverbDryLevel;
        settings.width = 1.0f;
        settings.freezeMode = 0.0f;
        reverbs[s].setParameters (settings);
        reverbs[s].setSampleRate (sampleRate);
    }
}

void BandEngine::assignDelayReverbSlots (ChunkContext& chunk, const EngineParams& params) noexcept
{
    handOutSlots (params, kindDelay, delaySlotBand, chunk.delaySlot,
                  [this] (int s) noexcept
                  {
                      for (auto* line : {&delayLines[(size_t)(2 * s)], &delayLines[(size_t)(2 * s + 1)]})
                          std::fill (line->begin(), line->end(), 0.0f);

                      // The new owner's delay time starts at its target instead of gliding there.
                      delayTimeSmoothed[s] = 0.0;
                  });

    handOutSlots (params, kindReverb, reverbSlotBand, chunk.reverbSlot,
                  [this] (int s) noexcept
                  {
                      reverbs[(size_t)s].reset();

                      for (auto* line : {&preDelayLines[(size_t)(2 * s)], &preDelayLines[(size_t)(2 * s + 1)]})
                          std::fill (line->begin(), line->end(), 0.0f);
                  });

    for (int s = 0; s < numReverbSlots; ++s)
    {
        const auto owner = reverbSlotBand[s];

        if (owner < 0)
            continue;

        const auto& p = params.bands[owner];
        auto settings = reverbParams[(size_t)s];
        settings.roomSize = holdIn (p.rsize, 0.0f, maxRoomSize);
        settings.damping = holdIn (p.rdamp, 0.0f, 1.0f);
        settings.wetLevel = reverbWetLevel;
        settings.dryLevel = reverbDryLevel;
        settings.width = 1.0f;
        settings.freezeMode = 0.0f;

        const auto& last = reverbParams[(size_t)s];

        // setParameters restarts JUCE's gain and damping ramps, so it is called only on a change.
        if (settings.roomSize != last.roomSize || settings.damping != last.damping || settings.wetLevel != last.wetLevel || settings.dryLevel != last.dryLevel)
        {
            reverbs[(size_t)s].setParameters (settings);
            reverbParams[(size_t)s] = settings;
        }
    }
}

void BandEngine::processDelayReverbSlots (const ChunkContext& chunk, const BandParams& p, const BandStepContext& step) noexcept
{
    if (p.kind == kindDelay)
    {
        const auto slot = chunk.delaySlot[step.band];

        if (slot >= 0 && delayLength > 0)
            processDelaySlot (chunk, p, step, slot);
    }
    else if (p.kind == kindReverb)
    {
        const auto slot = chunk.reverbSlot[step.band];

        if (slot >= 0 && preDelayLength >= 1)
            processReverbSlot (chunk, p, step, slot);
    }
}

void BandEngine::processDelaySlot (const ChunkContext& chunk, const BandParams& p, const BandStepContext& step, int slot) noexcept
{
    auto& state = bands[(size_t)step.band];
    const auto length = delayLength;
    auto* lineL = delayLines[(size_t)(2 * slot)].data();
    auto* lineR = delayLines[(size_t)(2 * slot + 1)].data();

    const auto beats = divisionBeats[std::clamp (p.dtime, 0, numDivisions - 1)];
    const auto target = std::clamp (beats * 60.0 / chunk.bpm * sampleRate, minDelaySamples, (double)(length - 4));
    auto delay = delayTimeSmoothed[slot];

    if (delay <= 0.0)
        delay = target;

    const auto level = slotLevel (step.gainDb, step.motion);
    const auto feedback = holdIn (p.dfb, 0.0f, maxFeedback);
    const auto lowPass = (float)(1.0 - std::exp (-feedbackLowPassRadians / sampleRate));
    const auto filter = regionFilter (p.type, step.frequency, state.q, sampleRate);
    const auto stereo = chunk.isStereo();

    auto* left = chunk.left + step.start;
    auto* right = chunk.right + step.start;
    auto writePos = delayWritePos[slot];
    auto feedbackL = state.delayFeedbackState[0];
    auto feedbackR = state.delayFeedbackState[1];

    for (int i = 0; i < step.length; ++i)
    {
        delay += (target - delay) * delayGlidePerSample;

        // In double, and wrapped once more: a float position can round up onto the line's end.
        auto readPos = (double)writePos - delay;

        if (readPos < 0.0)
            readPos += (double)length;

        auto i0 = (int)readPos;
        const auto frac = (float)(readPos - (double)i0);

        if (i0 >= length)
            i0 -= length;

        const auto i1 = i0 + 1 < length ? i0 + 1 : 0;
        const auto dl = lineL[i0] + (lineL[i1] - lineL[i0]) * frac;
        const auto dr = lineR[i0] + (lineR[i1] - lineR[i0]) * frac;

        const auto xl = SvfSection::tick (filter, state.delayFilterState[0][0], state.delayFilterState[0][1], left[i]);
        const auto xr = stereo ? SvfSection::tick (filter, state.delayFilterState[1][0], state.delayFilterState[1][1], right[i])
                               : xl;

        // Only the recirculated part is darkened; the echo heard is the line itself.
        feedbackL += (dl - feedbackL) * lowPass;
        feedbackR += (dr - feedbackR) * lowPass;

        if (p.dpp)
        {
            // The input enters one side and the feedback crosses over, so echoes alternate.
            lineL[writePos] = (xr + xl) * 0.5f + feedbackR * feedback;
            lineR[writePos] = feedbackL * feedback;
        }
        else
        {
            lineL[writePos] = feedbackL * feedback + xl;
            lineR[writePos] = feedbackR * feedback + xr;
        }

        if (++writePos >= length)
            writePos = 0;

        left[i] += dl * level;

        if (stereo)
            right[i] += dr * level;
    }

    delayWritePos[slot] = writePos;
    delayTimeSmoothed[slot] = delay;
    state.delayFeedbackState[0] = feedbackL;
    state.delayFeedbackState[1] = feedbackR;
}

void BandEngine::processReverbSlot (const ChunkContext& chunk, const BandParams& p, const BandStepContext& step, int slot) noexcept
{
    auto& state = bands[(size_t)step.band];
    const auto length = preDelayLength;
    auto* lineL = preDelayLines[(size_t)(2 * slot)].data();
    auto* lineR = preDelayLines[(size_t)(2 * slot + 1)].data();

    const auto preDelaySamples = (double)p.rpre * 0.001 * sampleRate;
    const auto preDelay = preDelaySamples > 0.0 ? (int)std::min (preDelaySamples, (double)std::max (length - 2, 0)) : 0;
    const auto level = slotLevel (step.gainDb, step.motion);
    const auto filter = regionFilter (p.type, step.frequency, state.q, sampleRate);
    const auto stereo = chunk.isStereo();

    auto* left = chunk.left + step.start;
    auto* right = chunk.right + step.start;
    auto* wetL = reverbScratch[0];
    auto* wetR = reverbScratch[1];
    auto writePos = preDelayWritePos[slot];

    for (int i = 0; i < step.length; ++i)
    {
        const auto yl = SvfSection::tick (filter, state.reverbFilterState[0][0], state.reverbFilterState[0][1], left[i]);
        const auto yr = stereo ? SvfSection::tick (filter, state.reverbFilterState[1][0], state.reverbFilterState[1][1], right[i])
                               : yl;
        lineL[writePos] = yl;
        lineR[writePos] = yr;

        auto readPos = writePos + length - preDelay;

        if (readPos >= length)
            readPos -= length;

        wetL[i] = lineL[readPos];
        wetR[i] = lineR[readPos];

        if (++writePos >= length)
            writePos = 0;
    }

    preDelayWritePos[slot] = writePos;
    reverbs[(size_t)slot].processStereo (wetL, wetR, step.length);

    if (!allSound (wetL, step.length) || !allSound (wetR, step.length))
        reverbSlotUnsound[slot] = true;

    if (stereo)
    {
        for (int i = 0; i < step.length; ++i)
        {
            left[i] += wetL[i] * level;
            right[i] += wetR[i] * level;
        }
    }
    else
    {
        for (int i = 0; i < step.length; ++i)
            left[i] += (wetL[i] + wetR[i]) * 0.5f * level;
    }
}
