#include "presets/FactoryPresets.h"
#include "processor/SylvaretProcessor.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

// Every factory program must do what its name says, heard without ears: each row loads a program
// into a real processor, renders test material through it and through "INIT" (which passes audio
// untouched), measures what the name promises in both renders and asks for a change of at least
// the row's amount in dB, in the row's direction.

namespace
{
constexpr double fs = 48000.0;
constexpr double bpm = 120.0;
constexpr int blockSize = 512;
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

int samplesOf (double seconds)
{
    return (int)std::lround (seconds * fs);
}

double secondsOfBeats (double beats)
{
    return beats * 60.0 / bpm;
}

double toDb (double power)
{
    return 10.0 * std::log10 (std::max (power, 1.0e-30));
}

struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (int numSamples = 0)
        : left ((size_t)numSamples)
        , right ((size_t)numSamples)
    {
    }

    int size() const { return (int)left.size(); }
};

//==============================================================================
// Test material.

// Pink-ish noise (a three-pole approximation of -3 dB/oct) from a seeded generator.
std::vector<float> pinkNoise (int numSamples, int seed)
{
    juce::Random random (seed);
    std::vector<float> out ((size_t)numSamples);
    double b0 = 0, b1 = 0, b2 = 0;

    for (auto& x : out)
    {
        const auto white = 2.0 * random.nextDouble() - 1.0;
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        x = (float)(b0 + b1 + b2 + white * 0.1848);
    }

    return out;
}

void scaleToRms (Stereo& s, double rmsDb)
{
    auto sum = 0.0;
    for (int i = 0; i < s.size(); ++i)
        sum += (double)s.left[(size_t)i] * s.left[(size_t)i] + (double)s.right[(size_t)i] * s.right[(size_t)i];

    const auto gain = (float)(std::pow (10.0, rmsDb / 20.0) / std::sqrt (sum / (2.0 * s.size())));
    for (int i = 0; i < s.size(); ++i)
    {
        s.left[(size_t)i] *= gain;
        s.right[(size_t)i] *= gain;
    }
}

// A stereo mix stand-in: a common pink signal plus a quieter independent one per side, so the
// side channel sits about 10 dB under the mid at every frequency.
Stereo stereoNoise (double seconds, double rmsDb = -15.0)
{
    const auto n = samplesOf (seconds);
    const auto common = pinkNoise (n, 11);
    const auto ownLeft = pinkNoise (n, 12);
    const auto ownRight = pinkNoise (n, 13);
    Stereo s (n);

    for (size_t i = 0; i < (size_t)n; ++i)
    {
        s.left[i] = common[i] + 0.5f * ownLeft[i];
        s.right[i] = common[i] + 0.5f * ownRight[i];
    }

    scaleToRms (s, rmsDb);
    return s;
}

Stereo tone (double frequency, double seconds, float amplitude)
{
    Stereo s (samplesOf (seconds));

    for (int i = 0; i < s.size(); ++i)
        s.left[(size_t)i] = s.right[(size_t)i] = amplitude * (float)std::sin (twoPi * frequency * i / fs);

    return s;
}

// A steady tone standing 20 dB or more above the noise around it: a resonance to find.
Stereo resonantNoise (double frequency, double seconds)
{
    auto s = stereoNoise (seconds, -24.0);
    const auto t = tone (frequency, seconds, 0.05f);

    for (int i = 0; i < s.size(); ++i)
    {
        s.left[(size_t)i] += t.left[(size_t)i];
        s.right[(size_t)i] += t.right[(size_t)i];
    }

    return s;
}

constexpr double hitSpacing = 0.25;
constexpr double firstHit = 0.05;

