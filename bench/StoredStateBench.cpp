#include "processor/SylvaretProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

// Loading a host state: a plain saved one, and one that repeats a parameter entry 60,000 times
// (about 6 MB), as a damaged or hostile project may. The second must stay linear: load, and
// load, save and load again.

namespace
{
// A private HOME (the processor reads the settings file) and JUCE's message manager, once.
void setUpOnce()
{
    static const bool ready = []
    {
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("sylvaret-bench-home-" + juce::String (getpid()), "", false);
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        new juce::ScopedJuceInitialiser_GUI();
        return true;
    }();

    juce::ignoreUnused (ready);
}

juce::MemoryBlock savedState (bool duplicated)
{
    SylvaretProcessor source;
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    if (!duplicated)
        return blob;

    const std::string text (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);
    std::string entries;

    for (int i = 0; i < 60000; ++i)
        entries += "<PARAM id=\"b7gain\" value=\"4.50000000000000000000000000000000000000000000000000000000000000000\"/>";

    const auto at = text.find ("<PARAM");
    const auto damaged = text.substr (0, at) + entries + text.substr (at);

    juce::MemoryBlock result;
    juce::MemoryOutputStream out (result, false);
    out.writeInt (0x21324356);
    out.writeInt ((int)damaged.size() + 1);
    out.write (damaged.data(), damaged.size());
    out.writeByte (0);
    out.flush();
    return result;
}

void BM_LoadState (benchmark::State& state)
{
    setUpOnce();
    const auto blob = savedState (state.range (0) != 0);
    SylvaretProcessor p;

    for (auto _ : state)
        p.setStateInformation (blob.getData(), (int)blob.getSize());

    state.SetBytesProcessed (state.iterations() * (int64_t)blob.getSize());
    state.counters["stateBytes"] = (double)blob.getSize();
}

void BM_LoadSaveLoadState (benchmark::State& state)
{
    setUpOnce();
    const auto blob = savedState (state.range (0) != 0);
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

// 0: a plain saved state; 1: the same with 60,000 duplicated entries.
BENCHMARK (BM_LoadState)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LoadSaveLoadState)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
