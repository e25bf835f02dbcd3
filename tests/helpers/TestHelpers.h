#pragma once

#include "processor/SylvaretProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace testing_helpers
{
inline void setParameter (SylvaretProcessor& p, const juce::String& id, float plainValue)
{
    auto* param = p.parameters.getParameter (id);
    jassert (param != nullptr);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

// An edit as the user makes it in the editor, the only kind the undo history keeps: a
// transaction of its own and the value written inside a change gesture, then copied into the
// history (the parameter tree takes values up from a timer).
inline void editAsUser (SylvaretProcessor& p, const juce::String& id, float plainValue)
{
    p.undoManager.beginNewTransaction();
    auto* param = p.parameters.getParameter (id);
    jassert (param != nullptr);
    param->beginChangeGesture();
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    param->endChangeGesture();
    p.parameters.copyState();
}

inline void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude, int startSample = 0)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (float)std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (startSample + i) / sampleRate));
}

// Hands a reference over as a finished file analysis does and publishes it as the editor's
// frame tick would.
inline void publishReference (SylvaretProcessor& p, const std::array<float, numReferencePoints>& values, const juce::String& name)
{
    {
        const juce::ScopedLock lock (p.referenceLock);
        p.pendingReference = values;
        p.pendingName = name;
    }

    p.pendingReady = true;
    p.updateReferenceAndCapture();
}

// What the processor tells its host besides parameter values, as JUCE's plug-in client hears it.
struct HostNotices final : juce::AudioProcessorListener
{
    explicit HostNotices (juce::AudioProcessor& p)
        : processor (p)
    {
        processor.addListener (this);
    }

    ~HostNotices() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
    {
        if (details.programChanged)
        {
            ++programChanges;
            programWhenTold = p->getCurrentProgram();
        }

        if (details.nonParameterStateChanged)
            ++stateChanges;
    }

    juce::AudioProcessor& processor;
    int programChanges = 0;
    int programWhenTold = -1;
    int stateChanges = 0;
};

// Lets JUCE's timers and async updates run, as the message thread would between blocks.
inline void pumpMessages (int milliseconds = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace testing_helpers