// Drum-like hits every quarter second: a noise crack and a falling low thump, each with an
// instant attack and an 80 ms decay, so an attack and a body can be told apart in any region.
Stereo drumHits (double seconds)
{
    Stereo s (samplesOf (seconds));
    auto crack = pinkNoise (s.size(), 21);
    const auto crackRms = std::sqrt (std::inner_product (crack.begin(), crack.end(), crack.begin(), 0.0) / crack.size());
    for (auto& x : crack)
        x = (float)(x / crackRms);
    const auto spacing = samplesOf (hitSpacing);

    for (int i = 0; i < s.size(); ++i)
    {
        const auto sinceHit = i - samplesOf (firstHit);

        if (sinceHit < 0)
            continue;

        const auto t = (sinceHit % spacing) / fs;
        const auto envelope = std::exp (-t / 0.08);
        const auto thumpPhase = twoPi * (50.0 * t + 40.0 * 0.03 * (1.0 - std::exp (-t / 0.03)));
        const auto x = (float)(envelope * (0.25 * crack[(size_t)i] + 0.6 * std::sin (thumpPhase)));
        s.left[(size_t)i] = s.right[(size_t)i] = x;
    }

    return s;
}

constexpr double burstStart = 0.05;
constexpr double burstLength = 0.04;

// The region of the spectrum [lowHz, highHz] kept by 24 dB/oct Butterworth slopes, for
// measurements that follow the level over time.
std::vector<float> regionOf (const std::vector<float>& x, double lowHz, double highHz)
{
    auto y = x;

    const auto run = [&y] (const juce::IIRCoefficients& c)
    {
        juce::IIRFilter filter;
        filter.setCoefficients (c);
        filter.processSamples (y.data(), (int)y.size());
    };

    for (int pass = 0; pass < 2; ++pass)
    {
        if (lowHz > 21.0)
            run (juce::IIRCoefficients::makeHighPass (fs, lowHz));
        if (highHz < 19900.0)
            run (juce::IIRCoefficients::makeLowPass (fs, highHz));
    }

    return y;
}

// One Hann-shaped burst of noise an octave wide around the frequency, then silence: an echo or
// a tail after it stands alone. Noise rather than a tone, or the resonance suppressor of the
// programs that use it would take the burst and its echoes for resonances.
Stereo noiseBurst (double frequency, double seconds)
{
    Stereo s (samplesOf (seconds));
    const auto start = samplesOf (burstStart);
    const auto length = samplesOf (burstLength);
    const auto band = regionOf (pinkNoise (length + 4096, 31), frequency / std::sqrt (2.0), frequency * std::sqrt (2.0));

    for (int i = 0; i < length; ++i)
    {
        const auto window = 0.5 - 0.5 * std::cos (twoPi * i / length);
        s.left[(size_t)(start + i)] = s.right[(size_t)(start + i)] = (float)window * band[(size_t)(4096 + i)];
    }

    scaleToRms (s, -20.0);
    return s;
}

//==============================================================================
// Rendering through the real processor.

// A host transport that plays from the top of the song at a fixed tempo.
class PlayingTransport final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setTimeInSamples (samplePosition);
        info.setPpqPosition ((double)samplePosition / fs * bpm / 60.0);
        return info;
    }

    juce::int64 samplePosition = 0;
};

int programIndex (const juce::String& name)
{
    const auto& table = getFactoryPresets();

    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name)
            return (int)i;

    return -1;
}

// Renders the input through the named program, with the suppressor's latency taken out so the
// output lines up with the input sample for sample.
Stereo render (int program, const Stereo& input)
{
    auto processor = std::make_unique<SylvaretProcessor>();
    PlayingTransport transport;
    processor->setPlayHead (&transport);
    processor->setRateAndBufferSizeDetails (fs, blockSize);
    processor->prepareToPlay (fs, blockSize);
    processor->loadFactoryPreset (program);

    const auto latency = processor->latencyForCurrentSettings();
    juce::AudioBuffer<float> buffer (2, input.size() + latency);
    buffer.clear();
    buffer.copyFrom (0, 0, input.left.data(), input.size());
    buffer.copyFrom (1, 0, input.right.data(), input.size());

    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, n);
        transport.samplePosition = start;
        processor->processBlock (block, midi);
    }

    processor->setPlayHead (nullptr);

    Stereo out (input.size());
    std::copy_n (buffer.getReadPointer (0, latency), input.size(), out.left.begin());
    std::copy_n (buffer.getReadPointer (1, latency), input.size(), out.right.begin());
    return out;
}

