#include "presets/StepPatterns.h"

#include "engine/EngineConstants.h"

#include <cmath>

namespace patternRules
{
namespace
{
    float mark (bool on)
    {
        return on ? 1.0f : 0.0f;
    }
} // namespace

float ramp (int step, int)
{
    return (float)step / 15.0f;
}

// The constant is 6.2832 as tuned by ear, not two pi: step 8 lands at 0.499996, not 0.5.
float sine (int step, int)
{
    return std::sin ((float)step * 0.0625f * 6.2832f) * 0.5f + 0.5f;
}

float offbeat (int step, int)
{
    return mark (step % 4 == 3);
}

float pairsUp (int step, int place)
{
    return mark (step / 2 == place);
}

float pairsDown (int step, int place)
{
    return mark ((15 - step) / 2 == place);
}

float build (int step, int place)
{
    return mark (step >= 2 * place);
}

float fall (int step, int place)
{
    return mark (step < 16 - 2 * place);
}

float arpUpDown (int step, int place)
{
    return mark (step == place || step == 15 - place);
}

float arpDownUp (int step, int place)
{
    return mark (step == 7 - place || step == place + 8);
}

float ladderUp (int step, int place)
{
    return mark ((6 * step) / 16 == place);
}

float ladderDown (int step, int place)
{
    return mark ((6 * (15 - step)) / 16 == place);
}

float cycleUp (int step, int place)
{
    return mark (step % 4 == place);
}

float cycleDown (int step, int place)
{
    return mark (step % 4 == 3 - place);
}

float quartersUp (int step, int place)
{
    return mark (step / 4 == place);
}

float quartersDown (int step, int place)
{
    return mark (step / 4 == 3 - place);
}
} // namespace patternRules

void appendStepPattern (PresetValues& values, int band, PatternRule rule, int place)
{
    const auto prefix = "b" + std::to_string (band);

    values.emplace_back (prefix + "mot", 1.0f);

    for (int i = 0; i < numSteps; ++i)
        values.emplace_back (prefix + "step" + std::to_string (i), rule (i, place));
}
