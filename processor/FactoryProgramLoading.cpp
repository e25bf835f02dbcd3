#include "processor/SylvaretProcessor.h"

#include "presets/FactoryPresets.h"
#include "processor/StepPatterns.h"

namespace
{
const juce::Identifier presetProperty{"preset"};
const juce::Identifier userPresetNameProperty{"userPresetName"};

int clampProgramIndex (int index)
{
    const auto count = (int)getFactoryPresets().size();
    return index < 0 ? 0 : std::min (index, count - 1);
}

// Splits a program's own-pattern id "b<band>step<step>" the way the table writes it.
void parseStepId (const juce::String& id, int& band, int& step)
{
    step = id.fromLastOccurrenceOf ("step", false, false).getIntValue();
    band = id.fromFirstOccurrenceOf ("b", false, false).upToFirstOccurrenceOf ("step", false, false).getIntValue();
}
} // namespace

int SylvaretProcessor::getNumPrograms()
{
    return (int)getFactoryPresets().size();
}

int SylvaretProcessor::getCurrentProgram()
{
    const juce::ScopedLock lock (stateLock);
    return currentProgram;
}

void SylvaretProcessor::setCurrentProgram (int index)
{
    // Loaded on the host's own thread before returning, so that the values, the program and the
    // latency it reads back are the program's. The host is told within its own call too: JUCE's
    // client hands the loaded values to its controller and asks the host to read them again
    // before the call returns (Ardour, which cannot take that call there, reads them from the
    // next blocks). Nothing of it reaches the host later, when it may have set values
    // of its own (a DAW reopening a session selects the program, sets its controls, then restores
    // the chunk); what the next blocks report is each value as it is then.
    applyFactoryProgram (index);
    updateLatency();
}

const juce::String SylvaretProcessor::getProgramName (int index)
{
    return getFactoryPresets()[(size_t)clampProgramIndex (index)].name;
}

void SylvaretProcessor::loadFactoryPreset (int index)
{
    applyFactoryProgram (index);

    // Chosen in the editor: the host's program parameter follows, then hosts that keep a program
    // record of their own are told, and read that parameter.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
    programNotifier.notifyProgramChanged (getCurrentProgram());
}

void SylvaretProcessor::applyFactoryProgram (int index)
{
    index = clampProgramIndex (index);
    const auto& program = getFactoryPresets()[(size_t)index];

    // Every program starts from the defaults, so what it leaves unmentioned is never a leftover
    // of the previous sound. The oversampling choice is a setting of the session, not of a sound.
    for (auto* p : getParameters())
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (param->paramID != "quality")
                param->setValueNotifyingHost (param->getDefaultValue());

    // Through the step operations, so that undoing the load brings the patterns back too.
    for (int b = 0; b < numBands; ++b)
        clearSteps (b);

    for (const auto& [pairId, value] : program.values)
    {
        const juce::String id (pairId.c_str());

        if (id.contains ("step"))
        {
            int band = 0, step = 0;
            parseStepId (id, band, step);

            if (juce::isPositiveAndBelow (band, numBands) && juce::isPositiveAndBelow (step, numSteps))
                setStep (band, step, value);

            continue;
        }

        if (auto* param = parameters.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    // Many programs give EQ bands harmonics the way the earlier band layout did; they load as
    // Saturation bands exactly as an old state would.
    migrateLegacyState();
    loadStepsFromState();

    {
        const juce::ScopedLock lock (stateLock);
        currentProgram = index;
    }

    stateProperties.remove (userPresetNameProperty);
    stateProperties.set (presetProperty, index);
}
