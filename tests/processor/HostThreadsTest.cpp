// Hosts that call the plug-in from threads of their own. On Linux JUCE's VST3 client runs the
// plug-in's timers and async updates on a message thread of its own while no editor is open, so
// a program change, a state save or load, a prepare or a latency query from the host's thread
// meets the parameter tree's flush, the quality and latency update and the editor's frames.
// Here the test's main thread plays that message thread and a second thread plays the host,
// which finally deletes the plug-in while the message loop still runs.

#include "editor/SylvaretEditor.h"
#include "processor/ParameterIds.h"
#include "processor/SylvaretProcessor.h"
#include "tests/helpers/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace testing_helpers;

namespace
{
// What the host thread found wrong; read by the test once the thread has ended.
struct HostFindings
{
    int staleLatencies = 0;
    int wrongPrograms = 0;
    int emptyStates = 0;
};

// One host session: program changes, saves and loads, prepares at alternating rates and
// latency queries, each followed by the checks a host could make on what it gets back.
void hostCalls (SylvaretProcessor& p, const std::vector<juce::MemoryBlock>& states, int calls, int seed, HostFindings& findings)
{
    juce::Random random (seed);

    const auto checkLatency = [&]
    {
        if (p.getLatencySamples() != p.latencyForCurrentSettings())
            ++findings.staleLatencies;
    };

    for (int i = 0; i < calls; ++i)
    {
        const auto program = random.nextInt (p.getNumPrograms());

        switch (i % 4)
        {
            case 0:
                p.setCurrentProgram (program);
                if (p.getCurrentProgram() != program)
                    ++findings.wrongPrograms;
                checkLatency();
                break;

            case 1:
            {
                juce::MemoryBlock saved;
                p.getStateInformation (saved);
                if (saved.isEmpty())
                    ++findings.emptyStates;
                p.setStateInformation (saved.getData(), (int)saved.getSize());
                break;
            }

            case 2:
            {
                const auto& state = states[(size_t)program];
                p.setStateInformation (state.getData(), (int)state.getSize());
                if (p.getCurrentProgram() != program)
                    ++findings.wrongPrograms;
                checkLatency();
                break;
            }

            default:
                p.prepareToPlay (i % 8 == 3 ? 44100.0 : 48000.0, 256 + 256 * (i % 3));
                checkLatency();
                break;
        }
    }
}

// The saved state of every factory program, as a host would have stored it.
std::vector<juce::MemoryBlock> programStates()
{
    std::vector<juce::MemoryBlock> states;
    SylvaretProcessor source;

    for (int program = 0; program < source.getNumPrograms(); ++program)
    {
        source.setCurrentProgram (program);
        states.emplace_back();
        source.getStateInformation (states.back());
    }

    pumpMessages (10);
    return states;
}

// The message thread's own work while the host calls: the loop's timers and async updates,
// and, while the editor is open, its frames, a repaint and the user's edits.
void runMessageThreadUntil (const std::atomic<bool>& done, SylvaretEditor* editor, SylvaretProcessor* p, juce::Random& random)
{
    while (!done.load())
    {
        pumpMessages (2);

        if (editor != nullptr)
        {
            editor->mainView.tick (1.0 / 60.0);

            if (random.nextInt (8) == 0)
                editor->createComponentSnapshot (editor->getLocalBounds(), true, 0.25f);

            auto* gain = p->parameters.getParameter (bandParameterId (random.nextInt (numBands), "gain"));
            gain->beginChangeGesture();
            gain->setValueNotifyingHost (random.nextFloat());
            gain->endChangeGesture();
        }
    }
}
} // namespace

// A host thread works through its calls first with the editor closed, then with it open; the
// editor closes and the host deletes the plug-in from its own thread. Every round is a new
// instance, so the deletion meets the loop in a different phase each time.
TEST (HostThreads, HostThreadCallsMeetTheMessageThreadsTimersAndTheDeletion)
{
    const auto states = programStates();
    ASSERT_EQ ((int)states.size(), 96);

    constexpr int rounds = 6;
    constexpr int callsPerPhase = 16;
    juce::Random random (11);

    for (int round = 0; round < rounds; ++round)
    {
        auto processor = std::make_unique<SylvaretProcessor>();
        auto* p = processor.get();
        p->prepareToPlay (48000.0, 512);

        HostFindings findings;
        std::atomic<int> phase{0};
        std::atomic<bool> phaseDone{false};
        std::atomic<bool> deleted{false};

        std::thread host ([&]
                          {
                              hostCalls (*p, states, callsPerPhase, 100 + round, findings);
                              phaseDone = true;

                              while (phase.load() != 1)
                                  std::this_thread::yield();

                              hostCalls (*p, states, callsPerPhase, 200 + round, findings);
                              phaseDone = true;

                              while (phase.load() != 2)
                                  std::this_thread::yield();

                              processor.reset();
                              deleted = true; });

        runMessageThreadUntil (phaseDone, nullptr, p, random);

        auto editor = std::unique_ptr<SylvaretEditor> (dynamic_cast<SylvaretEditor*> (p->createEditor()));
        ASSERT_NE (editor, nullptr);
        phaseDone = false;
        phase = 1;
        runMessageThreadUntil (phaseDone, editor.get(), p, random);

        p->editorBeingDeleted (editor.get());
        editor.reset();
        phase = 2;
        runMessageThreadUntil (deleted, nullptr, nullptr, random);
        host.join();

        // Whatever the deletion left queued must find nothing to call.
        pumpMessages (20);

        EXPECT_EQ (findings.staleLatencies, 0) << "round " << round;
        EXPECT_EQ (findings.wrongPrograms, 0) << "round " << round;
        EXPECT_EQ (findings.emptyStates, 0) << "round " << round;
    }
}

// A host thread that is being stopped while it waits for the message thread stops waiting: its
// state load and program change reach the plug-in later, in order, through the message thread,
// and its save is answered with the last state saved, never with a tree read unguarded.
TEST (HostThreads, AHostThreadAskedToStopHandsItsCallsToTheMessageThread)
{
    juce::MemoryBlock programFive;
    {
        SylvaretProcessor source;
        source.setCurrentProgram (5);
        source.getStateInformation (programFive);
    }

    SylvaretProcessor p;
    p.setCurrentProgram (7);
    juce::MemoryBlock lastSaved;
    p.getStateInformation (lastSaved);

    struct StoppingHost final : juce::Thread
    {
        StoppingHost (SylvaretProcessor& processor, const juce::MemoryBlock& state)
            : juce::Thread ("stopping host")
            , p (processor)
            , toLoad (state)
        {
        }

        void run() override
        {
            p.setStateInformation (toLoad.getData(), (int)toLoad.getSize());
            p.setCurrentProgram (9);
            p.getStateInformation (answer);
        }

        SylvaretProcessor& p;
        const juce::MemoryBlock& toLoad;
        juce::MemoryBlock answer;
    };

    // The message thread (this one) is busy and takes no message until the host gave up.
    StoppingHost host (p, programFive);
    host.startThread();
    juce::Thread::sleep (100);
    host.signalThreadShouldExit();
    ASSERT_TRUE (host.waitForThreadToExit (5000));

    EXPECT_EQ (host.answer, lastSaved);
    EXPECT_EQ (p.getCurrentProgram(), 7);

    pumpMessages (50);
    EXPECT_EQ (p.getCurrentProgram(), 9);
}