//==============================================================================
// Measurements.

constexpr int fftOrder = 13;
constexpr int fftSize = 1 << fftOrder;

// Averaged power spectrum of samples [start, start + length): four-term Blackman-Harris windows
// with half overlap, so a tone leaks nothing measurable beyond four bins either side.
std::vector<double> powerSpectrum (const std::vector<float>& x, int start, int length)
{
    juce::dsp::FFT fft (fftOrder);
    std::vector<float> frame ((size_t)(2 * fftSize));
    std::vector<double> power ((size_t)(fftSize / 2 + 1), 0.0);
    auto frames = 0;

    for (int offset = start; offset + fftSize <= start + length; offset += fftSize / 2, ++frames)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int i = 0; i < fftSize; ++i)
        {
            const auto p = twoPi * i / fftSize;
            const auto window = 0.35875 - 0.48829 * std::cos (p) + 0.14128 * std::cos (2.0 * p) - 0.01168 * std::cos (3.0 * p);
            frame[(size_t)i] = x[(size_t)(offset + i)] * (float)window;
        }

        fft.performFrequencyOnlyForwardTransform (frame.data(), true);

        for (size_t b = 0; b < power.size(); ++b)
            power[b] += (double)frame[b] * frame[b];
    }

    for (auto& p : power)
        p /= std::max (frames, 1);

    return power;
}

double binPower (const std::vector<double>& power, double lowHz, double highHz)
{
    const auto first = std::max (1, (int)std::ceil (lowHz * fftSize / fs));
    const auto last = std::min ((int)power.size() - 1, (int)std::floor (highHz * fftSize / fs));
    auto sum = 0.0;

    for (int b = first; b <= last; ++b)
        sum += power[(size_t)b];

    return sum;
}

double regionWidth (double hz)
{
    return std::max (4.0 * fs / fftSize, hz * 0.01);
}

double energy (const std::vector<float>& x, int start, int length)
{
    start = std::max (start, 0);
    const auto end = std::min ((int)x.size(), start + length);
    auto sum = 0.0;

    for (int i = start; i < end; ++i)
        sum += (double)x[(size_t)i] * x[(size_t)i];

    return sum;
}

double stereoEnergy (const Stereo& s, int start, int length)
{
    return energy (s.left, start, length) + energy (s.right, start, length);
}

enum class Measure
{
    level,      // power in the region, on stereo noise
    tilt,       // power in the top (4 to 16 kHz) over the bottom (60 to 250 Hz), on stereo noise
    width,      // side over mid power in the region, on stereo noise
    harmonics,  // power at 2f..6f over the power at f, on a tone at f (floor -70 dB)
    resonance,  // a tone at f over the noise around it
    attack,     // power in the first 25 ms of each drum hit over its body (60 to 210 ms), in the region
    motion,     // spread of the region's gain over the dry input across 1/32-note windows
    sideMotion, // the same for the side channel
    echo,       // power around one echo time after a burst at f, over the gap before it (floor -60 dB re the burst)
    tail,       // power 0.15 s to 0.65 s after a burst at f, over the burst (floor -60 dB)
    pingPong    // left-right balance of the first echo against the second
};

const char* measureName (Measure m)
{
    switch (m)
    {
        case Measure::level:
            return "level";
        case Measure::tilt:
            return "tilt";
        case Measure::width:
            return "width";
        case Measure::harmonics:
            return "harmonics";
        case Measure::resonance:
            return "resonance";
        case Measure::attack:
            return "attack";
        case Measure::motion:
            return "motion";
        case Measure::sideMotion:
            return "side-motion";
        case Measure::echo:
            return "echo";
        case Measure::tail:
            return "tail";
        case Measure::pingPong:
            return "ping-pong";
    }

    return "";
}

