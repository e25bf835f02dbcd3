#include "bench/BenchHelpers.h"
#include "engine/BandEngine.h"
#include "presets/FactoryPresets.h"
#include "processor/SylvaretProcessor.h"
#include "tests/engine/EngineTestRig.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

// The band chain beside a plain reference in the same run, so that the figures compare as ratios
// on any machine: the same 24 bells, and the same 24 cuts as cascaded second-order sections,
// through juce::dsp::IIR::Filter with fixed coefficients, stereo. Every scenario runs 48 kHz
// stereo pink noise in 512-sample blocks; realTimeFactor is seconds of audio per CPU second.

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;
constexpr int sourceBlocks = 64;

const juce::AudioBuffer<float>& pinkSource()
{
    static const auto source = makePinkNoise (blockSize * sourceBlocks, 5);
    return source;
}

// Copies the next block of the looped source in; part of every timed iteration on both sides.
void nextBlock (juce::AudioBuffer<float>& buffer, int& next)
{
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, pinkSource(), ch, next * blockSize, blockSize);

    next = (next + 1) % sourceBlocks;
}

// 24 bells spread from 30 Hz to 15 kHz, +3 dB, Q 1.
float bellFrequency (int b)
{
    return 30.0f * std::pow (500.0f, (float)b / (float)(numBands - 1));
}

// 24 cuts at 48 dB/oct: twelve low cuts from 20 Hz up and twelve high cuts from 18 kHz down.
bool cutIsLow (int b)
{
    return b < numBands / 2;
}

float cutFrequency (int b)
{
    return cutIsLow (b) ? 20.0f * std::pow (1.1f, (float)b) : 18000.0f / std::pow (1.1f, (float)(b - numBands / 2));
}

// Butterworth section Qs of an eighth-order cut.
constexpr double cutSectionQs[] = {0.50979558, 0.60134489, 0.89997622, 2.56291545};

//==============================================================================
// Reference: juce::dsp::IIR::Filter, one chain per channel, coefficients fixed before the run.

using Iir = juce::dsp::IIR::Filter<float>;

void runIirReference (benchmark::State& state, const std::vector<juce::dsp::IIR::Coefficients<float>::Ptr>& chain)
{
    juce::ScopedNoDenormals noDenormals;
    std::vector<Iir> filters[2];

    for (auto& channelFilters : filters)
        for (const auto& coefficients : chain)
            channelFilters.emplace_back (coefficients);

    juce::AudioBuffer<float> buffer (2, blockSize);
    auto next = 0;

    for (auto _ : state)
    {
        nextBlock (buffer, next);
        juce::dsp::AudioBlock<float> block (buffer);

        for (size_t ch = 0; ch < 2; ++ch)
        {
            auto channel = block.getSingleChannelBlock (ch);

            for (auto& filter : filters[ch])
                filter.process (juce::dsp::ProcessContextReplacing<float> (channel));
        }

        benchmark::ClobberMemory();
    }

    reportRealTimeFactor (state, blockSize, fs);
}

void BM_Reference24BellsIir (benchmark::State& state)
{
    std::vector<juce::dsp::IIR::Coefficients<float>::Ptr> chain;

    for (int b = 0; b < numBands; ++b)
        chain.push_back (juce::dsp::IIR::Coefficients<float>::makePeakFilter (fs, bellFrequency (b), 1.0f, juce::Decibels::decibelsToGain (3.0f)));

    runIirReference (state, chain);
}

void BM_Reference24CutsIir (benchmark::State& state)
{
    std::vector<juce::dsp::IIR::Coefficients<float>::Ptr> chain;

    for (int b = 0; b < numBands; ++b)
        for (const auto q : cutSectionQs)
            chain.push_back (cutIsLow (b) ? juce::dsp::IIR::Coefficients<float>::makeHighPass (fs, cutFrequency (b), (float)q)
                                          : juce::dsp::IIR::Coefficients<float>::makeLowPass (fs, cutFrequency (b), (float)q));

    runIirReference (state, chain);
}

//==============================================================================
// The engine in the same scenarios (the layout's global defaults, 4x unless said).

void runEngine (benchmark::State& state, const EngineParams& params, int quality)
{
    juce::ScopedNoDenormals noDenormals;
    auto engine = std::make_unique<BandEngine>();
    engine->prepare (fs, blockSize, quality);

    juce::AudioBuffer<float> buffer (2, blockSize);
    TransportInfo transport{true, 0.0, 120.0};
    auto next = 0;

    for (auto _ : state)
    {
        nextBlock (buffer, next);
        engine->process (buffer.getArrayOfWritePointers(), 2, blockSize, nullptr, 0, params, transport);
        transport.ppqPosition += blockSize / fs * 2.0;
        benchmark::ClobberMemory();
    }

    reportRealTimeFactor (state, blockSize, fs);
}

EngineParams bellParams (bool dynamics)
{
    auto params = engine_rig::layoutDefaults();

    for (int b = 0; b < numBands; ++b)
    {
        auto& p = params.bands[b];
        p.on = true;
        p.kind = kindEq;
        p.type = filterBell;
        p.freq = bellFrequency (b);
        p.gain = 3.0f;
        p.q = 1.0f;

        // The noise sits around the threshold in most regions, so the gains keep moving.
        if (dynamics)
        {
            p.dyn = -6.0f;
            p.thr = -40.0f;
            p.att = 5.0f;
            p.rel = 80.0f;
        }
    }

    return params;
}

