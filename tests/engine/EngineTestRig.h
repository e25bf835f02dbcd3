#pragma once

#include "engine/BandEngine.h"
#include "engine/FilterDesign.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// A prepared engine that renders whole signals through BandEngine::process in host blocks,
// and the measurements the engine tests share. Tones are chosen to fit whole periods in the
// analysis windows, so a plain DFT sees them without leakage.
namespace engine_rig
{
inline constexpr double pi = 3.14159265358979323846;

// A host transport playing at 120 bpm from the sample the test sets, for code that follows tempo.
class PlayingTransport final : public juce::AudioPlayHead
{
public:
    explicit PlayingTransport (double sampleRate)
        : fs (sampleRate)
    {
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setTimeInSamples (samplePosition);
        info.setPpqPosition ((double)samplePosition / fs * 2.0);
        return info;
    }

    double fs;
    juce::int64 samplePosition = 0;
};

struct Stereo
{
    std::vector<float> left, right;

    int size() const { return (int)left.size(); }
};

// The global values the parameter layout starts from, so a test changes only what it means to.
inline EngineParams layoutDefaults()
{
    EngineParams p;
    p.out = 0.0f;
    p.mix = 1.0f;
    p.resoDepth = 0.5f;
    p.resoSharp = 0.5f;
    p.resoSelect = 0.3f;
    p.resoLo = 200.0f;
    p.resoHi = 12000.0f;
    p.resoAtt = 5.0f;
    p.resoRel = 80.0f;
    p.layerOn = true;
    p.layerDb = 0.0f;
    p.layerLow = 20.0f;
    p.layerHigh = 20000.0f;
    p.layerWidth = 1.0f;
    p.pfAmount = 0.5f;
    p.pfH[0] = 0.8f;
    p.pfH[1] = 0.5f;
    p.pfH[2] = 0.3f;
    p.pfH[3] = 0.15f;
    p.pfH[4] = 0.08f;
    p.pfLow = 30.0f;
    p.pfHigh = 800.0f;
    return p;
}

inline Stereo sine (double frequency, float amplitude, int numSamples, double fs)
{
    Stereo s;
    s.left.resize ((size_t)numSamples);

    for (int i = 0; i < numSamples; ++i)
        s.left[(size_t)i] = amplitude * (float)std::sin (2.0 * pi * frequency * i / fs);

    s.right = s.left;
    return s;
}

inline Stereo noise (float amplitude, int numSamples, int seed)
{
    juce::Random random (seed);
    Stereo s;
    s.left.resize ((size_t)numSamples);
    s.right.resize ((size_t)numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        s.left[(size_t)i] = amplitude * (2.0f * random.nextFloat() - 1.0f);
        s.right[(size_t)i] = amplitude * (2.0f * random.nextFloat() - 1.0f);
    }

    return s;
}

inline Stereo concat (Stereo a, const Stereo& b)
{
    a.left.insert (a.left.end(), b.left.begin(), b.left.end());
    a.right.insert (a.right.end(), b.right.begin(), b.right.end());
    return a;
}

// Amplitude of the component at frequency over samples [start, start + length).
inline double amplitudeAt (const std::vector<float>& x, double frequency, double fs, int start, int length)
{
    auto re = 0.0;
    auto im = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const auto phase = 2.0 * pi * frequency * i / fs;
        re += x[(size_t)(start + i)] * std::cos (phase);
        im += x[(size_t)(start + i)] * std::sin (phase);
    }

    return 2.0 * std::hypot (re, im) / length;
}

inline double rms (const std::vector<float>& x, int start, int length)
{
    auto sum = 0.0;

    for (int i = 0; i < length; ++i)
        sum += (double)x[(size_t)(start + i)] * x[(size_t)(start + i)];

    return std::sqrt (sum / std::max (length, 1));
}

inline double toDb (double x)
{
    return 20.0 * std::log10 (std::max (x, 1.0e-15));
}

// Magnitude in dB of one SVF section at f, through the toolkit's own response.
inline float sectionMagnitudeDb (const SvfSection& section, float frequency, double fs)
{
    FilterDesign design;
    design.sectionCount = 1;
    design.sections[0] = section;
    return filterMagnitudeDb (design, frequency, fs);
}

struct Rig
{
    double fs;
    std::unique_ptr<BandEngine> engine = std::make_unique<BandEngine>();
    EngineParams params = layoutDefaults();

    explicit Rig (double sampleRate = 48000.0, int quality = 1)
        : fs (sampleRate)
    {
        engine->prepare (fs, 512, quality);
    }

    // Renders the input in host blocks; before each block, onBlock (first sample index) may
    // change the parameters.
    Stereo render (const Stereo& input, int numChannels = 2, int blockSize = 512,
                   const std::function<void (int)>& onBlock = {})
    {
        Stereo out = input;
        const auto n = input.size();

        for (int start = 0; start < n; start += blockSize)
        {
            const auto length = std::min (blockSize, n - start);

            if (onBlock)
                onBlock (start);

            float* channels[2]{out.left.data() + start, out.right.data() + start};
            engine->process (channels, numChannels, length, nullptr, 0, params, {});
        }

        if (numChannels < 2)
            out.right = out.left;

        return out;
    }
};
} // namespace engine_rig
