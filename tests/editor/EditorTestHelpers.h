/*
 * Shared helpers for the editor tests: they put a processor into a known state, feed analyser
 * rings with test signals and write pictures of components to disk. Parameter changes go through
 * setPlain, which takes values in the parameter's own units. PreparedProcessor has to be declared
 * before any editor built on it, so that it is destroyed after that editor.
 */
#pragma once

#include "editor/SylvaretEditor.h"
#include "processor/ParameterIds.h"
#include "processor/SylvaretProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace editor_testing
{
// The id must name an existing parameter. The host-facing setter takes 0 to 1, so the plain value
// is converted through the parameter's own range first.
inline void setPlain (SylvaretProcessor& p, const juce::String& id, float plainValue)
{
    auto* param = p.parameters.getParameter (id);
    jassert (param != nullptr);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

// Tests fill this by position, so the order of the fields matters: {0, 0, 1000, 6, 1, 1} sets freq
// to 1000 and gain to 6.
struct BandSetup
{
    int kind = 0;
    int type = 0;
    float freq = 1000.0f;
    float gain = 0.0f;
    float q = 1.0f;
    int slope = 1;
};

inline void setBand (SylvaretProcessor& p, int band, const BandSetup& b)
{
    setPlain (p, bandParameterId (band, "kind"), (float)b.kind);
    setPlain (p, bandParameterId (band, "type"), (float)b.type);
    setPlain (p, bandParameterId (band, "freq"), b.freq);
    setPlain (p, bandParameterId (band, "gain"), b.gain);
    setPlain (p, bandParameterId (band, "q"), b.q);
    setPlain (p, bandParameterId (band, "slope"), (float)b.slope);
    // The band is switched on last, once its other values are in place.
    setPlain (p, bandParameterId (band, "on"), 1.0f);
}

// The phase starts at zero on each call, so two pushes join smoothly only if the first holds whole
// periods.
inline void pushSine (AnalyserFifo& ring, double hz, double sampleRate, float amplitude, int numSamples)
{
    std::vector<float> samples ((size_t)numSamples);

    for (int i = 0; i < numSamples; ++i)
        samples[(size_t)i] = amplitude * (float)std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate);

    ring.push (samples.data(), numSamples);
}

inline void pushNoise (AnalyserFifo& ring, float amplitude, int numSamples, int seed)
{
    // A fixed seed gives the same noise on every run. The samples lie between -amplitude and
    // amplitude.
    juce::Random random (seed);
    std::vector<float> samples ((size_t)numSamples);

    for (auto& s : samples)
        s = amplitude * (2.0f * random.nextFloat() - 1.0f);

    ring.push (samples.data(), numSamples);
}

// Pictures go to a scratch folder (never the repository) so anyone can look at them.
inline juce::File snapshotFolder()
{
    if (const auto* dir = std::getenv ("SYLVARET_SNAPSHOT_DIR"))
        return juce::File (dir);

    return juce::File ("/tmp/sylvaret-snapshots");
}

inline juce::File writeImage (const juce::Image& image, const juce::String& name)
{
    const auto folder = snapshotFolder();
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // juce::FileOutputStream appends to a file that exists, so an older picture has to go first.
    file.deleteFile();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

inline juce::File writeSnapshot (juce::Component& component, const juce::String& name)
{
    return writeImage (component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f), name);
}

// A processor that has been prepared, as a host would before showing the editor.
struct PreparedProcessor
{
    PreparedProcessor()
    {
        processor.prepareToPlay (48000.0, 512);
    }

    ~PreparedProcessor()
    {
        processor.releaseResources();
    }

    SylvaretProcessor processor;
};
} // namespace editor_testing
