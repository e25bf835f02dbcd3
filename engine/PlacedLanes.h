#pragma once

#include "engine/EngineConstants.h"
#include "engine/FilterDesign.h"

// A band path over one sub-block, placed on the stereo image: the one or two signals it works
// on, resolved once from the placement (the host channels in place, or the mid or side signal in
// a buffer that goes back afterwards), and the kernels that run a section, a first-order stage
// or a gain over them. The kernels go stage by stage over the whole sub-block with both lanes in
// one loop, so the per-sample work is straight arithmetic without branches; the results are the
// same as running each sample through all stages in turn.
class PlacedLanes
{
public:
    PlacedLanes (int placement, bool stereo, float* hostLeft, float* hostRight, int length) noexcept
        : left (hostLeft)
        , right (hostRight)
        , n (length)
    {
        if (!stereo)
        {
            // One channel: there is no side signal, and every other placement works on it.
            if (placement != placeSide)
                use (left, 0);

            return;
        }

        switch (placement)
        {
            case placeMid:
                mode = Mode::mid;

                for (int i = 0; i < n; ++i)
                {
                    placed[i] = (left[i] + right[i]) * 0.5f;
                    kept[i] = (left[i] - right[i]) * 0.5f;
                }

                use (placed, 0);
                break;

            case placeSide:
                mode = Mode::side;

                for (int i = 0; i < n; ++i)
                {
                    kept[i] = (left[i] + right[i]) * 0.5f;
                    placed[i] = (left[i] - right[i]) * 0.5f;
                }

                use (placed, 0);
                break;

            case placeLeft:
                use (left, 0);
                break;

            case placeRight:
                use (right, 1);
                break;

            case placeStereo:
            default:
                use (left, 0);
                use (right, 1);
                break;
        }
    }

    int count() const noexcept { return lanes; }
    int length() const noexcept { return n; }
    float* signal (int lane) const noexcept { return signals[lane]; }
    int channel (int lane) const noexcept { return channels[lane]; }

    /** Puts a worked mid or side signal back into the host channels. */
    void finish() noexcept
    {
        if (mode == Mode::mid)
        {
            for (int i = 0; i < n; ++i)
            {
                left[i] = placed[i] + kept[i];
                right[i] = placed[i] - kept[i];
            }
        }
        else if (mode == Mode::side)
        {
            for (int i = 0; i < n; ++i)
            {
                left[i] = kept[i] + placed[i];
                right[i] = kept[i] - placed[i];
            }
        }
    }

private:
    enum class Mode
    {
        inPlace,
        mid,
        side
    };

    void use (float* signal, int channel) noexcept
    {
        signals[lanes] = signal;
        channels[lanes] = channel;
        ++lanes;
    }

    float* left;
    float* right;
    int n;
    Mode mode = Mode::inPlace;
    int lanes = 0;
    float* signals[2]{};
    int channels[2]{};
    float placed[subBlockSize];
    float kept[subBlockSize];
};

namespace lane_kernels
{
// Integrator pairs, one per lane.
using SectionStates = float* const[2];

/** One section over the lanes; coefficientsAt (i) gives the constants for sample i. */
template <typename CoefficientsAt>
inline void runSectionWith (CoefficientsAt coefficientsAt, const PlacedLanes& lanes, SectionStates states) noexcept
{
    const auto n = lanes.length();
    auto* x = lanes.signal (0);

    if (lanes.count() == 2)
    {
        auto* y = lanes.signal (1);
        auto x1 = states[0][0], x2 = states[0][1];
        auto y1 = states[1][0], y2 = states[1][1];

        for (int i = 0; i < n; ++i)
        {
            const auto c = coefficientsAt (i);
            x[i] = c.tick (x1, x2, x[i]);
            y[i] = c.tick (y1, y2, y[i]);
        }

        states[0][0] = x1;
        states[0][1] = x2;
        states[1][0] = y1;
        states[1][1] = y2;
    }
    else if (lanes.count() == 1)
    {
        auto x1 = states[0][0], x2 = states[0][1];

        for (int i = 0; i < n; ++i)
            x[i] = coefficientsAt (i).tick (x1, x2, x[i]);

        states[0][0] = x1;
        states[0][1] = x2;
    }
}

/** One section with fixed constants over the lanes. */
inline void runSection (SvfCoefficients c, const PlacedLanes& lanes, SectionStates states) noexcept
{
    runSectionWith ([c] (int) { return c; }, lanes, states);
}

/** One section whose constants change every sample (c[i] for sample i). */
inline void runSection (const SvfCoefficients* c, const PlacedLanes& lanes, SectionStates states) noexcept
{
    runSectionWith ([c] (int i) { return c[i]; }, lanes, states);
}

/** The first-order stage of a cut, with gain gp / (1 + gp) per sample (step 0 for a fixed one). */
inline void runOnePole (const float* gain, int gainStep, bool highPass, const PlacedLanes& lanes, float* const states[2]) noexcept
{
    const auto n = lanes.length();

    for (int lane = 0; lane < lanes.count(); ++lane)
    {
        auto* x = lanes.signal (lane);
        auto z = *states[lane];

        for (int i = 0; i < n; ++i)
        {
            const auto in = x[i];
            const auto v = (in - z) * gain[i * gainStep];
            const auto lp = v + z;
            z = lp + v;
            x[i] = highPass ? in - lp : lp;
        }

        *states[lane] = z;
    }
}

/** The output gain, per sample (step 0 for a fixed one). */
inline void applyGain (const float* gain, int gainStep, const PlacedLanes& lanes) noexcept
{
    const auto n = lanes.length();

    for (int lane = 0; lane < lanes.count(); ++lane)
    {
        auto* x = lanes.signal (lane);

        for (int i = 0; i < n; ++i)
            x[i] *= gain[i * gainStep];
    }
}
} // namespace lane_kernels
