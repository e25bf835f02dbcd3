#include "bench/BenchHelpers.h"
#include "processor/HostState.h"
#include "processor/SylvaretProcessor.h"
#include "tests/helpers/NestedStates.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

// Loading a host state: a plain saved one; one that repeats a parameter entry 60,000 times
// (about 6 MB), as a damaged or hostile project may; and one of about 10 MB that nests 30
// copies of a session through slot B, each copy's slot B holding the whole previous copy.
// The second must stay linear and the third must not cost more than its own level: load, and
// load, save and load again.

namespace
{
// A private HOME (the processor reads the settings file) and JUCE's message manager, once.
void setUpOnce()
{
    static const bool ready = []
    {
        usePrivateHome();
        new juce::ScopedJuceInitialiser_GUI();
        return true;
    }();

    juce::ignoreUnused (ready);
}

juce::MemoryBlock blobOf (const std::string& text)
{
    juce::MemoryBlock result;
    juce::MemoryOutputStream out (result, false);
    out.writeInt (0x21324356);
    out.writeInt ((int)text.size() + 1);
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return result;
}

std::string duplicatedEntries (const std::string& text)
{
    std::string entries;

    for (int i = 0; i < 60000; ++i)
        entries += "<PARAM id=\"b7gain\" value=\"4.50000000000000000000000000000000000000000000000000000000000000000\"/>";

    const auto at = text.find ("<PARAM");
    return text.substr (0, at) + entries + text.substr (at);
}

// Every value written with a long tail of zeros, so that the 30 nested copies come to about
// 10 MB. Slot B of each copy carries, inside it, the A/B child of the copy before.
std::string nestedCopies (const std::string& saved)
{
    auto text = saved.substr (saved.find ("<SYLVARET"));
    const std::string zeros (175, '0');

    for (auto at = text.find ("value=\""); at != std::string::npos; at = text.find ("value=\"", at + 1))
    {
        const auto end = text.find ('"', at + 7);
        const auto number = text.substr (at + 7, end - at - 7);
        text.insert (end, number.find ('.') == std::string::npos ? "." + zeros : zeros);
    }

    return nestThroughSlotB (text, 30);
}

juce::MemoryBlock savedState (int kind)
{
    SylvaretProcessor source;
    source.copyToOtherSlot();
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    if (kind == 0)
        return blob;

    const std::string text (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);
    return blobOf (kind == 1 ? duplicatedEntries (text) : nestedCopies (text));
}

void BM_LoadState (benchmark::State& state)
{
    setUpOnce();
    const auto blob = savedState ((int)state.range (0));
    SylvaretProcessor p;

    // A refused state would measure nothing but the refusal.
    if (parseStateBlob (blob.getData(), (int)blob.getSize()) == nullptr)
        state.SkipWithError ("the state is refused");

    for (auto _ : state)
        p.setStateInformation (blob.getData(), (int)blob.getSize());

    state.SetBytesProcessed (state.iterations() * (int64_t)blob.getSize());
    state.counters["stateBytes"] = (double)blob.getSize();
}

void BM_LoadSaveLoadState (benchmark::State& state)
{
    setUpOnce();
    const auto blob = savedState ((int)state.range (0));
    SylvaretProcessor p;

    for (auto _ : state)
    {
        p.setStateInformation (blob.getData(), (int)blob.getSize());
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        p.setStateInformation (saved.getData(), (int)saved.getSize());
    }
}
} // namespace

// 0: a plain saved state; 1: the same with 60,000 duplicated entries; 2: 30 copies nested
// through slot B.
BENCHMARK (BM_LoadState)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LoadSaveLoadState)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
