#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdlib>

// The processor and the editor read and write per-user files: every benchmark runs in a
// private HOME made once per process, never in the real one.
inline void usePrivateHome()
{
    static const auto home = []
    {
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("sylvaret-bench-home", "", false);
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        return folder;
    }();
    juce::ignoreUnused (home);
}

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

// Stereo music-like material at 120 bpm, the same bits on every run: five-note chords with a few
// harmonics each, changing every half bar and spread across the image, a kick swept from 150 Hz
// to 50 Hz on every beat, and hats of differenced noise on every eighth. Unlike noise, whose
// smoothed spectrum barely moves, it moves the analyser's traces across the display each frame
// as a track does.
inline juce::AudioBuffer<float> makeMusic (int numSamples, double sampleRate, int seed)
{
    juce::AudioBuffer<float> music (2, numSamples);
    music.clear();
    auto* left = music.getWritePointer (0);
    auto* right = music.getWritePointer (1);

    constexpr double beat = 0.5; // seconds at 120 bpm
    constexpr double pi = juce::MathConstants<double>::pi;
    static constexpr int chords[4][5] = {{48, 55, 60, 64, 67}, {45, 52, 57, 60, 64}, {41, 48, 53, 57, 60}, {43, 50, 55, 59, 62}};
    const auto seconds = numSamples / sampleRate;

    const auto add = [&] (int i, double s, double gl, double gr)
    {
        left[i] += (float)(s * gl);
        right[i] += (float)(s * gr);
    };

    const auto chordLength = (int)(2.0 * beat * sampleRate);

    for (int c = 0; c * chordLength < numSamples; ++c)
    {
        const auto start = c * chordLength;
        const auto length = std::min (chordLength, numSamples - start);

        for (int k = 0; k < 5; ++k)
        {
            const auto hz = 440.0 * std::pow (2.0, (chords[c % 4][k] - 69) / 12.0);
            const auto pan = k / 4.0 * 0.8 + 0.1;
            const auto w = 2.0 * pi * hz / sampleRate;

            for (int j = 0; j < length; ++j)
            {
                const auto t = j / sampleRate;
                const auto env = std::min (1.0, t / 0.02) * std::exp (-1.6 * t);
                const auto s = (std::sin (w * j) + 0.35 * std::sin (2.0 * w * j) + 0.15 * std::sin (3.0 * w * j)) * env * 0.045;
                add (start + j, s, std::cos (pan * pi / 2.0), std::sin (pan * pi / 2.0));
            }
        }
    }

    const auto kickLength = (int)(0.25 * sampleRate);

    for (int b = 0; b <= (int)(seconds / beat); ++b)
    {
        const auto start = (int)(b * beat * sampleRate);
        double phase = 0.0;

        for (int j = 0; j < std::min (kickLength, numSamples - start); ++j)
        {
            const auto t = j / sampleRate;
            phase += 2.0 * pi * (50.0 + 100.0 * std::exp (-t * 30.0)) / sampleRate;
            add (start + j, std::sin (phase) * std::exp (-t * 12.0) * 0.5, 1.0, 1.0);
        }
    }

    juce::Random random (seed);
    const auto hatLength = (int)(0.05 * sampleRate);

    for (int e = 0; e <= (int)(seconds / (beat / 2.0)); ++e)
    {
        const auto start = (int)(e * beat / 2.0 * sampleRate);
        const auto gl = e % 2 == 0 ? 0.9 : 0.6;
        double previous = 0.0;

        for (int j = 0; j < std::min (hatLength, numSamples - start); ++j)
        {
            const auto x = 2.0 * random.nextDouble() - 1.0;
            add (start + j, (x - previous) * std::exp (-j / sampleRate * 80.0) * 0.12, gl, 1.5 - gl);
            previous = x;
        }
    }

    return music;
}
