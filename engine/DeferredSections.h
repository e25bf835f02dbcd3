#pragma once

#include "engine/EngineConstants.h"
#include "engine/FilterDesign.h"
#include "engine/PlacedLanes.h"

#include <array>
#include <cstring>

namespace lane_kernels
{
/** Fixed sections of consecutive bands, each of which does nothing else to the stereo signal,
    held back so that they run together, as one wavefront, when something else is about to touch
    the signal. Running them later changes nothing: each reads only what the section before it
    gives out, and their states belong to them alone.

    The same sections arriving in the same order for the stretch of signal that follows the held
    one (the next sub-block of a chunk whose bands hold still) lengthen the held stretch instead
    of running it: a wavefront over a whole chunk fills and drains its pipeline once, where one
    per sub-block spends about as many steps filling it as working. */
class DeferredSections
{
public:
    static constexpr int capacity = numBands * maxFilterSections;

    /** Whether count more sections fit, either as new ones or as the held chain's next stretch. */
    bool canTake (int count) const noexcept { return held + count <= capacity || matched + count <= held; }

    void add (const SvfCoefficients& c, std::array<float*, 2> states, float* left, float* right, int length) noexcept
    {
        if (held > 0 && left == signalLeft + n && right == signalRight + n)
        {
            if (extendsHeld (c, states, length))
                return;

            // The sections that did match belong to the new stretch too; they lead a fresh wavefront.
            const auto leading = matched;
            runHeld();
            held = leading;
            matched = 0;
            signalLeft = left;
            signalRight = right;
            n = length;
        }
        else if (held > 0 && (left != signalLeft || right != signalRight || length != n || matched > 0))
        {
            run();
        }

        if (held == 0)
        {
            signalLeft = left;
            signalRight = right;
            n = length;
        }

        sections[held] = c;
        sectionStates[held] = states;
        ++held;
    }

    /** Runs what is held on the signal it was given, and forgets it. */
    void run() noexcept
    {
        const auto leading = matched;
        runHeld();

        // Sections that matched only part of the held chain have the next stretch still to run.
        if (leading > 0)
        {
            const PlacedLanes lanes (placeStereo, true, signalLeft + n, signalRight + n, matchedLength);
            runSections (sections, leading, lanes, sectionStates);
        }

        held = 0;
        matched = 0;
    }

private:
    SvfCoefficients sections[capacity];
    std::array<float*, 2> sectionStates[capacity]{};
    float* signalLeft = nullptr;
    float* signalRight = nullptr;
    int n = 0;
    int held = 0;
    int matched = 0;       // sections of the next stretch that repeated the held chain so far
    int matchedLength = 0; // the length of that next stretch

    static bool sameSection (const SvfCoefficients& a, const SvfCoefficients& b) noexcept
    {
        return std::memcmp (&a, &b, sizeof (SvfCoefficients)) == 0;
    }

    bool extendsHeld (const SvfCoefficients& c, const std::array<float*, 2>& states, int length) noexcept
    {
        if (matched >= held || sectionStates[matched] != states || !sameSection (sections[matched], c) || (matched > 0 && length != matchedLength))
            return false;

        matchedLength = length;

        if (++matched == held)
        {
            n += matchedLength;
            matched = 0;
        }

        return true;
    }

    void runHeld() noexcept
    {
        if (held > 0)
        {
            const PlacedLanes lanes (placeStereo, true, signalLeft, signalRight, n);
            runSections (sections, held, lanes, sectionStates);
        }

        held = 0;
    }
};
} // namespace lane_kernels
