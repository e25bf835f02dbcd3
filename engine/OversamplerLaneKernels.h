// The oversampling stages on lane-interleaved samples, written once for each instruction set:
// OversamplerLanes.cpp includes this file inside a namespace that defines Reg, width, load,
// store, broadcast, add, sub and mul. No include guard, on purpose.

// One all-pass chain of JUCE's polyphase structure on every lane, in JUCE's order of operations:
// output = alpha x input + state, state = input - alpha x output.
inline Reg allPassChain (Reg x, const Reg* alpha, Reg* state, int count) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        const auto y = add (mul (alpha[k], x), state[k]);
        state[k] = sub (x, mul (alpha[k], y));
        x = y;
    }

    return x;
}

inline void loadRegisters (Reg* to, const float* from, int count) noexcept
{
    for (int k = 0; k < count; ++k)
        to[k] = load (from + k * width);
}

inline void storeRegisters (float* to, const Reg* from, int count) noexcept
{
    for (int k = 0; k < count; ++k)
        store (to + k * width, from[k]);
}

// One 2x stage up: every input frame gives the direct path's output, then the delayed path's.
inline void upStage (const float* in, float* out, int numFrames, const float* coefficients, int count,
                     float* states) noexcept
{
    constexpr int capacity = OversamplerLaneState::capacity;
    Reg alpha[capacity], state[capacity];
    const auto direct = count - count / 2;

    for (int k = 0; k < count; ++k)
        alpha[k] = broadcast (coefficients[k]);

    loadRegisters (state, states, count);

    for (int i = 0; i < numFrames; ++i)
    {
        const auto x = load (in + i * width);
        store (out + (2 * i) * width, allPassChain (x, alpha, state, direct));
        store (out + (2 * i + 1) * width, allPassChain (x, alpha + direct, state + direct, count - direct));
    }

    storeRegisters (states, state, count);
}

// One 2x stage down: the direct path takes the even frames, the delayed path the odd ones, and
// each output is the mean of the direct output and the previous delayed output.
inline void downStage (const float* in, float* out, int numFrames, const float* coefficients, int count,
                       float* states, float* delayed) noexcept
{
    constexpr int capacity = OversamplerLaneState::capacity;
    Reg alpha[capacity], state[capacity];
    const auto direct = count - count / 2;
    const auto half = broadcast (0.5f);

    for (int k = 0; k < count; ++k)
        alpha[k] = broadcast (coefficients[k]);

    loadRegisters (state, states, count);
    auto delay = load (delayed);

    for (int i = 0; i < numFrames; ++i)
    {
        const auto directOut = allPassChain (load (in + (2 * i) * width), alpha, state, direct);
        const auto delayedOut = allPassChain (load (in + (2 * i + 1) * width), alpha + direct, state + direct, count - direct);
        store (out + i * width, mul (add (delay, directOut), half));
        delay = delayedOut;
    }

    storeRegisters (states, state, count);
    store (delayed, delay);
}
