// Seeded random automation against the real processor: every legal value (the extremes
// included) reached between blocks of any length, at every sample rate a host may run, on
// noise, sines and silence. Nothing may come out non-finite or run away, and nothing may
// allocate on the audio path.

#include "processor/ParameterIds.h"
#include "processor/SylvaretProcessor.h"
#include "tests/processor/HostRig.h"
#include "tests/helpers/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <set>
#include <thread>
#include <vector>

using namespace testing_helpers;

namespace
{
// +24 dBFS. The input stays at or below -24 dBFS and the level controls are limited as below,
// so the legal gains (a band's boost and dynamic boost on a resonant shelf, the output level)
// stay well short of it; only a fault (an unstable filter, a runaway feedback path) gets there.
const auto peakBound = decibelsToGain (24.0f);

// Bands the soak may switch on at once: enough for every stage to meet every other (a delay
// slot feeding a reverb, a harmonics band after a cut), few enough that the legal gains of
// stacked boosts cannot themselves reach the bound.
constexpr int maxBandsOn = 5;

// Every level control can give up to this much: boosts are legal, but stacking five +30 dB
// bells with +24 dB of dynamic boost each is a setting no test bound can allow for.
constexpr float largestBoostDb = 12.0f;

// Enough audio for thousands of edits per case, little enough for a few seconds in all.
constexpr double secondsPerCase = 6.0;

struct SoakCase
{
    double sampleRate;
    int mainChannels;
    int sidechainChannels;
};

std::string caseName (const ::testing::TestParamInfo<SoakCase>& info)
{
    const auto& c = info.param;
    return std::to_string ((int)c.sampleRate) + (c.mainChannels == 1 ? "Mono" : "Stereo") + (c.sidechainChannels == 0 ? "NoSidechain" : (c.sidechainChannels == 1 ? "MonoSidechain" : "StereoSidechain"));
}

void PrintTo (const SoakCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, " << c.mainChannels << " main and " << c.sidechainChannels << " sidechain channels";
}

bool isLevelControl (const juce::String& id)
{
    for (const auto* suffix : {"gain", "dyn", "sus"})
        if (id.startsWithChar ('b') && id.endsWith (suffix))
            return true;

    return id == "out" || id == "layerDb";
}

class SoakTest : public ::testing::TestWithParam<SoakCase>
{
protected:
    // Draws a normalised value: the ends of the range often, anything between otherwise.
    static float drawValue (juce::Random& random)
    {
        const auto r = random.nextFloat();

        if (r < 0.2f)
            return 0.0f;

        if (r < 0.4f)
            return 1.0f;

        return random.nextFloat();
    }

    void changeRandomParameter (SylvaretProcessor& processor, juce::Random& random, const std::vector<int>& allowedBands)
    {
        const auto& params = processor.getParameters();
        juce::RangedAudioParameter* param = nullptr;

        // Mostly the bands that may be on, where a change is heard; sometimes anything.
        if (random.nextFloat() < 0.75f)
        {
            const auto band = allowedBands[(size_t)random.nextInt ((int)allowedBands.size())];
            const auto suffix = bandParamSuffixes[random.nextInt (bandParamCount)];
            param = processor.parameters.getParameter (bandParameterId (band, suffix));
        }
        else
        {
            param = dynamic_cast<juce::RangedAudioParameter*> (params[random.nextInt (params.size())]);
        }

        if (param == nullptr)
            return;

        const auto& id = param->paramID;
        auto value = drawValue (random);

        // Only the chosen bands ever come on.
        if (id.endsWith ("on") && id.startsWithChar ('b'))
        {
            const auto band = id.substring (1).getIntValue();

            if (std::find (allowedBands.begin(), allowedBands.end(), band) == allowedBands.end())
                value = 0.0f;
        }

        if (isLevelControl (id))
            value = std::min (value, param->convertTo0to1 (largestBoostDb));

        param->setValueNotifyingHost (value);
    }
};
} // namespace