// +1: up by at least minDb; -1: down by at least minDb; 0: within minDb of INIT.
constexpr int up = 1, down = -1, same = 0;

struct Expectation
{
    const char* program;
    Measure measure;
    double lowHz, highHz; // the region measured
    int direction;
    double minDb;
    double probeHz = 0.0;  // the tone or burst the material is made of
    double beats = 0.0;    // echo and ping-pong: the delay the name promises, in quarter notes
    double sparedHz = 0.0; // when set, the same measure on a probe here is subtracted: what must stay dry
};

void PrintTo (const Expectation& e, std::ostream* os)
{
    *os << e.program << " " << measureName (e.measure);
}

Expectation level (const char* program, double lowHz, double highHz, int direction, double minDb)
{
    return {program, Measure::level, lowHz, highHz, direction, minDb};
}

Expectation tilt (const char* program, int direction, double minDb)
{
    return {program, Measure::tilt, 60.0, 16000.0, direction, minDb};
}

Expectation width (const char* program, double lowHz, double highHz, int direction, double minDb)
{
    return {program, Measure::width, lowHz, highHz, direction, minDb};
}

Expectation harmonics (const char* program, double toneHz, double minDb)
{
    return {program, Measure::harmonics, 0.0, 0.0, up, minDb, toneHz};
}

Expectation resonance (const char* program, double toneHz, double minDb)
{
    return {program, Measure::resonance, 0.0, 0.0, down, minDb, toneHz};
}

Expectation attack (const char* program, double lowHz, double highHz, int direction, double minDb)
{
    return {program, Measure::attack, lowHz, highHz, direction, minDb};
}

// Motion on stereo noise, or on a steady tone at toneHz (where the region holds only what the
// program adds, the dry side of the ratio sits at its floor).
Expectation motion (const char* program, double lowHz, double highHz, double minDb, double toneHz = 0.0)
{
    return {program, Measure::motion, lowHz, highHz, up, minDb, toneHz};
}

Expectation sideMotion (const char* program, double lowHz, double highHz, double minDb)
{
    return {program, Measure::sideMotion, lowHz, highHz, up, minDb};
}

Expectation echo (const char* program, double probeHz, double beats, double minDb, double sparedHz = 0.0)
{
    return {program, Measure::echo, 0.0, 0.0, up, minDb, probeHz, beats, sparedHz};
}

Expectation tail (const char* program, double probeHz, double minDb, double sparedHz = 0.0)
{
    return {program, Measure::tail, 0.0, 0.0, up, minDb, probeHz, 0.0, sparedHz};
}

Expectation pingPong (const char* program, double probeHz, double beats, double minDb)
{
    return {program, Measure::pingPong, 0.0, 0.0, up, minDb, probeHz, beats};
}

constexpr double noiseSeconds = 1.0;
constexpr double steadyFrom = 0.35; // smoothing, detectors and the suppressor have settled by then

Stereo materialFor (const Expectation& e, double probeHz)
{
    switch (e.measure)
    {
        case Measure::level:
        case Measure::tilt:
        case Measure::width:
            return stereoNoise (noiseSeconds);
        case Measure::motion:
        case Measure::sideMotion:
            return probeHz > 0.0 ? tone (probeHz, 1.25, 0.25f) : stereoNoise (1.25);
        case Measure::harmonics:
            return tone (probeHz, noiseSeconds, 0.25f);
        case Measure::resonance:
            return resonantNoise (probeHz, noiseSeconds);
        case Measure::attack:
            return drumHits (1.3);
        case Measure::echo:
        case Measure::pingPong:
            return noiseBurst (probeHz, burstStart + 2.0 * secondsOfBeats (e.beats) + 0.1);
        case Measure::tail:
            return noiseBurst (probeHz, 0.75);
    }

    return Stereo{};
}

