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
#include <chrono>
#include <mutex>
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

                              {
                                  // JUCE's VST3 client deletes the plug-in holding the message
                                  // thread's lock, as this host does.
                                  const juce::MessageManagerLock messageThread;
                                  processor.reset();
                              }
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

// A real DAW's message thread is its GUI thread, which may itself be inside a call into the
// host (a restart after a latency change) waiting for a lock that the host's audio thread holds
// while it prepares the plug-in. Here the message thread waits for exactly that lock: every host
// call must still return, with the answers a host reads back at once already true.
TEST (HostThreads, HostCallsNeverWaitForTheMessageThread)
{
    juce::MemoryBlock deHarsh;
    {
        SylvaretProcessor source;
        source.setCurrentProgram (2);
        source.getStateInformation (deHarsh);
    }

    SylvaretProcessor p;
    p.prepareToPlay (44100.0, 512);
    pumpMessages (20);

    std::mutex hostProcessLock;
    std::atomic<bool> hostHoldsLock{false};
    std::atomic<bool> finished{false};
    int programAfterLoad = -1, programAfterChange = -1;
    int latencyAfterPrepare = -1, latencyAfterChange = -1;
    float savedResoOn = -1.0f;

    std::thread host ([&]
                      {
                          const std::lock_guard<std::mutex> processLock (hostProcessLock);
                          hostHoldsLock = true;

                          p.setStateInformation (deHarsh.getData(), (int)deHarsh.getSize());
                          programAfterLoad = p.getCurrentProgram();

                          p.prepareToPlay (48000.0, 64);
                          latencyAfterPrepare = p.getLatencySamples();

                          p.setCurrentProgram (6);
                          programAfterChange = p.getCurrentProgram();
                          latencyAfterChange = p.getLatencySamples();

                          p.setCurrentProgram (2);
                          juce::MemoryBlock saved;
                          p.getStateInformation (saved);
                          SylvaretProcessor reader;
                          reader.setStateInformation (saved.getData(), (int)saved.getSize());
                          savedResoOn = reader.getParameterValue ("resoOn");

                          finished = true; });

    while (!hostHoldsLock.load())
        std::this_thread::yield();

    // The message thread now blocks on the host's lock, as a GUI thread inside a restart does.
    auto waited = std::chrono::milliseconds (0);
    while (!hostProcessLock.try_lock())
    {
        if (waited > std::chrono::seconds (20))
            break;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        waited += std::chrono::milliseconds (5);
    }

    const auto hostReturned = finished.load();

    if (!hostReturned)
    {
        // Let a host that waits for this thread finish, so that the test reports instead of hangs.
        while (!finished.load())
            pumpMessages (10);
    }
    else
    {
        hostProcessLock.unlock();
    }

    host.join();
    pumpMessages (50);

    ASSERT_TRUE (hostReturned) << "a host call waited for the message thread";
    EXPECT_EQ (programAfterLoad, 2);
    EXPECT_EQ (latencyAfterPrepare, 2048);
    EXPECT_EQ (programAfterChange, 6);
    EXPECT_EQ (latencyAfterChange, 0); // "Kick Punch" runs no suppressor
    EXPECT_EQ (savedResoOn, 1.0f);
    EXPECT_EQ (p.getCurrentProgram(), 2);
    EXPECT_EQ (p.getLatencySamples(), 2048);
}

namespace
{
// What a VST3 wrapper hears from the plug-in: every parameter announcement, with the moment it
// came, so a test can see whether anything reached the host after the host's own last call.
struct AnnouncementRecorder final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++count; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::atomic<int> count{0};
};
} // namespace

// A DAW reopening a session selects the saved program, sets its controls, then restores the
// chunk, all from a thread of its own. Whatever the program load still had to do afterwards must
// neither bring its values back nor announce anything to the host: the host's last word holds.
TEST (HostThreads, TheHostsLastWordWinsOverAProgramLoad)
{
    juce::MemoryBlock edited;
    {
        SylvaretProcessor source;
        source.setCurrentProgram (6);
        source.parameters.getParameter ("b0freq")->setValueNotifyingHost (0.3f);
        source.parameters.getParameter ("b0gain")->setValueNotifyingHost (0.8f);
        source.parameters.getParameter ("out")->setValueNotifyingHost (0.2f);
        source.getStateInformation (edited);
    }

    SylvaretProcessor reference;
    reference.setStateInformation (edited.getData(), (int)edited.getSize());

    SylvaretProcessor p;
    AnnouncementRecorder recorder;
    p.addListener (&recorder);
    int announcedAfterLoad = 0;

    std::thread host ([&]
                      {
                          p.setCurrentProgram (6);

                          for (const auto* id : {"b0freq", "b0gain", "out"})
                              p.parameters.getParameter (id)->setValueNotifyingHost (reference.parameters.getParameter (id)->getValue());

                          p.setStateInformation (edited.getData(), (int)edited.getSize());
                          announcedAfterLoad = recorder.count.load(); });

    host.join();
    pumpMessages (300);

    EXPECT_EQ (recorder.count.load(), announcedAfterLoad) << "the plug-in announced values after the host's state load";
    EXPECT_EQ (p.getCurrentProgram(), 6);

    for (auto* param : p.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (p.getParameterValue (ranged->paramID), reference.getParameterValue (ranged->paramID)) << ranged->paramID;
    }

    // The live tree took the state up, so a save on the message thread gives the same state.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    SylvaretProcessor reread;
    reread.setStateInformation (saved.getData(), (int)saved.getSize());
    EXPECT_EQ (reread.getParameterValue ("b0freq"), reference.getParameterValue ("b0freq"));
    EXPECT_EQ (p.parameters.state["preset"].toString(), "6");
    p.removeListener (&recorder);
}
