#pragma once

#include "engine/EngineConstants.h"

#include <cstddef>
#include <vector>

// The per-channel filter states of one band's oversampling, kept in the band's own record so
// that they reset with it: up and down hold every stage's all-pass states, stage after stage;
// downDelay holds each stage's last delayed-path output on the way down.
struct OversamplerLaneState
{
    static constexpr int capacity = 64;

    float up[2][capacity]{};
    float down[2][capacity]{};
    float downDelay[2][3]{};
};

// The polyphase half-band IIR oversampling of juce::dsp::Oversampling (filterHalfBandPolyphaseIIR,
// maximum quality, no integer-latency delay), run for several band channels at once with one
// SIMD lane per channel. Every lane does the same operations in the same order as JUCE does for
// that channel, with JUCE's own coefficients, and the states are snapped to zero where JUCE
// snaps them (at the end of each call), so each channel's samples are the same to the bit as
// its own oversampler would give. The states live with the caller (OversamplerLaneState), so
// bands can be grouped differently from one call to the next.
class OversamplerLanes
{
public:
    enum class InstructionSet
    {
        automatic, // AVX2 where the processor has it, else SSE2
        sse2,
        avx2
    };

    static bool hasAvx2() noexcept;

    /** Designs the coefficients of stages 2x stages (1..3) and sizes the work buffers for chunks
        of up to maxSamples. Allocates: call it where the oversamplers are built. */
    void prepare (int numStages, int maxSamples, InstructionSet set = InstructionSet::automatic);

    int getFactor() const noexcept { return 1 << numStages; }
    /** How many channels one call takes. */
    int getWidth() const noexcept { return width; }

    /** Up-samples up to getWidth() channels of numSamples each; channel l's oversampled samples
        are then at getUpsampled (l), where the caller may change them before down-sampling. */
    void processUp (const float* const* inputs, OversamplerLaneState* const* states, const int* channels,
                    int numLanes, int numSamples) noexcept;

    float* getUpsampled (int lane) noexcept { return rows.data() + (std::size_t)lane * (std::size_t)rowStride; }

    /** Down-samples the oversampled rows of the same channels back into outputs. */
    void processDown (float* const* outputs, OversamplerLaneState* const* states, const int* channels,
                      int numLanes, int numSamples) noexcept;

private:
    struct Stage
    {
        int upOffset = 0, upCount = 0; // where the stage's states and coefficients start, and how many
        int downOffset = 0, downCount = 0;
    };

    static constexpr int maxWidth = 16;

    int numStages = 0;
    int width = 8;
    int rowLength = 0;
    int rowStride = 0; // from one row of rows to the next
    bool useAvx2 = false;
    Stage stages[3];
    std::vector<float> upCoefficients, downCoefficients;
    // Lane-interleaved work: frame i of a stage holds lane l's sample at i * width + l.
    std::vector<float> work[2];
    std::vector<float> laneStates;
    std::vector<float> rows;
    std::vector<float> silence, discarded; // the input and the output of lanes without a channel
};