TEST_P (SoakTest, RandomAutomationStaysFiniteBoundedAndAllocationFree)
{
    const auto& c = GetParam();
    // SYLVARET_SOAK_SEED runs the same table on other seeds, for a longer search by hand.
    const auto seed = (juce::int64) (c.sampleRate * 10 + c.mainChannels * 3 + c.sidechainChannels) + juce::SystemStats::getEnvironmentVariable ("SYLVARET_SOAK_SEED", "0").getLargeIntValue() * 1000003;
    juce::Random random (seed);

    HostRig rig (c.mainChannels, c.sidechainChannels);
    auto& processor = *rig.processor;

    // The bands that may come on, anywhere among the 24, so slots and band order vary.
    std::vector<int> allowedBands;
    {
        std::set<int> chosen;
        while ((int)chosen.size() < maxBandsOn)
            chosen.insert (random.nextInt (numBands));
        allowedBands.assign (chosen.begin(), chosen.end());
    }

    // They start on, each as some kind, and from then on come and go with the automation.
    for (const auto band : allowedBands)
    {
        setParameter (processor, bandParameterId (band, "on"), 1.0f);
        setParameter (processor, bandParameterId (band, "kind"), (float)random.nextInt (7));
        setParameter (processor, bandParameterId (band, "gain"), 12.0f * random.nextFloat() - 6.0f);
        setParameter (processor, bandParameterId (band, "harm"), random.nextFloat());
    }

    const int preparedSizes[] = {32, 128, 256, 512, 1024, 2048};
    rig.prepare (c.sampleRate, preparedSizes[random.nextInt ((int)std::size (preparedSizes))]);

    TestSignal mainSignal, sidechainSignal;
    const auto pickSignal = [&] (TestSignal& s)
    {
        const auto r = random.nextFloat();
        s.kind = r < 0.45f ? TestSignal::Kind::noise : (r < 0.85f ? TestSignal::Kind::sine : TestSignal::Kind::silence);
        s.amplitude = decibelsToGain (-24.0f - 48.0f * random.nextFloat());
        s.frequency = 20.0 * std::pow (1000.0, (double)random.nextFloat());
    };

    pickSignal (mainSignal);
    pickSignal (sidechainSignal);

    const auto totalSamples = (int)(secondsPerCase * c.sampleRate);
    auto done = 0;
    auto blocks = 0;

    while (done < totalSamples)
    {
        // Block lengths spread evenly in log scale over 1..4096, with an occasional host that
        // hands over far more than it announced.
        auto n = (int)std::lround (std::exp (random.nextDouble() * std::log (4096.0)));

        if (random.nextInt (40) == 0)
            n = 12000;

        n = std::clamp (n, 1, rig.capacity());

        if (random.nextInt (20) == 0)
            pickSignal (mainSignal);

        if (random.nextInt (20) == 0)
            pickSignal (sidechainSignal);

        for (int ch = 0; ch < c.mainChannels; ++ch)
        {
            // Both channels share the signal's phase but not its noise.
            auto signal = mainSignal;
            signal.fill (rig.mainChannel (ch), n, c.sampleRate, random);

            if (ch == c.mainChannels - 1)
                mainSignal = signal;
        }

        for (int ch = 0; ch < c.sidechainChannels; ++ch)
        {
            auto signal = sidechainSignal;
            signal.fill (rig.sidechainChannel (ch), n, c.sampleRate, random);

            if (ch == c.sidechainChannels - 1)
                sidechainSignal = signal;
        }

        // Between blocks: a few parameter changes, now and then a burst (a preset-like jump),
        // transport moves, a solo or a step drawn in the editor.
        const auto changes = random.nextInt (20) == 0 ? 20 + random.nextInt (40) : random.nextInt (4);

        for (int k = 0; k < changes; ++k)
            changeRandomParameter (processor, random, allowedBands);

        if (random.nextInt (30) == 0)
            processor.soloBand.store (random.nextBool() ? -1 : allowedBands[(size_t)random.nextInt ((int)allowedBands.size())]);

        if (random.nextInt (30) == 0)
            processor.setStep (allowedBands[(size_t)random.nextInt ((int)allowedBands.size())], random.nextInt (numSteps), drawValue (random));

        if (random.nextInt (25) == 0)
        {
            rig.playHead.playing = random.nextBool();
            const double tempos[] = {0.0, 1.0, 20.0, 90.0, 120.0, 174.0, 400.0, 999.0};
            rig.playHead.bpm = tempos[random.nextInt ((int)std::size (tempos))];

            if (random.nextBool())
                rig.playHead.ppq = random.nextDouble() * 64.0 - 8.0; // a loop jump, or pre-roll
        }

        // The message thread's turn: quality rebuilds and latency changes happen here.
        if (random.nextInt (10) == 0)
            processor.handleUpdateNowIfNeeded();

        rig.process (n);
        done += n;
        ++blocks;

        ASSERT_EQ (rig.nonFiniteBlocks, 0) << "block " << blocks << " of " << n << " samples";
        ASSERT_LT (rig.largestPeak, peakBound) << "block " << blocks << " of " << n << " samples";
    }

    EXPECT_EQ (rig.allocations, 0u);
}

