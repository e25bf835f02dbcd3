// The wavefront, written once for the register types of SectionWavefront.cpp: included inside a
// namespace that defines Reg, width (floats per register), load, store, broadcast, add, sub, mul,
// bitAnd, bitAndNot, bitOr, lessEqual, entering (x, y), the register a new sample pair enters
// from, enter (previous, out), the inputs of a register's sections: the previous register's
// last section's output in lanes 0 and 1 and this register's own outputs moved up one section,
// and picker (lane) and emit (out, pick, x, y), which write lanes lane and lane + 1 of out to x
// and y.

constexpr int sectionsPerRegister = width / 2;

template <int registers>
inline void runWavefront (const SvfCoefficients* c, int count, float* x, float* y, int n,
                          const std::array<float*, 2>* states) noexcept
{
    constexpr std::size_t laneCount = width * registers;
    enum Row
    {
        rowA1,
        rowA2,
        rowA3,
        rowM0,
        rowM1,
        rowM2,
        rowIc1,
        rowIc2,
        rowFirst,
        rowLast,
        rowCount
    };
    alignas (32) float rows[rowCount][laneCount];

    // The lanes past the last section pass their input on with states that stay at zero, and
    // never work on a sample.
    const SvfCoefficients unused;

    for (int k = 0; k < (int)laneCount; ++k)
    {
        const auto s = k / 2;
        const auto used = s < count;
        const auto& section = used ? c[s] : unused;
        rows[rowA1][k] = section.a1;
        rows[rowA2][k] = section.a2;
        rows[rowA3][k] = section.a3;
        rows[rowM0][k] = section.m0;
        rows[rowM1][k] = section.m1;
        rows[rowM2][k] = section.m2;
        rows[rowIc1][k] = used ? states[s][(std::size_t) (k % 2)][0] : 0.0f;
        rows[rowIc2][k] = used ? states[s][(std::size_t) (k % 2)][1] : 0.0f;
        // The first and the last step on which the lane's section works.
        rows[rowFirst][k] = used ? (float)s : 1.0e9f;
        rows[rowLast][k] = used ? (float)(s + n - 1) : 1.0e9f;
    }

    constexpr std::size_t held = registers;
    Reg a1[held], a2[held], a3[held], m0[held], m1[held], m2[held];
    Reg ic1[held], ic2[held], out[held], first[held], last[held];

    for (int r = 0; r < registers; ++r)
    {
        a1[r] = load (rows[rowA1] + width * r);
        a2[r] = load (rows[rowA2] + width * r);
        a3[r] = load (rows[rowA3] + width * r);
        m0[r] = load (rows[rowM0] + width * r);
        m1[r] = load (rows[rowM1] + width * r);
        m2[r] = load (rows[rowM2] + width * r);
        ic1[r] = load (rows[rowIc1] + width * r);
        ic2[r] = load (rows[rowIc2] + width * r);
        first[r] = load (rows[rowFirst] + width * r);
        last[r] = load (rows[rowLast] + width * r);
        out[r] = broadcast (0.0f);
    }

    const auto two = broadcast (2.0f);
    const auto steps = n + count - 1;
    // The last section's lanes, taken out in registers: a store of the whole register read back a
    // float at a time waits for the store to land.
    const auto pick = picker (2 * ((count - 1) % sectionsPerRegister));

    for (int j = 0; j < steps; ++j)
    {
        auto from = j < n ? entering (x[j], y[j]) : broadcast (0.0f);

        for (int r = 0; r < registers; ++r)
        {
            const auto previous = from;
            from = out[r];

            // A register none of whose sections works on this step is left as it is: the ramps
            // at either end of a short sub-block are a large share of the steps.
            const auto low = r * sectionsPerRegister;
            const auto high = (low + sectionsPerRegister < count ? low + sectionsPerRegister : count) - 1;

            if (j < low || j > high + n - 1)
                continue;

            const auto in = enter (previous, out[r]);
            const auto v3 = sub (in, ic2[r]);
            const auto bp = add (mul (a1[r], ic1[r]), mul (a2[r], v3));
            const auto lp = add (add (ic2[r], mul (a2[r], ic1[r])), mul (a3[r], v3));
            const auto next1 = sub (mul (two, bp), ic1[r]);
            const auto next2 = sub (mul (two, lp), ic2[r]);
            out[r] = add (add (mul (m0[r], in), mul (m1[r], bp)), mul (m2[r], lp));

            if (j >= high && j <= low + n - 1)
            {
                // Every section of the register works on this step.
                ic1[r] = next1;
                ic2[r] = next2;
            }
            else
            {
                const auto step = broadcast ((float)j);
                const auto works = bitAnd (lessEqual (first[r], step), lessEqual (step, last[r]));
                ic1[r] = bitOr (bitAnd (works, next1), bitAndNot (works, ic1[r]));
                ic2[r] = bitOr (bitAnd (works, next2), bitAndNot (works, ic2[r]));
            }
        }

        const auto i = j - (count - 1);

        if (i >= 0)
            emit (out[registers - 1], pick, x + i, y + i);
    }

    for (int r = 0; r < registers; ++r)
    {
        store (rows[rowIc1] + width * r, ic1[r]);
        store (rows[rowIc2] + width * r, ic2[r]);
    }

    for (int s = 0; s < count; ++s)
    {
        for (int lane = 0; lane < 2; ++lane)
        {
            states[s][(std::size_t)lane][0] = rows[rowIc1][2 * s + lane];
            states[s][(std::size_t)lane][1] = rows[rowIc2][2 * s + lane];
        }
    }
}

/** Up to 4 registers' worth of sections (count >= 1) as one wavefront. */
inline void runUpToFourRegisters (const SvfCoefficients* c, int count, float* x, float* y, int n,
                                  const std::array<float*, 2>* states) noexcept
{
    switch ((count + sectionsPerRegister - 1) / sectionsPerRegister)
    {
        case 1:
            runWavefront<1> (c, count, x, y, n, states);
            break;
        case 2:
            runWavefront<2> (c, count, x, y, n, states);
            break;
        case 3:
            runWavefront<3> (c, count, x, y, n, states);
            break;
        default:
            runWavefront<4> (c, count, x, y, n, states);
            break;
    }
}
