#pragma once

#include "presets/FactoryPresets.h"
#include "processor/SylvaretProcessor.h"
#include "tests/engine/EngineTestRig.h"

#include <algorithm>
#include <memory>

// The index of the factory program of that name, or -1.
inline int factoryProgramIndex (const juce::String& name)
{
    const auto& table = getFactoryPresets();

    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name)
            return (int)i;

    return -1;
}

// Plays a signal through a fresh processor holding a factory program, as a host does: host
// blocks of blockSize (the last may be shorter) under a transport playing at 120 bpm. The
// signal is replaced by the output.
inline void renderFactoryProgram (engine_rig::Stereo& signal, int program, double fs, int blockSize)
{
    auto processor = std::make_unique<SylvaretProcessor>();
    engine_rig::PlayingTransport transport (fs);
    processor->setPlayHead (&transport);
    processor->setRateAndBufferSizeDetails (fs, blockSize);
    processor->prepareToPlay (fs, blockSize);
    processor->loadFactoryPreset (program);
    juce::MidiBuffer midi;

    for (int start = 0; start < signal.size(); start += blockSize)
    {
        const auto length = std::min (blockSize, signal.size() - start);
        float* channels[2]{signal.left.data() + start, signal.right.data() + start};
        juce::AudioBuffer<float> block (channels, 2, length);
        transport.samplePosition = start;
        processor->processBlock (block, midi);
    }

    processor->setPlayHead (nullptr);
}
