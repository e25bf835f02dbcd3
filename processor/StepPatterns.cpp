#include "processor/StepPatterns.h"

#include "processor/ParameterIds.h"
#include "processor/SylvaretProcessor.h"

#include <cmath>
#include <cstdlib>
#include <utility>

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

    return clampStep (motionStepValues[step]->load());
}

void SylvaretProcessor::setStep (int band, int step, float value)
{
    auto pattern = currentPattern (band);

    // The band's first own pattern starts as the shared one.
    if (!pattern.own)
        for (int k = 0; k < numSteps; ++k)
            pattern.steps[(size_t)k] = clampStep (motionStepValues[k]->load());

    pattern.steps[(size_t)step] = clampStep (value);
    pattern.own = true;
    pattern.text = formatStepsText (pattern.steps);
    writePattern (band, pattern);
}

void SylvaretProcessor::clearSteps (int band)
{
    // The row keeps its values: only the flag says which pattern the band follows.
    auto pattern = currentPattern (band);
    pattern.own = false;
    pattern.text = juce::var();
    writePattern (band, pattern);
}

//==============================================================================
struct SylvaretProcessor::PatternEdit final : public juce::UndoableAction
{
    PatternEdit (SylvaretProcessor& owner, int bandIndex, BandPattern patternBefore, BandPattern patternAfter)
        : processor (owner)
        , band (bandIndex)
        , before (std::move (patternBefore))
        , after (std::move (patternAfter))
    {
    }

    bool perform() override
    {
        processor.applyPattern (band, after);
        return true;
    }

    bool undo() override
    {
        processor.applyPattern (band, before);
        return true;
    }

    int getSizeInUnits() override { return (int)sizeof (*this); }

    // A drawn line writes the band's steps many times in one gesture; the history keeps one
    // edit from the pattern before it to the pattern after it.
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override
    {
        if (auto* later = dynamic_cast<PatternEdit*> (next))
            if (&later->processor == &processor && later->band == band)
                return new PatternEdit (processor, band, before, later->after);

        return nullptr;
    }

    SylvaretProcessor& processor;
    const int band;
    const BandPattern before, after;
};

BandPattern SylvaretProcessor::currentPattern (int band) const
{
    BandPattern pattern;
    pattern.own = ownPattern[band].load();

    for (int k = 0; k < numSteps; ++k)
        pattern.steps[(size_t)k] = bandSteps[band][k].load();

    const auto id = stepsPropertyId (band);

    if (stateProperties.has (id))
        pattern.text = stateProperties.get (id);

    return pattern;
}

void SylvaretProcessor::writePattern (int band, const BandPattern& pattern)
{
    auto before = currentPattern (band);

    if (before == pattern)
        return;

    if (auto* history = patternUndoManager())
        history->perform (new PatternEdit (*this, band, std::move (before), pattern));
    else
        applyPattern (band, pattern);
}

void SylvaretProcessor::applyPattern (int band, const BandPattern& pattern)
{
    // The flag is raised only after the steps are in place, and cleared before they change, so
    // the audio thread never takes a half-written row for the band's pattern.
    if (!pattern.own)
        ownPattern[band].store (false);

    for (int k = 0; k < numSteps; ++k)
        bandSteps[band][k].store (pattern.steps[(size_t)k]);

    if (pattern.own)
        ownPattern[band].store (true);

    const auto id = stepsPropertyId (band);

    if (pattern.text.isVoid())
        stateProperties.remove (id);
    else
        stateProperties.set (id, pattern.text);

    // Also on undo and redo: the host saves what the history brings back.
    markStateChanged();
}

juce::UndoManager* SylvaretProcessor::patternUndoManager()
{
    // The history holds the user's edits in the editor only: a host that loads a program, on
    // whatever thread, changes the patterns without it.
    if (userEdits.isEditing() && !undoManager.isPerformingUndoRedo())
        return &undoManager;

    return nullptr;
}

void SylvaretProcessor::loadStepsFromState()
{
    for (int b = 0; b < numBands; ++b)
    {
        std::array<float, numSteps> steps;
        const auto own = parseStepsText (stateProperties.get (stepsPropertyId (b)).toString(), steps);

        for (int k = 0; k < numSteps; ++k)
            bandSteps[b][k].store (steps[(size_t)k]);

        ownPattern[b].store (own);
    }
}
