#pragma once

#include "processor/SylvaretProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace editor_testing
{
// A left-button mouse event on a component, as JUCE would deliver it: position and the point
// where the button went down, in the component's own coordinates.
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::Point<float> downPosition, bool dragged, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now,
                             clicks, dragged);
}

// One press, moves through the given points and a release, each delivered to the component.
inline void dragThrough (juce::Component& component, const std::vector<juce::Point<float>>& points)
{
    const auto down = points.front();
    component.mouseDown (mouseEvent (component, down, down, false));

    for (size_t i = 1; i < points.size(); ++i)
        component.mouseDrag (mouseEvent (component, points[i], down, true));

    component.mouseUp (mouseEvent (component, points.back(), down, points.size() > 1));
}

// Counts the host-facing gestures and value changes of one parameter.
struct GestureRecorder final : public juce::AudioProcessorParameter::Listener
{
    explicit GestureRecorder (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }

    ~GestureRecorder() override
    {
        parameter.removeListener (this);
    }

    void parameterValueChanged (int, float) override
    {
        ++changes;

        if (depth == 0)
            ++changesOutsideGesture;
    }

    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
        {
            ++begins;
            ++depth;
        }
        else
        {
            ++ends;
            --depth;
        }
    }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, depth = 0, changes = 0, changesOutsideGesture = 0;
};

// The parameter tree copies values into its state (and so into the undo history) on a timer.
inline void flushToUndoHistory (SylvaretProcessor& processor)
{
    juce::ignoreUnused (processor.parameters.copyState());
}
} // namespace editor_testing
