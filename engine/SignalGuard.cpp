#include "engine/SignalGuard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
std::uint32_t magnitudeBits (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits & 0x7fffffffu;
}

// With the sign bit cleared, IEEE floats order as their bit patterns do, and every NaN and
// both infinities lie above every finite value: one integer maximum finds any unsound sample
// without a branch per sample.
const std::uint32_t soundLimitBits = magnitudeBits (maxSoundMagnitude);
} // namespace

bool allSound (const float* samples, int numSamples) noexcept
{
    std::uint32_t highest = 0;

    for (int i = 0; i < numSamples; ++i)
        highest = std::max (highest, magnitudeBits (samples[i]));

    return highest <= soundLimitBits;
}

bool silenceUnsound (float* samples, int numSamples) noexcept
{
    if (allSound (samples, numSamples))
        return false;

    for (int i = 0; i < numSamples; ++i)
        if (magnitudeBits (samples[i]) > soundLimitBits)
            samples[i] = 0.0f;

    return true;
}

bool silenceUnsoundInRing (float* ring, int length, int start, int count) noexcept
{
    if (length <= 0 || count <= 0)
        return false;

    start %= length;
    const auto first = std::min (count, length - start);
    const auto replacedFirst = silenceUnsound (ring + start, first);
    const auto replacedRest = silenceUnsound (ring, std::min (count - first, length));
    return replacedFirst || replacedRest;
}
