#include "processor/StepPatterns.h"

#include "processor/ParameterIds.h"
#include "processor/SylvaretProcessor.h"

#include <cmath>
#include <cstdlib>

juce::Identifier stepsPropertyId (int band)
{
    return "steps" + juce::String (band);
}

float clampStep (float value) noexcept
{
    return std::isnan (value) ? 0.0f : juce::jlimit (0.0f, 1.0f, value);
}

juce::String formatStepValue (float value)
{
    // String (float, 3) rounds exact ties to even; llround rounds them away from zero.
    const auto thousandths = std::llround ((double)value * 1000.0);
    const auto magnitude = std::llabs (thousandths);

    return juce::String (thousandths < 0 ? "-" : "") + juce::String (magnitude / 1000) + "." + juce::String (magnitude % 1000).paddedLeft ('0', 3);
}

juce::String formatStepsText (const std::array<float, numSteps>& steps)
{
    juce::StringArray parts;

    for (const auto v : steps)
        parts.add (formatStepValue (v));

    return parts.joinIntoString (",");
}

bool parseStepsText (const juce::String& text, std::array<float, numSteps>& steps)
{
    // Empty tokens count, so "a,,b" and a trailing comma count as written; an empty text holds
    // no token. One pass that gives up at the 17th token, whatever the length of the text.
    std::array<float, numSteps> read;
    size_t count = 0;

    if (text.isNotEmpty())
    {
        for (auto p = text.getCharPointer();;)
        {
            const auto start = p;

            while (!p.isEmpty() && *p != ',')
                ++p;

            if (count == read.size())
            {
                ++count;
                break;
            }

            read[count++] = clampStep (juce::String (start, p).getFloatValue());

            if (p.isEmpty())
                break;

            ++p;
        }
    }

    if (count != read.size())
    {
        steps.fill (1.0f);
        return false;
    }

    steps = read;
    return true;
}

float SylvaretProcessor::getParameterValue (const juce::String& parameterId) const
{
    if (const auto* value = parameters.getRawParameterValue (parameterId))
        return value->load();

    return 0.0f;
}

int SylvaretProcessor::findFreeBand() const
{
    for (int b = 0; b < numBands; ++b)
    {
        const auto* on = bandParamValues[b][0];

        if (on == nullptr || on->load() < 0.5f)
            return b;
    }

    return -1;
}

float SylvaretProcessor::getStep (int band, int step) const
{
    if (ownPattern[band].load())
        return bandSteps[band][step].load();

    return motionStepValues[step]->load();
}

void SylvaretProcessor::setStep (int band, int step, float value)
{
    if (!ownPattern[band].load())
        for (int k = 0; k < numSteps; ++k)
            bandSteps[band][k].store (motionStepValues[k]->load());

    bandSteps[band][step].store (clampStep (value));

    // Raised only now, so the audio thread never takes a half-copied row for the band's pattern.
    ownPattern[band].store (true);

    std::array<float, numSteps> row;

    for (int k = 0; k < numSteps; ++k)
        row[(size_t)k] = bandSteps[band][k].load();

    parameters.state.setProperty (stepsPropertyId (band), formatStepsText (row), nullptr);
    markStateChanged();
}

void SylvaretProcessor::clearSteps (int band)
{
    ownPattern[band].store (false);
    parameters.state.removeProperty (stepsPropertyId (band), nullptr);
    markStateChanged();
}

void SylvaretProcessor::loadStepsFromState()
{
    for (int b = 0; b < numBands; ++b)
    {
        std::array<float, numSteps> steps;
        const auto own = parseStepsText (parameters.state[stepsPropertyId (b)].toString(), steps);

        for (int k = 0; k < numSteps; ++k)
            bandSteps[b][k].store (steps[(size_t)k]);

        ownPattern[b].store (own);
    }
}
