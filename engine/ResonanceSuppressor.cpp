#include "engine/ResonanceSuppressor.h"

void ResonanceSuppressor::prepare (double sampleRate, int)
{
    fftSize = sampleRate <= 50000.0 ? 2048 : (sampleRate <= 100000.0 ? 4096 : 8192);
    reset();
}

void ResonanceSuppressor::reset() noexcept
{
}