double burstEnergy (const Stereo& input)
{
    return stereoEnergy (input, samplesOf (burstStart), samplesOf (burstLength));
}

// Power around the echo that should come n delay times after the burst.
double echoEnergy (const std::vector<float>& x, double beats, int n)
{
    const auto at = burstStart + n * secondsOfBeats (beats);
    return energy (x, samplesOf (at - 0.005), samplesOf (burstLength + 0.01));
}

double evaluate (const Expectation& e, double probeHz, const Stereo& input, const Stereo& out)
{
    const auto steady = samplesOf (steadyFrom);
    const auto steadyLength = out.size() - steady;

    switch (e.measure)
    {
        case Measure::level:
        {
            const auto l = powerSpectrum (out.left, steady, steadyLength);
            const auto r = powerSpectrum (out.right, steady, steadyLength);
            return toDb (binPower (l, e.lowHz, e.highHz) + binPower (r, e.lowHz, e.highHz));
        }

        case Measure::tilt:
        {
            const auto l = powerSpectrum (out.left, steady, steadyLength);
            const auto r = powerSpectrum (out.right, steady, steadyLength);
            return toDb (binPower (l, 4000.0, 16000.0) + binPower (r, 4000.0, 16000.0)) - toDb (binPower (l, 60.0, 250.0) + binPower (r, 60.0, 250.0));
        }

        case Measure::width:
        {
            std::vector<float> mid ((size_t)out.size()), side ((size_t)out.size());
            for (size_t i = 0; i < mid.size(); ++i)
            {
                mid[i] = 0.5f * (out.left[i] + out.right[i]);
                side[i] = 0.5f * (out.left[i] - out.right[i]);
            }

            return toDb (binPower (powerSpectrum (side, steady, steadyLength), e.lowHz, e.highHz)) - toDb (binPower (powerSpectrum (mid, steady, steadyLength), e.lowHz, e.highHz));
        }

        case Measure::harmonics:
        {
            const auto p = powerSpectrum (out.left, steady, steadyLength);
            const auto at = [&p] (double hz)
            { return binPower (p, hz - regionWidth (hz), hz + regionWidth (hz)); };

            auto overtones = 0.0;
            for (int h = 2; h <= 6 && h * probeHz < 20000.0; ++h)
                overtones += at (h * probeHz);

            const auto fundamental = at (probeHz);
            return toDb ((overtones + 1.0e-7 * fundamental) / fundamental);
        }

        case Measure::resonance:
        {
            const auto p = powerSpectrum (out.left, steady, steadyLength);
            const auto w = regionWidth (probeHz);
            const auto peak = binPower (p, probeHz - w, probeHz + w) / (2.0 * w);
            const auto around = (binPower (p, probeHz * 0.8, probeHz * 0.9) + binPower (p, probeHz * 1.1, probeHz * 1.25)) / (probeHz * 0.25);
            return toDb (peak / around);
        }

        case Measure::attack:
        {
            const auto x = regionOf (out.left, e.lowHz, e.highHz);
            auto attackSum = 0.0, bodySum = 0.0;

            for (auto hit = firstHit + hitSpacing; hit + hitSpacing <= (double)out.size() / fs; hit += hitSpacing)
            {
                attackSum += energy (x, samplesOf (hit), samplesOf (0.025));
                bodySum += energy (x, samplesOf (hit + 0.06), samplesOf (0.15));
            }

            return toDb (attackSum / bodySum);
        }

        case Measure::motion:
        case Measure::sideMotion:
        {
            // The program's gain in the region, window by window, relative to the dry input: the
            // noise's own ups and downs cancel out. What neither holds sits at a floor 60 dB
            // under the whole window.
            const auto channel = [&e] (const Stereo& s)
            {
                if (e.measure == Measure::motion)
                    return s.left;

                std::vector<float> side ((size_t)s.size());
                for (size_t i = 0; i < side.size(); ++i)
                    side[i] = 0.5f * (s.left[i] - s.right[i]);
                return side;
            };

            const auto wet = regionOf (channel (out), e.lowHz, e.highHz);
            const auto dry = regionOf (channel (input), e.lowHz, e.highHz);
            const auto window = samplesOf (secondsOfBeats (0.125));
            std::vector<double> gains;

            for (int start = steady; start + window <= out.size(); start += window)
            {
                const auto floor = 1.0e-6 * energy (input.left, start, window);
                gains.push_back (toDb (energy (wet, start, window) + floor) - toDb (energy (dry, start, window) + floor));
            }

            const auto [lo, hi] = std::minmax_element (gains.begin(), gains.end());
            return *hi - *lo;
        }

        case Measure::echo:
        {
            // Power per sample around the echo time over that in the gap between the burst and
            // the echo, both floored 60 dB under the burst's: a wash that fills the gap is no echo.
            const auto floor = 1.0e-6 * burstEnergy (input) / samplesOf (burstLength);
            const auto echoLength = samplesOf (burstLength + 0.01);
            const auto echoPower = (echoEnergy (out.left, e.beats, 1) + echoEnergy (out.right, e.beats, 1)) / echoLength;
            const auto gapStart = samplesOf (burstStart + burstLength + 0.01);
            const auto gapLength = samplesOf (burstStart + secondsOfBeats (e.beats) - 0.01) - gapStart;
            const auto gapPower = stereoEnergy (out, gapStart, gapLength) / gapLength;
            return toDb (echoPower + floor) - toDb (gapPower + floor);
        }

        case Measure::tail:
        {
            const auto floor = 1.0e-6 * burstEnergy (input);
            const auto tailEnergy = stereoEnergy (out, samplesOf (burstStart + 0.15), samplesOf (0.5));
            return toDb ((tailEnergy + floor) / burstEnergy (input));
        }

        case Measure::pingPong:
        {
            const auto floor = 1.0e-6 * burstEnergy (input);
            const auto balance = [&] (int n)
            { return toDb (echoEnergy (out.left, e.beats, n) + floor) - toDb (echoEnergy (out.right, e.beats, n) + floor); };

            return std::abs (balance (1) - balance (2));
        }
    }

    return 0.0;
}

