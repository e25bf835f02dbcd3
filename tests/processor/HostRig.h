#pragma once

#include "processor/SylvaretProcessor.h"
#include "tests/helpers/AllocationCounter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace testing_helpers
{
// A play head whose facts the test sets between blocks, as a host's transport would move.
struct TestPlayHead final : juce::AudioPlayHead
{
    bool playing = false;
    double ppq = 0.0;
    double bpm = 120.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setPpqPosition (ppq);
        info.setBpm (bpm);
        return info;
    }
};

// A test signal that keeps its phase across blocks: noise, a sine or silence.
struct TestSignal
{
    enum class Kind
    {
        silence,
        noise,
        sine
    };

    Kind kind = Kind::sine;
    float amplitude = 0.25f;
    double frequency = 440.0;
    double phase = 0.0;

    void fill (float* samples, int numSamples, double sampleRate, juce::Random& random)
    {
        const auto step = juce::MathConstants<double>::twoPi * frequency / sampleRate;

        for (int i = 0; i < numSamples; ++i)
        {
            switch (kind)
            {
                case Kind::silence:
                    samples[i] = 0.0f;
                    break;

                case Kind::noise:
                    samples[i] = amplitude * (random.nextFloat() * 2.0f - 1.0f);
                    break;

                case Kind::sine:
                    samples[i] = amplitude * (float)std::sin (phase);
                    phase += step;
                    break;
            }
        }

        phase = std::fmod (phase, juce::MathConstants<double>::twoPi);
    }
};

// The main bus layout (mono or stereo) with the sidechain disabled, mono or stereo.
inline juce::AudioProcessor::BusesLayout hostLayout (int mainChannels, int sidechainChannels)
{
    const auto set = [] (int channels)
    {
        return channels == 0 ? juce::AudioChannelSet::disabled()
                             : (channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    };

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set (mainChannels));
    layout.inputBuses.add (set (sidechainChannels));
    layout.outputBuses.add (set (mainChannels));
    return layout;
}

/** Drives a SylvaretProcessor as a host does: one buffer holding the main bus and then the
    sidechain, blocks of any length up to its capacity, the play head attached, and every
    block's output checked for finite, bounded samples and for allocations on the way. */
struct HostRig
{
    std::unique_ptr<SylvaretProcessor> processor = std::make_unique<SylvaretProcessor>();
    TestPlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int mainChannels = 2;
    int sidechainChannels = 0;
    double sampleRate = 48000.0;

    // What the checks found since the last clearFindings().
    std::size_t allocations = 0;
    int nonFiniteBlocks = 0;
    float largestPeak = 0.0f;

    HostRig (int mainChannelCount, int sidechainChannelCount, int capacity = 16384)
        : mainChannels (mainChannelCount)
        , sidechainChannels (sidechainChannelCount)
    {
        setLayout (mainChannels, sidechainChannels);
        processor->setPlayHead (&playHead);
        buffer.setSize (mainChannels + sidechainChannels, capacity);
        buffer.clear();
    }

    ~HostRig() { processor->setPlayHead (nullptr); }

    // A host changes the bus layout only while stopped, then prepares again.
    bool setLayout (int mainChannelCount, int sidechainChannelCount)
    {
        if (!processor->setBusesLayout (hostLayout (mainChannelCount, sidechainChannelCount)))
            return false;

        mainChannels = mainChannelCount;
        sidechainChannels = sidechainChannelCount;
        buffer.setSize (mainChannels + sidechainChannels, buffer.getNumSamples());
        buffer.clear();
        return true;
    }

    void prepare (double rate, int blockSize)
    {
        sampleRate = rate;
        processor->setRateAndBufferSizeDetails (rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
    }

    float* mainChannel (int ch) { return buffer.getWritePointer (ch); }
    float* sidechainChannel (int ch) { return buffer.getWritePointer (mainChannels + ch); }
    int capacity() const { return buffer.getNumSamples(); }

    // Processes the first numSamples of the buffer in place and checks the main outputs.
    void process (int numSamples)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);

        {
            ScopedAllocationCounter counter;
            processor->processBlock (block, midi);
            allocations += counter.getCount();
        }

        auto finite = true;

        for (int ch = 0; ch < mainChannels; ++ch)
        {
            const auto* samples = block.getReadPointer (ch);

            for (int i = 0; i < numSamples; ++i)
            {
                if (!std::isfinite (samples[i]))
                    finite = false;
                else
                    largestPeak = std::max (largestPeak, std::abs (samples[i]));
            }
        }

        if (!finite)
            ++nonFiniteBlocks;

        if (playHead.playing)
            playHead.ppq += (double)numSamples / sampleRate * playHead.bpm / 60.0;
    }

    void clearFindings()
    {
        allocations = 0;
        nonFiniteBlocks = 0;
        largestPeak = 0.0f;
    }
};

inline float decibelsToGain (float db)
{
    return std::pow (10.0f, db / 20.0f);
}
} // namespace testing_helpers
