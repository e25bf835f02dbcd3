#include "processor/StateMirror.h"

StateMirror::StateMirror (juce::ValueTree& liveTree)
    : live (liveTree)
{
    properties = propertiesOf (live);
    live.addListener (this);
}

StateMirror::~StateMirror()
{
    cancelPendingUpdate();
    live.removeListener (this);
}

juce::NamedValueSet StateMirror::propertiesOf (const juce::ValueTree& tree)
{
    juce::NamedValueSet result;

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        result.set (name, tree[name]);
    }

    return result;
}

bool StateMirror::onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

juce::var StateMirror::get (const juce::Identifier& id) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return properties[id];
}

bool StateMirror::has (const juce::Identifier& id) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return properties.contains (id);
}

juce::NamedValueSet StateMirror::getAll() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return properties;
}

void StateMirror::set (const juce::Identifier& id, const juce::var& value)
{
    if (onMessageThread())
    {
        live.setProperty (id, value, nullptr);
        return;
    }

    {
        const std::lock_guard<std::mutex> guard (lock);
        properties.set (id, value);
    }

    triggerAsyncUpdate();
}

void StateMirror::remove (const juce::Identifier& id)
{
    if (onMessageThread())
    {
        live.removeProperty (id, nullptr);
        return;
    }

    {
        const std::lock_guard<std::mutex> guard (lock);
        properties.remove (id);
    }

    triggerAsyncUpdate();
}

void StateMirror::replaceAll (const juce::NamedValueSet& newProperties)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        properties = newProperties;
    }

    if (onMessageThread())
        updateLiveTree();
    else
        triggerAsyncUpdate();
}

void StateMirror::updateLiveTree()
{
    cancelPendingUpdate();

    // Written without the lock held. The listener must not take these writes back: a host may
    // have written something newer since this copy was taken.
    const auto wanted = getAll();
    const juce::ScopedValueSetter<bool> applying (updatingLiveTree, true);

    for (int i = live.getNumProperties(); --i >= 0;)
        if (const auto name = live.getPropertyName (i); !wanted.contains (name))
            live.removeProperty (name, nullptr);

    for (const auto& property : wanted)
        live.setProperty (property.name, property.value, nullptr);

    if (onLiveTreeUpdated != nullptr)
        onLiveTreeUpdated();
}

void StateMirror::handleAsyncUpdate()
{
    updateLiveTree();
}

void StateMirror::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree != live || updatingLiveTree)
        return;

    const std::lock_guard<std::mutex> guard (lock);

    if (tree.hasProperty (id))
        properties.set (id, tree[id]);
    else
        properties.remove (id);
}

void StateMirror::valueTreeRedirected (juce::ValueTree& tree)
{
    if (tree != live)
        return;

    const std::lock_guard<std::mutex> guard (lock);
    properties = propertiesOf (tree);
}
