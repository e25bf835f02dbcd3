#include "processor/UserEdits.h"

#include <algorithm>

UserEdits::UserEdits (juce::AudioProcessorValueTreeState& parameters)
    : tree (parameters)
{
    const auto& all = tree.processor.getParameters();
    const auto count = (size_t)all.size();

    openGestures.assign (count, 0);
    changedByUser = std::make_unique<std::atomic<bool>[]> (count);

    for (size_t i = 0; i < count; ++i)
        changedByUser[i].store (false);

    for (auto* parameter : all)
    {
        parameter->addListener (this);
        listenedTo.add (parameter);
    }

    tree.isUndoableChange = [this] (const juce::RangedAudioParameter& parameter)
    { return takeChange (parameter); };
}

UserEdits::~UserEdits()
{
    tree.isUndoableChange = nullptr;

    for (auto* parameter : listenedTo)
        parameter->removeListener (this);
}

bool UserEdits::onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

UserEdits::Edit::Edit (UserEdits& editsToMark)
    : owner (onMessageThread() ? &editsToMark : nullptr)
{
    if (owner != nullptr)
        ++owner->editDepth;
}

UserEdits::Edit::~Edit()
{
    if (owner != nullptr)
        --owner->editDepth;
}

bool UserEdits::isEditing() const
{
    return onMessageThread() && editDepth > 0;
}

bool UserEdits::takeChange (const juce::AudioProcessorParameter& parameter)
{
    const auto index = parameter.getParameterIndex();

    if (!juce::isPositiveAndBelow (index, (int)openGestures.size()))
        return false;

    // The history lives on the message thread: a value taken up elsewhere is recorded nowhere.
    return changedByUser[(size_t)index].exchange (false) && onMessageThread();
}

void UserEdits::parameterValueChanged (int parameterIndex, float)
{
    if (!juce::isPositiveAndBelow (parameterIndex, (int)openGestures.size()))
        return;

    // Only the message thread reads the gesture counts and the depth. A change of the host's
    // leaves a user's change that the tree has not yet taken up marked as the user's: hosts echo
    // the values a plug-in reports back to it, a rounding step apart, after the edit has ended,
    // and that echo must not take the user's edit out of the history.
    if (onMessageThread() && (editDepth > 0 || openGestures[(size_t)parameterIndex] > 0))
        changedByUser[(size_t)parameterIndex].store (true);
}

void UserEdits::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (!onMessageThread() || !juce::isPositiveAndBelow (parameterIndex, (int)openGestures.size()))
        return;

    auto& open = openGestures[(size_t)parameterIndex];
    open = gestureIsStarting ? open + 1 : std::max (0, open - 1);
}
