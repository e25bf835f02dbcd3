#include "processor/StateMirror.h"
#include "tests/helpers/TestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

using namespace testing_helpers;

namespace
{
// Counts the live tree's property changes and remembers the thread of each.
struct ChangeWatcher final : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
    {
        ++changes;
        offMessageThread |= !juce::MessageManager::existsAndIsCurrentThread();
    }

    int changes = 0;
    bool offMessageThread = false;
};

void onOtherThread (std::function<void()> work)
{
    std::thread other (std::move (work));
    other.join();
}
} // namespace

// A write from a host's thread is read back at once from any thread, yet the live tree, which
// only the message thread may touch, takes it up later there.
TEST (StateMirror, WritesOffTheMessageThreadReachTheLiveTreeOnlyOnTheMessageThread)
{
    juce::ValueTree live ("SYLVARET");
    live.setProperty ("steps3", "old", nullptr);
    live.setProperty ("uiTab", 2, nullptr);

    StateMirror mirror (live);
    ChangeWatcher watcher;
    live.addListener (&watcher);

    onOtherThread ([&]
                   {
                       mirror.set ("preset", 7);
                       mirror.remove ("steps3");
                       EXPECT_EQ ((int)mirror.get ("preset"), 7);
                       EXPECT_FALSE (mirror.has ("steps3")); });

    EXPECT_FALSE (live.hasProperty ("preset"));
    EXPECT_EQ (live["steps3"].toString(), "old");
    EXPECT_EQ (watcher.changes, 0);

    pumpMessages (20);

    EXPECT_EQ ((int)live["preset"], 7);
    EXPECT_FALSE (live.hasProperty ("steps3"));
    EXPECT_EQ ((int)live["uiTab"], 2);
    EXPECT_EQ (watcher.changes, 2);
    EXPECT_FALSE (watcher.offMessageThread);
    live.removeListener (&watcher);
}

// What the message thread writes into the live tree, by whatever code, is what every thread
// reads next, and a replaced tree brings its own properties.
TEST (StateMirror, FollowsTheLiveTreeAtOnce)
{
    juce::ValueTree live ("SYLVARET");
    StateMirror mirror (live);

    live.setProperty ("anaRange", 3, nullptr);
    EXPECT_EQ ((int)mirror.get ("anaRange"), 3);

    juce::ValueTree other ("SYLVARET");
    other.setProperty ("userPresetName", "Mine", nullptr);
    live = other;

    EXPECT_FALSE (mirror.has ("anaRange"));
    EXPECT_EQ (mirror.get ("userPresetName").toString(), "Mine");

    // Children's properties are the parameters', not the state's own.
    juce::ValueTree param ("PARAM");
    live.appendChild (param, nullptr);
    param.setProperty ("value", 1.0, nullptr);
    EXPECT_FALSE (mirror.has ("value"));
}

// A whole set of properties replaced from a host's thread wins over what the live tree held,
// but an edit made on the message thread after it stays.
TEST (StateMirror, ALaterEditOnTheMessageThreadSurvivesAPendingReplacement)
{
    juce::ValueTree live ("SYLVARET");
    live.setProperty ("uiTab", 1, nullptr);
    live.setProperty ("steps0", "a", nullptr);

    StateMirror mirror (live);
    auto updates = 0;
    mirror.onLiveTreeUpdated = [&updates]
    { ++updates; };

    juce::NamedValueSet loaded;
    loaded.set ("preset", 4);
    loaded.set ("uiTab", 5);
    onOtherThread ([&]
                   { mirror.replaceAll (loaded); });

    live.setProperty ("uiTab", 6, nullptr);
    pumpMessages (20);

    EXPECT_EQ ((int)live["preset"], 4);
    EXPECT_EQ ((int)live["uiTab"], 6);
    EXPECT_FALSE (live.hasProperty ("steps0"));
    EXPECT_EQ (updates, 1);
}