void BM_Sylvaret24StaticBells (benchmark::State& state)
{
    runEngine (state, bellParams (false), 1);
}

void BM_Sylvaret24DynamicBells (benchmark::State& state)
{
    runEngine (state, bellParams (true), 1);
}

void BM_Sylvaret24Cuts (benchmark::State& state)
{
    auto params = engine_rig::layoutDefaults();

    for (int b = 0; b < numBands; ++b)
    {
        auto& p = params.bands[b];
        p.on = true;
        p.kind = kindEq;
        p.type = cutIsLow (b) ? filterLowCut : filterHighCut;
        p.freq = cutFrequency (b);
        p.q = 0.70710677f;
        p.slope = numFilterSlopes - 1;
    }

    runEngine (state, params, 1);
}

// range(0) is the quality index: 2x, 4x, 8x.
void BM_Sylvaret24Harmonics (benchmark::State& state)
{
    auto params = engine_rig::layoutDefaults();

    for (int b = 0; b < numBands; ++b)
    {
        auto& p = params.bands[b];
        p.on = true;
        p.kind = kindHarmonics;
        p.type = filterBell;
        p.freq = 60.0f * std::pow (1.22f, (float)b);
        p.gain = 12.0f;
        p.q = 1.0f;
        p.hmode = b % numFlavours;
    }

    runEngine (state, params, (int)state.range (0));
}

//==============================================================================
// The 96 factory programs through the real processor at 4x (the default quality), each timed on
// the thread's own CPU clock; the figure of a program is its best of three rounds.

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1.0e-9 * (double)t.tv_nsec;
}

double programRealTimeFactor (int program)
{
    constexpr int warmUpBlocks = 16;
    constexpr int roundBlocks = 32;
    constexpr int rounds = 3;

    auto processor = std::make_unique<SylvaretProcessor>();
    processor->setRateAndBufferSizeDetails (fs, blockSize);
    processor->prepareToPlay (fs, blockSize);
    processor->loadFactoryPreset (program);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    auto next = 0;

    for (int i = 0; i < warmUpBlocks; ++i)
    {
        nextBlock (buffer, next);
        processor->processBlock (buffer, midi);
    }

    auto best = 1.0e9;

    for (int r = 0; r < rounds; ++r)
    {
        const auto start = threadCpuSeconds();

        for (int i = 0; i < roundBlocks; ++i)
        {
            nextBlock (buffer, next);
            processor->processBlock (buffer, midi);
        }

        best = std::min (best, threadCpuSeconds() - start);
    }

    return roundBlocks * blockSize / fs / std::max (best, 1.0e-9);
}

void BM_FactoryProgramsAt4x (benchmark::State& state)
{
    usePrivateHome();
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto& table = getFactoryPresets();

    for (auto _ : state)
    {
        struct Figure
        {
            double factor;
            int program;
        };

        std::vector<Figure> figures;

        for (int p = 0; p < (int)table.size(); ++p)
            figures.push_back ({programRealTimeFactor (p), p});

        std::sort (figures.begin(), figures.end(), [] (const Figure& a, const Figure& b)
                   { return a.factor < b.factor; });

        const auto count = figures.size();
        const auto median = count % 2 == 1 ? figures[count / 2].factor
                                           : 0.5 * (figures[count / 2 - 1].factor + figures[count / 2].factor);
        state.counters["programs"] = (double)count;
        state.counters["minX"] = figures.front().factor;
        state.counters["medianX"] = median;

        juce::String slowest;

        for (size_t i = 0; i < std::min<size_t> (5, count); ++i)
        {
            state.counters["slowest" + std::to_string (i + 1) + "X"] = figures[i].factor;
            slowest << (i > 0 ? "; " : "") << figures[i].program << " " << table[(size_t)figures[i].program].name
                    << " " << juce::String (figures[i].factor, 1) << "x";
        }

        state.SetLabel (slowest.toStdString());
    }
}
} // namespace

BENCHMARK (BM_Reference24BellsIir);
BENCHMARK (BM_Sylvaret24StaticBells);
BENCHMARK (BM_Reference24CutsIir);
BENCHMARK (BM_Sylvaret24Cuts);
BENCHMARK (BM_Sylvaret24DynamicBells);
BENCHMARK (BM_Sylvaret24Harmonics)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FactoryProgramsAt4x)->Iterations (1)->Unit (benchmark::kMillisecond);

namespace
{
// The program that was the slowest of all before the oversampling ran in lanes, on its own so
// that its figure is not a side effect of the distribution above.
void BM_ProgramGlassClimbOdd (benchmark::State& state)
{
    usePrivateHome();
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto& table = getFactoryPresets();
    auto program = 0;

    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].name == "Glass Climb (odd)")
            program = (int)i;

    for (auto _ : state)
        state.counters["realTimeFactor"] = programRealTimeFactor (program);
}
} // namespace

BENCHMARK (BM_ProgramGlassClimbOdd)->Iterations (3)->Unit (benchmark::kMillisecond);
