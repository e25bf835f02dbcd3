#include "engine/PitchDetector.h"

void PitchDetector::prepare (double)
{
    reset();
}

void PitchDetector::reset() noexcept
{
    pitch = 0.0f;
    confidence = 0.0f;
}

void PitchDetector::push (const float*, int) noexcept
{
}
