#pragma once

#include "engine/EngineConstants.h"
#include "engine/FilterDesign.h"

// The bands' level detectors for one sub-block, all in one loop with one SIMD lane per band.
// A detector hears only the unprocessed input (the host's or the sidechain's), so the bands need
// not run them in turn; with every band's detector side by side the recursions of the section
// and the envelopes overlap instead of waiting on each other. Each lane does the arithmetic of
// the one-band loop in its order (source mix, section tick, |y|, the three envelopes), so every
// state comes out the same to the last bit whichever lane or register holds it.
//
// Lanes stay in place from one run to the next, holding the states the run left, so a band
// that runs for a whole chunk is added once and only its section is refreshed each sub-block.
class DetectorLanes
{
public:
    struct Lane
    {
        bool sidechain = false; // hears the sidechain instead of the input
        float weightLeft = 0.0f;
        float weightRight = 0.0f;
        SvfCoefficients filter;
        float attack = 0.0f;
        float release = 0.0f;
        float* filterState = nullptr; // ic1, ic2
        float* envelope = nullptr;
        float* fast = nullptr;
        float* slow = nullptr;
    };

    // The fast and slow envelopes' rise and fall coefficients, the same for every band.
    struct EnvelopeTimes
    {
        float fastRise, fastFall, slowRise, slowFall;
    };

    enum class InstructionSet
    {
        automatic, // AVX2 where the processor has it, else SSE2
        sse2,
        avx2
    };

    explicit DetectorLanes (InstructionSet set = InstructionSet::automatic) noexcept;

    void clear() noexcept
    {
        count = 0;
        anySidechain = false;
    }

    /** Takes up to numBands lanes: their states are read here and written back by every run(),
        which also keeps them for the next run. Returns the lane's index, or -1 when full. */
    int add (const Lane& lane) noexcept;
    int size() const noexcept { return count; }

    /** Gives a lane that was added another section for the runs that follow. */
    void setFilter (int lane, const SvfCoefficients& c) noexcept
    {
        rows[rowA1][lane] = c.a1;
        rows[rowA2][lane] = c.a2;
        rows[rowA3][lane] = c.a3;
        rows[rowM0][lane] = c.m0;
        rows[rowM1][lane] = c.m1;
        rows[rowM2][lane] = c.m2;
    }

    /** Runs every lane over length samples (1..subBlockSize) of the input, or of the sidechain
        for lanes that hear it (those pointers may be null when no lane does). */
    void run (const float* left, const float* right, const float* sidechainLeft, const float* sidechainRight,
              int length, EnvelopeTimes times) noexcept;

    // The rows of lane-wise values a run loads into registers, numBands floats each.
    enum Row
    {
        rowA1,
        rowA2,
        rowA3,
        rowM0,
        rowM1,
        rowM2,
        rowAttack,
        rowRelease,
        rowWeightLeft,
        rowWeightRight,
        rowSidechain, // all bits set for a lane that hears the sidechain
        rowIc1,
        rowIc2,
        rowEnvelope,
        rowFast,
        rowSlow,
        numRows
    };

private:
    struct Destination
    {
        float* filterState;
        float* envelope;
        float* fast;
        float* slow;
    };

    bool useAvx2 = false;
    int count = 0;
    bool anySidechain = false;
    Destination destinations[numBands]{};
    alignas (32) float rows[numRows][numBands]{};
};
