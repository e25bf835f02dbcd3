#include "processor/MessageThreadLock.h"

MessageThreadLock::MessageThreadLock()
{
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager())
    {
        serialised = true;
        return;
    }

    // JUCE's own MessageManagerLock retries forever when the message loop refuses its request,
    // spinning at full load; one attempt that the thread's stop request can abort is enough.
    auto* thread = juce::Thread::getCurrentThread();

    if (thread != nullptr)
        thread->addListener (this);

    if (thread == nullptr || !thread->threadShouldExit())
        held = lock.tryEnter();

    if (thread != nullptr)
        thread->removeListener (this);

    serialised = held;
}

MessageThreadLock::~MessageThreadLock()
{
    if (held)
        lock.exit();
}

void MessageThreadLock::exitSignalSent()
{
    lock.abort();
}