// Measures the program and INIT on the same material; returns the program's change in dB.
struct Outcome
{
    double program, init;
};

Outcome measureAt (const Expectation& e, int program, double probeHz)
{
    const auto input = materialFor (e, probeHz);
    return {evaluate (e, probeHz, input, render (program, input)), evaluate (e, probeHz, input, render (0, input))};
}

class FactoryProgramSound : public ::testing::TestWithParam<Expectation>
{
};

TEST_P (FactoryProgramSound, DoesWhatItsNameSays)
{
    const auto& e = GetParam();
    const auto program = programIndex (e.program);
    ASSERT_GT (program, 0) << e.program;

    auto outcome = measureAt (e, program, e.probeHz);

    if (e.sparedHz > 0.0)
    {
        const auto spared = measureAt (e, program, e.sparedHz);
        outcome.program -= spared.program;
        outcome.init -= spared.init;
    }

    const auto change = outcome.program - outcome.init;

    if (e.direction == same)
        EXPECT_LE (std::abs (change), e.minDb) << e.program << ": " << measureName (e.measure) << " moved " << change << " dB";
    else
        EXPECT_GE (change * e.direction, e.minDb)
            << e.program << ": " << measureName (e.measure) << " moved " << change << " dB (program " << outcome.program
            << " dB, INIT " << outcome.init << " dB)";
}