INSTANTIATE_TEST_SUITE_P (HostSettings, SoakTest,
                          ::testing::Values (SoakCase{44100.0, 1, 0}, SoakCase{44100.0, 2, 2}, SoakCase{44100.0, 2, 1},
                                             SoakCase{48000.0, 2, 0}, SoakCase{48000.0, 1, 1}, SoakCase{48000.0, 2, 2},
                                             SoakCase{96000.0, 1, 2}, SoakCase{96000.0, 2, 0}, SoakCase{96000.0, 2, 1},
                                             SoakCase{192000.0, 2, 2}, SoakCase{192000.0, 1, 0}, SoakCase{192000.0, 2, 0}),
                          caseName);

// Every factory program loaded in turn from the message thread while the audio thread plays
// through it, so blocks also see programs half-way loaded.
class FactorySoak : public ::testing::TestWithParam<SoakCase>
{
};

TEST_P (FactorySoak, EveryProgramLoadedWhileAudioPlays)
{
    const auto& c = GetParam();
    const auto rate = c.sampleRate;
    HostRig rig (c.mainChannels, c.sidechainChannels);
    auto& processor = *rig.processor;
    rig.prepare (rate, 512);
    rig.playHead.playing = true;
    rig.playHead.bpm = 124.0;

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<int> badBlocks{0};
    std::atomic<std::size_t> allocations{0};
    std::atomic<float> loudest{0.0f};

    std::thread audio ([&]
                       {
                           juce::Random random (11);
                           TestSignal tone;
                           tone.frequency = 110.0;
                           tone.amplitude = 0.2f;
                           auto done = 0;

                           while (! stop.load())
                           {
                               const auto n = random.nextInt (10) == 0 ? 1 + random.nextInt (2048) : 512;

                               for (int ch = 0; ch < rig.mainChannels; ++ch)
                               {
                                   auto signal = tone;
                                   signal.fill (rig.mainChannel (ch), n, rate, random);

                                   if (ch == rig.mainChannels - 1)
                                       tone = signal;

                                   // Notes with an attack every quarter second, over a little noise.
                                   for (int i = 0; i < n; ++i)
                                   {
                                       const auto sinceNote = std::fmod ((double)(done + i) / rate, 0.25);
                                       rig.mainChannel (ch)[i] = rig.mainChannel (ch)[i] * (float)std::exp (-sinceNote * 8.0)
                                                                 + 0.02f * (random.nextFloat() - 0.5f);
                                   }
                               }

                               // A key on the sidechain with every note.
                               for (int ch = 0; ch < rig.sidechainChannels; ++ch)
                                   for (int i = 0; i < n; ++i)
                                   {
                                       const auto sinceNote = std::fmod ((double)(done + i) / rate, 0.25);
                                       rig.sidechainChannel (ch)[i] = 0.3f * (float)std::exp (-sinceNote * 30.0) * (random.nextFloat() - 0.5f);
                                   }

                               {
                                   const juce::ScopedLock lock (processor.getCallbackLock());

                                   if (! processor.isSuspended())
                                       rig.process (n);
                               }

                               if (rig.nonFiniteBlocks > 0 || rig.largestPeak >= peakBound)
                                   ++badBlocks;

                               loudest = std::max (loudest.load(), rig.largestPeak);
                               allocations += rig.allocations;
                               rig.clearFindings();
                               done += n;
                               ++blocks;
                           } });

    for (int program = 0; program < processor.getNumPrograms(); ++program)
    {
        processor.setCurrentProgram (program);

        // A quarter of a second of each sound, with the message thread's updates in between.
        const auto target = blocks.load() + (int)(0.25 * rate / 512.0) + 1;
        while (blocks.load() < target)
            pumpMessages (1);
    }

    stop = true;
    audio.join();

    EXPECT_EQ (badBlocks.load(), 0);
    EXPECT_EQ (allocations.load(), 0u);
    EXPECT_GT (loudest.load(), 0.01f);
}

