#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

// Seconds of audio processed per CPU second: 1 is just real time on one core.
inline void reportRealTimeFactor (benchmark::State& state, int samplesPerIteration, double sampleRate)
{
    state.SetItemsProcessed (state.iterations() * samplesPerIteration);
    state.counters["realTimeFactor"] = benchmark::Counter ((double)state.iterations() * samplesPerIteration / sampleRate,
                                                           benchmark::Counter::kIsRate);
}

// Stereo pink noise (a three-pole approximation of -3 dB/oct, independent channels) at about
// -15 dBFS RMS: material that keeps every band of a spread-out chain busy.
inline juce::AudioBuffer<float> makePinkNoise (int numSamples, int seed)
{
    juce::AudioBuffer<float> noise (2, numSamples);
    juce::Random random (seed);

    for (int ch = 0; ch < 2; ++ch)
    {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto white = 2.0 * random.nextDouble() - 1.0;
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            noise.setSample (ch, i, (float)(0.05 * (b0 + b1 + b2 + white * 0.1848)));
        }
    }

    return noise;
}