// Regions are in Hz; probes are the frequency of the tone or burst.
const Expectation expectations[] = {
    // VOCAL
    level ("Vocal Air & Presence", 11000, 18000, up, 1.5),
    level ("Vocal De-Harsh", 2500, 8000, down, 2.0),
    level ("Vocal Warm Body", 150, 300, up, 1.5),
    level ("De-Ess Dynamic", 5500, 9000, down, 2.0),
    level ("Rap Vocal Bite", 2000, 4000, up, 2.0),
    resonance ("Vocal Reso Polish", 1500, 3.0),
    level ("Vocal Reso Air Lift", 9000, 18000, up, 2.0),
    resonance ("Vocal Reso Air Lift", 3000, 3.0),
    level ("Vocal Nasal Tamer", 800, 1800, down, 2.0),
    resonance ("Vocal Nasal Tamer", 1100, 3.0),
    level ("Vocal Sibilance Reso", 5000, 10000, down, 2.0),
    resonance ("Vocal Sibilance Reso", 7000, 3.0),
    width ("Vocal Wide Doubler", 1500, 8000, up, 3.0),
    echo ("Vocal Presence Slap", 1800, 0.25, 35.0),
    level ("Vocal Presence Slap", 2500, 4000, up, 1.0),
    echo ("Vocal Ping-Pong Throw", 2200, 1.5, 35.0),
    pingPong ("Vocal Ping-Pong Throw", 2200, 1.5, 6.0),
    level ("Vocal Pop Shine", 10000, 16000, up, 2.0),
    level ("Rap Vocal Upfront", 1500, 5000, up, 1.5),
    harmonics ("Vocal Formant Glow", 700, 30.0),
    level ("Vocal Breathy Air", 9000, 18000, up, 2.0),
    harmonics ("Vocal Note-Following Glow", 220, 30.0),
    level ("Vocal Space Upfront", 2500, 4000, up, 1.0),
    tail ("Vocal Space Upfront", 3000, 30.0),
    tail ("Reso Air Plate", 7000, 30.0),
    resonance ("Reso Air Plate", 4000, 3.0),

    // DRUMS
    attack ("Kick Punch", 20, 250, up, 2.0),
    attack ("Snare Crack", 1500, 5000, up, 2.0),
    level ("Hats Silk", 6500, 10000, down, 1.5),
    attack ("Drum Bus Glue", 600, 4000, down, 1.0),
    attack ("Room Tamer", 400, 3000, up, 2.0),
    attack ("Drum Snap (short decay)", 800, 5000, up, 3.0),
    attack ("Tight Kick", 20, 250, up, 3.0),
    attack ("Soft Attack, Long Body", 300, 2000, down, 3.0),

    // BASS
    harmonics ("Kick Sub Harmonics", 55, 30.0),
    harmonics ("Bass Body (follows notes)", 110, 30.0),
    harmonics ("808 Growl", 55, 30.0),
    harmonics ("Small Speaker Bass", 60, 30.0),
    level ("Mud Cleaner", 200, 500, down, 2.0),

    // SYNTH & KEYS
    level ("Lead Bite", 1200, 3000, up, 2.0),
    level ("Pad Warmth", 100, 300, up, 1.5),
    level ("Pad Warmth", 12000, 20000, down, 3.0),
    attack ("Pluck Snap", 1000, 4000, up, 2.0),
    level ("Piano Clarity", 150, 400, down, 1.5),
    level ("Piano Clarity", 8000, 16000, up, 1.5),
    level ("Supersaw Smooth", 2000, 5000, down, 1.5),

    // MIX BUS
    harmonics ("Master Glow", 800, 30.0),
    tilt ("Mix Tilt Bright", up, 2.0),
    tilt ("Mix Tilt Warm", down, 2.0),
    width ("Side Air Width", 9000, 18000, up, 2.0),
    width ("Mono Bass Below 120", 20, 80, down, 10.0),

    // CREATIVE
    level ("Telephone", 20, 200, down, 10.0),
    level ("Telephone", 6000, 18000, down, 10.0),
    level ("Lo-Fi Tape", 10000, 18000, down, 10.0),
    harmonics ("Lo-Fi Tape", 600, 30.0),
    harmonics ("Harmonic Exciter Only", 4000, 30.0),
    level ("Harmonic Exciter Only", 100, 2000, same, 0.5), // the dry signal stays where it was
    harmonics ("Distorted Mid Focus", 1200, 30.0),

    // MOTION
    motion ("Low End Pump", 40, 160, 6.0, 60),
    motion ("Highs Stutter", 7000, 16000, 10.0),
    motion ("Harmonic Pulse", 1800, 7000, 6.0, 1000),

    // WIDTH
    width ("Wide Highs", 5000, 16000, up, 3.0),
    width ("Mono Lows, Wide Highs", 20, 100, down, 10.0),
    width ("Mono Lows, Wide Highs", 6000, 16000, up, 3.0),
    width ("Haas Shimmer", 7000, 16000, up, 2.0),
    width ("Centre Focus Mids", 600, 1600, down, 3.0),
    width ("Stereo Air Doubler", 10000, 18000, up, 2.0),
    sideMotion ("Breathing Width", 2500, 12000, 3.0),

    // MELODIC
    harmonics ("Note Overtones Rising Air", 220, 30.0),
    motion ("EQ Spotlight Climb", 600, 750, 4.0, 673),

    // DELAY
    echo ("Dub Mid Echo", 1000, 0.75, 35.0),
    echo ("Hi-Hat Ping-Pong", 9000, 0.25, 35.0),
    pingPong ("Hi-Hat Ping-Pong", 9000, 0.25, 6.0),
    echo ("Snare Space 1/8D", 2000, 0.75, 35.0),
    echo ("Echo Without The Bass", 2000, 1.0, 35.0),
    echo ("Echo Without The Bass", 2000, 1.0, 20.0, 70.0),
    echo ("Air Echo Tail", 9000, 1.5, 35.0),
    echo ("Triplet Split Echo", 300, 2.0 / 3.0, 35.0),
    echo ("Triplet Split Echo", 6000, 1.0 / 3.0, 35.0),
    echo ("Pluck Glow Echo", 3000, 0.75, 35.0),
    echo ("Lead Sparkle Echo", 5000, 0.5, 35.0),

    // REVERB
    tail ("Vocal Air Plate", 6000, 30.0),
    tail ("Snare Room", 1500, 30.0),
    tail ("Dry Bass, Wet Top", 3000, 20.0, 70.0),
    tail ("Hall On The Highs", 9000, 30.0),
    tail ("Pad Wash", 1500, 40.0),
    tail ("Hat Shimmer Space", 10000, 30.0),
    tail ("Offbeat Reverb Throw", 900, 30.0),
};

