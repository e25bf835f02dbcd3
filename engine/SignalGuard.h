#pragma once

// Where audio enters the engine and where its state could go wrong: what counts as a sample at
// all, and how a chunk tells that something unsound got in.

/** The largest magnitude the engine treats as audio. The loudest single path through legal
    settings is one band at full boost (gain +30 dB plus dynamic range +24 dB), a Delay band's
    echo (+6 dB, which feedback of 0.95 piles up to 20 times, +26 dB), the harmonic layer
    (+12 dB), the output level (+24 dB) and auto gain (+12 dB): +134 dB, a factor of 5e6, so a
    +24 dBFS input comes out below 1e8. This bound lies 140 dB above that. It also keeps the
    squares the engine takes (auto gain's powers, the punch detectors, an 8192-point spectrum:
    (8192 x 1e15)^2 = 6.7e37) inside float range. Stacking many bands at full boost on one
    frequency can still leave float range altogether; such a chunk is caught as unsound too. */
inline constexpr float maxSoundMagnitude = 1.0e15f;

/** True when every sample is a number no larger than maxSoundMagnitude in magnitude. */
bool allSound (const float* samples, int numSamples) noexcept;

/** Replaces every sample that is NaN, infinite or beyond maxSoundMagnitude by silence and
    leaves the others untouched. Returns true when it replaced any. */
bool silenceUnsound (float* samples, int numSamples) noexcept;

/** silenceUnsound over count samples of a ring of the given length, from start on, wrapping
    at the ring's end. */
bool silenceUnsoundInRing (float* ring, int length, int start, int count) noexcept;
