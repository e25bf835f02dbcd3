#pragma once

#include "processor/SylvaretProcessor.h"

#include <vector>

// Every parameter's normalised value and every band's own pattern: what a load must give back
// the same after a save.
inline std::vector<float> loadedValues (SylvaretProcessor& p)
{
    std::vector<float> values;

    for (auto* param : p.getParameters())
        values.push_back (param->getValue());

    for (int b = 0; b < numBands; ++b)
    {
        // A band's row is its pattern only while the band owns one.
        const auto own = p.ownPattern[b].load();
        values.push_back (own ? 1.0f : 0.0f);

        for (int k = 0; k < numSteps; ++k)
            values.push_back (own ? p.bandSteps[b][k].load() : 0.0f);
    }

    return values;
}
