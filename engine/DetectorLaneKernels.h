// The detectors' sample loop, written once for each instruction set: DetectorLanes.cpp includes
// this file inside a namespace that defines Reg, width, load, store, broadcast, add, sub, mul,
// bitAnd, bitOr, bitAndNot and lessThan. No include guard, on purpose.

// registers x width lanes from rows whose stride is numBands floats; Sidechain says whether any
// lane hears the sidechain, so a run without one does not blend the sources.
// Either value, chosen per lane by a mask; the other is all zero bits, so the result is exact.
inline Reg select (Reg mask, Reg yes, Reg no) noexcept
{
    return bitOr (bitAnd (mask, yes), bitAndNot (mask, no));
}

template <int registers, bool sidechain>
void runLanes (float* rows, const float* left, const float* right, const float* sidechainLeft,
               const float* sidechainRight, int length, float fastRiseValue, float fastFallValue,
               float slowRiseValue, float slowFallValue) noexcept
{
    constexpr int stride = numBands;
    const auto row = [rows] (int r, int k) noexcept
    { return rows + r * stride + k * width; };

    constexpr auto held = (std::size_t)registers;
    Reg a1[held], a2[held], a3[held], m0[held], m1[held], m2[held];
    Reg attack[held], release[held], weightLeft[held], weightRight[held], hears[held];
    Reg ic1[held], ic2[held], envelope[held], fast[held], slow[held];

    for (int k = 0; k < registers; ++k)
    {
        a1[k] = load (row (DetectorLanes::rowA1, k));
        a2[k] = load (row (DetectorLanes::rowA2, k));
        a3[k] = load (row (DetectorLanes::rowA3, k));
        m0[k] = load (row (DetectorLanes::rowM0, k));
        m1[k] = load (row (DetectorLanes::rowM1, k));
        m2[k] = load (row (DetectorLanes::rowM2, k));
        attack[k] = load (row (DetectorLanes::rowAttack, k));
        release[k] = load (row (DetectorLanes::rowRelease, k));
        weightLeft[k] = load (row (DetectorLanes::rowWeightLeft, k));
        weightRight[k] = load (row (DetectorLanes::rowWeightRight, k));
        hears[k] = load (row (DetectorLanes::rowSidechain, k));
        ic1[k] = load (row (DetectorLanes::rowIc1, k));
        ic2[k] = load (row (DetectorLanes::rowIc2, k));
        envelope[k] = load (row (DetectorLanes::rowEnvelope, k));
        fast[k] = load (row (DetectorLanes::rowFast, k));
        slow[k] = load (row (DetectorLanes::rowSlow, k));
    }

    const auto fastRise = broadcast (fastRiseValue);
    const auto fastFall = broadcast (fastFallValue);
    const auto slowRise = broadcast (slowRiseValue);
    const auto slowFall = broadcast (slowFallValue);
    const auto two = broadcast (2.0f);
    const auto magnitude = broadcast (bitsAsFloat (0x7fffffffu));

    for (int i = 0; i < length; ++i)
    {
        auto inLeft = broadcast (left[i]);
        auto inRight = broadcast (right[i]);
        Reg scLeft{}, scRight{};

        if constexpr (sidechain)
        {
            scLeft = broadcast (sidechainLeft[i]);
            scRight = broadcast (sidechainRight[i]);
        }

        for (int k = 0; k < registers; ++k)
        {
            auto l = inLeft;
            auto r = inRight;

            if constexpr (sidechain)
            {
                l = select (hears[k], scLeft, inLeft);
                r = select (hears[k], scRight, inRight);
            }

            const auto x = add (mul (l, weightLeft[k]), mul (r, weightRight[k]));
            const auto v3 = sub (x, ic2[k]);
            const auto bp = add (mul (a1[k], ic1[k]), mul (a2[k], v3));
            const auto lp = add (add (ic2[k], mul (a2[k], ic1[k])), mul (a3[k], v3));
            ic1[k] = sub (mul (two, bp), ic1[k]);
            ic2[k] = sub (mul (two, lp), ic2[k]);
            const auto e = bitAnd (add (add (mul (m0[k], x), mul (m1[k], bp)), mul (m2[k], lp)), magnitude);
            envelope[k] = add (e, mul (sub (envelope[k], e), select (lessThan (envelope[k], e), attack[k], release[k])));
            fast[k] = add (e, mul (sub (fast[k], e), select (lessThan (fast[k], e), fastRise, fastFall)));
            slow[k] = add (e, mul (sub (slow[k], e), select (lessThan (slow[k], e), slowRise, slowFall)));
        }
    }

    for (int k = 0; k < registers; ++k)
    {
        store (row (DetectorLanes::rowIc1, k), ic1[k]);
        store (row (DetectorLanes::rowIc2, k), ic2[k]);
        store (row (DetectorLanes::rowEnvelope, k), envelope[k]);
        store (row (DetectorLanes::rowFast, k), fast[k]);
        store (row (DetectorLanes::rowSlow, k), slow[k]);
    }
}

// Runs count lanes in as few registers as hold them; lanes beyond count run on zeros.
template <int registers = 1>
void runAll (float* rows, int count, bool anySidechain, const float* left, const float* right,
             const float* sidechainLeft, const float* sidechainRight, int length, float fastRise,
             float fastFall, float slowRise, float slowFall) noexcept
{
    static_assert (numBands % width == 0, "whole registers of lanes");

    if (count > registers * width)
    {
        if constexpr (registers < numBands / width)
            runAll<registers + 1> (rows, count, anySidechain, left, right, sidechainLeft, sidechainRight, length, fastRise, fastFall, slowRise, slowFall);
    }
    else if (anySidechain)
    {
        runLanes<registers, true> (rows, left, right, sidechainLeft, sidechainRight, length, fastRise, fastFall, slowRise, slowFall);
    }
    else
    {
        runLanes<registers, false> (rows, left, right, sidechainLeft, sidechainRight, length, fastRise, fastFall, slowRise, slowFall);
    }
}
