#pragma once

#include "engine/FilterDesign.h"

#include <array>

// Fixed sections in series over a stereo signal, run as a wavefront: the register lanes hold
// both channels of consecutive sections, and at step j section s works on sample j - s, taking
// what the section before it gave out one step earlier. The sections' recursions then overlap
// instead of waiting on each other. Each lane does the section's own arithmetic in its order, and
// a section's states change only on the steps where it works on a sample of the signal, so every
// sample and state is what running the sections one after another gives, whichever instruction
// set runs them.
class SectionWavefront
{
public:
    enum class InstructionSet
    {
        automatic, // AVX2 where the processor has it, else SSE2
        sse2,
        avx2
    };

    /** The most sections one wavefront takes with AVX2; longer chains run as several in turn. */
    static constexpr int maxSections = 16;

    /** Runs c[0..count) over the length samples of left and right in place, states[s] holding
        section s's integrator pairs for the left and the right channel. */
    static void run (const SvfCoefficients* c, int count, float* left, float* right, int length,
                     const std::array<float*, 2>* states, InstructionSet set = InstructionSet::automatic) noexcept;
};
