#pragma once

#include "processor/SylvaretProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <vector>

// What the fuzz targets share: a private HOME (the targets write preset, settings and capture
// files), JUCE's message manager, and one prepared processor that every input is loaded into,
// as a host would load one project after another into a running instance.
namespace fuzzing
{
inline void setUp()
{
    static const bool ready = []
    {
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("sylvaret-fuzz-home-" + juce::String (getpid()), "", false);
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

        // Lives as long as the process: libFuzzer never returns from its loop.
        new juce::ScopedJuceInitialiser_GUI();
        return true;
    }();

    juce::ignoreUnused (ready);
}

inline SylvaretProcessor& processor()
{
    static auto* const p = []
    {
        setUp();
        auto* created = new SylvaretProcessor();
        created->prepareToPlay (48000.0, 64);
        return created;
    }();

    return *p;
}

// A finding: libFuzzer reports the input that led here.
[[noreturn]] inline void fail (const char* what)
{
    fprintf (stderr, "sylvaret fuzz finding: %s\n", what);
    abort();
}

// Every parameter's normalised value and every band's own pattern.
inline std::vector<float> loadedValues (SylvaretProcessor& p)
{
    std::vector<float> values;

    for (auto* param : p.getParameters())
        values.push_back (param->getValue());

    for (int b = 0; b < numBands; ++b)
    {
        // A band's row is its pattern only while the band owns one.
        const auto own = p.ownPattern[b].load();
        values.push_back (own ? 1.0f : 0.0f);

        for (int k = 0; k < numSteps; ++k)
            values.push_back (own ? p.bandSteps[b][k].load() : 0.0f);
    }

    return values;
}

// The next block after a load must be finite, whatever was loaded.
inline void requireFiniteBlock (SylvaretProcessor& p)
{
    static juce::AudioBuffer<float> buffer (2, 64);
    static juce::MidiBuffer midi;
    static double phase = 0.0;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto s = (float)(0.25 * std::sin (phase));
        phase += 0.0575;
        buffer.setSample (0, i, s);
        buffer.setSample (1, i, -s);
    }

    p.processBlock (buffer, midi);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (buffer.getSample (ch, i)))
                fail ("a block after the load is not finite");
}

inline void writeFile (const juce::File& file, const uint8_t* data, size_t size)
{
    file.getParentDirectory().createDirectory();

    if (!file.replaceWithData (data, size))
        fail ("could not write the input file");
}
} // namespace fuzzing