std::string rowName (const ::testing::TestParamInfo<Expectation>& info)
{
    auto name = juce::String (info.index) + "_" + info.param.program + "_" + measureName (info.param.measure);
    return name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_").toStdString();
}

INSTANTIATE_TEST_SUITE_P (Programs, FactoryProgramSound, ::testing::ValuesIn (expectations), rowName);

// Every program whose pairs were designed here, rather than handed down with the table, has at
// least one row above.
TEST (FactoryProgramSound, EveryDesignedProgramHasAnExpectation)
{
    std::vector<bool> handedDown (getFactoryPresets().size(), false);

    for (const auto index : {0, 1, 4, 7, 12, 15, 23, 26, 27, 30, 31, 34, 38, 41, 69, 75, 83, 88, 91, 94, 95})
        handedDown[(size_t)index] = true;

    for (int index = 47; index <= 66; ++index)
        handedDown[(size_t)index] = true;

    auto designed = 0;

    for (size_t i = 0; i < handedDown.size(); ++i)
    {
        if (handedDown[i])
            continue;

        ++designed;
        const auto& name = getFactoryPresets()[i].name;
        EXPECT_TRUE (std::any_of (std::begin (expectations), std::end (expectations), [&name] (const Expectation& e)
                                  { return name == e.program; }))
            << i << " " << name;
    }

    EXPECT_EQ (designed, 55);
}
} // namespace