INSTANTIATE_TEST_SUITE_P (HostSettings, FactorySoak,
                          ::testing::Values (SoakCase{48000.0, 2, 2}, SoakCase{44100.0, 1, 0}, SoakCase{96000.0, 2, 1}),
                          caseName);

// One bad sample from upstream (a NaN or an infinity, on the main input or the sidechain)
// must not leave the plug-in silent or broken for the rest of the session.
TEST (InputSoak, ANonFiniteSampleDoesNotStick)
{
    const float badValues[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};

    for (const auto kind : {kindEq, kindHarmonics, kindTransient, kindSaturation, kindWidth, kindDelay, kindReverb})
    {
        for (const auto bad : badValues)
        {
            for (const auto onSidechain : {false, true})
            {
                SCOPED_TRACE ("kind " + juce::String (kind) + ", " + juce::String (bad) + (onSidechain ? " on the sidechain" : " on the input"));

                HostRig rig (2, 2);
                auto& processor = *rig.processor;
                setParameter (processor, "b0on", 1.0f);
                setParameter (processor, "b0kind", (float)kind);
                setParameter (processor, "b0gain", 9.0f);
                setParameter (processor, "b0dyn", -6.0f);
                setParameter (processor, "b0sc", 1.0f);
                setParameter (processor, "resoOn", 1.0f);
                setParameter (processor, "autoGain", 1.0f);
                processor.handleUpdateNowIfNeeded();
                rig.prepare (48000.0, 512);

                juce::Random random (2);
                auto lastBlockPeak = 0.0f;

                for (int block = 0; block < 60; ++block)
                {
                    for (int ch = 0; ch < 4; ++ch)
                        for (int i = 0; i < 512; ++i)
                            rig.buffer.setSample (ch, i, 0.2f * (random.nextFloat() - 0.5f));

                    if (block == 10)
                        rig.buffer.setSample (onSidechain ? 2 : 0, 100, bad);

                    rig.clearFindings();
                    rig.process (512);
                    ASSERT_EQ (rig.nonFiniteBlocks, 0) << "block " << block;
                    lastBlockPeak = rig.largestPeak;
                }

                EXPECT_GT (lastBlockPeak, 0.01f);
                EXPECT_TRUE (std::isfinite (processor.inputPeak.load()));
                EXPECT_TRUE (std::isfinite (processor.outputPeak.load()));
            }
        }
    }
}
