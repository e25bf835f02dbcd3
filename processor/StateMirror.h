#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <mutex>

// The state tree's own properties (patterns, program, names, reference, editor settings) as any
// thread may read and write them. The live tree belongs to the message thread: its timers, the
// editor and the undo history touch it there without a lock. A host that loads a state or a
// program from a thread of its own must neither wait for the message thread (it may be inside a
// call into that very host) nor touch the live tree, so it writes here and the message thread
// brings the live tree up to date afterwards. Writes made on the message thread go to the live
// tree at once and come back here through its listener, so this copy is always the newest word.
class StateMirror final : private juce::ValueTree::Listener,
                          private juce::AsyncUpdater
{
public:
    // The tree is the parameter tree's state, which keeps its listeners across replaceState.
    explicit StateMirror (juce::ValueTree& liveTree);
    ~StateMirror() override;

    juce::var get (const juce::Identifier& id) const;
    bool has (const juce::Identifier& id) const;
    juce::NamedValueSet getAll() const;

    void set (const juce::Identifier& id, const juce::var& value);
    void remove (const juce::Identifier& id);
    void replaceAll (const juce::NamedValueSet& properties);

    // Called on the message thread after the live tree took up writes made elsewhere.
    std::function<void()> onLiveTreeUpdated;

    // A tree's own properties, without its children's.
    static juce::NamedValueSet propertiesOf (const juce::ValueTree& tree);

    // Brings the live tree up to date now; message thread only.
    void updateLiveTree();

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;
    void handleAsyncUpdate() override;

    static bool onMessageThread();

    juce::ValueTree& live;
    mutable std::mutex lock;
    juce::NamedValueSet properties;
    bool updatingLiveTree = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateMirror)
};
