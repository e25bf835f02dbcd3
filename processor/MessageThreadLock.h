#pragma once

#include <juce_events/juce_events.h>

// Runs a host's call alone with the plug-in's message thread: JUCE's VST3 client on Linux keeps
// a message thread of its own (timers, async updates, the parameter tree's flush) that a host's
// thread would otherwise meet. On the message thread, or where none exists, nothing is taken.
// Otherwise the message thread is held between two of its callbacks for the lock's lifetime.
//
// A juce::Thread that is asked to stop while it waits gives up instead of waiting on, and so
// does a caller whose message loop no longer takes messages: the caller then falls back to
// work that needs no lock. Never take it on the audio thread, nor while holding a lock that
// the message thread may wait for.
class MessageThreadLock final : private juce::Thread::Listener
{
public:
    MessageThreadLock();
    ~MessageThreadLock() override;

    // The caller runs alone with the message thread's work.
    bool isSerialised() const noexcept { return serialised; }

private:
    void exitSignalSent() override;

    juce::MessageManager::Lock lock;
    bool held = false;
    bool serialised = false;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadLock)
};
