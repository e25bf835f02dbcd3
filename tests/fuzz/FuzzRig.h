#pragma once

#include "processor/HostState.h"
#include "processor/ReferenceSpectrum.h"
#include "processor/SafeXml.h"
#include "processor/StepPatterns.h"
#include "processor/SylvaretProcessor.h"
#include "tests/helpers/LoadedValues.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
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

        return true;
    }();

    // Lives as long as the process and is never destroyed: the processor, which needs it, is
    // never destroyed either.
    static const auto* const juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (ready, juce);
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

// Loading a whole state into the processor costs milliseconds (every parameter is set and
// announced), a thousand times more than reading and rebuilding the stored tree. The targets
// check the stored tree for every input and load into the processor for one input in 16, picked
// by the input's own bytes so that a finding replays.
inline bool isLoadSample (const uint8_t* data, size_t size)
{
    juce::uint32 hash = 2166136261u;

    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;

    return hash % 16 == 0;
}

// A rebuilt tree's root properties as text and its parameter values as the floats the
// parameters take (the text of a double keeps about 16 digits, not all of them).
inline std::vector<juce::String> treeValues (const juce::ValueTree& tree)
{
    std::vector<juce::String> values{tree.getType().toString()};

    for (int i = 0; i < tree.getNumProperties(); ++i)
        values.push_back (tree.getPropertyName (i).toString() + "=" + tree[tree.getPropertyName (i)].toString());

    for (const auto& child : tree)
        values.push_back (child["id"].toString() + "=" + juce::String ((double)(float)(double)child["value"], 9));

    return values;
}

// A tree as a load rebuilds it: its texts read as the loaders read them, and it saves as XML
// that reads and rebuilds to the same tree.
inline void requireStableTree (const juce::ValueTree& rebuilt, const juce::AudioProcessor& p)
{
    std::array<float, numReferencePoints> spectrum{};
    parseSpectrum (rebuilt["matchRef"].toString(), spectrum);

    for (const auto v : spectrum)
        if (!std::isfinite (v))
            fail ("a reference value is not finite");

    for (int b = 0; b < numBands; ++b)
    {
        std::array<float, numSteps> steps{};
        parseStepsText (rebuilt[stepsPropertyId (b)].toString(), steps);
    }

    auto safe = rebuilt.createCopy();
    makeXmlSafe (safe);
    const auto xml = safe.createXml();

    if (xml == nullptr)
        fail ("a rebuilt tree gives no XML");

    const auto text = xml->toString();
    const auto reread = parseStoredXml (text.toRawUTF8(), text.getNumBytesAsUTF8());

    if (reread == nullptr)
        fail ("a rebuilt tree saves unreadable XML");

    if (treeValues (normaliseStateTree (*reread, p)) != treeValues (safe))
        fail ("a rebuilt tree does not read back as itself");
}

// Written in place: JUCE's replaceWithData goes through a temporary file and a rename, which
// costs more than the load under test.
inline void writeFile (const juce::File& file, const uint8_t* data, size_t size)
{
    file.getParentDirectory().createDirectory();

    auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");

    if (out == nullptr || std::fwrite (data, 1, size, out) != size || std::fclose (out) != 0)
        fail ("could not write the input file");
}
} // namespace fuzzing
