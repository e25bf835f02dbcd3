#include "processor/ParameterIds.h"
#include "processor/StepPatterns.h"
#include "processor/SylvaretProcessor.h"
#include "tests/helpers/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace testing_helpers;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Every band on with the kinds cycling, and the global stages on, so each parameter is read by
// a stage that runs.
void switchEverythingOn (SylvaretProcessor& p)
{
    for (int b = 0; b < numBands; ++b)
    {
        const auto id = [b] (const char* suffix)
        { return bandParamId (b, suffix); };
        setParameter (p, id ("on"), 1.0f);
        setParameter (p, id ("kind"), (float)(b % 7));
        setParameter (p, id ("type"), (float)(b % 8));
        setParameter (p, id ("gain"), b % 2 == 0 ? 6.0f : -6.0f);
        setParameter (p, id ("harm"), 0.5f);
        setParameter (p, id ("dyn"), -6.0f);
        setParameter (p, id ("mot"), 0.5f);
        setParameter (p, id ("haas"), 5.0f);
        setParameter (p, id ("track"), (float)(b % 2));
    }

    for (const auto* id : {"resoOn", "layerOn", "pfOn"})
        setParameter (p, id, 1.0f);

    setParameter (p, "quality", 0.0f);
    setParameter (p, "mix", 0.8f);
}

// What the engine was handed, one value per parameter in the host's order ("quality" is not
// part of the snapshot and reads as 0).
std::vector<float> snapshotValues (const EngineParams& e)
{
    std::vector<float> v;

    for (const auto& b : e.bands)
        for (const auto x : {(float)b.on, (float)b.type, b.freq, b.gain, b.q, (float)b.slope, (float)b.place,
                             (float)b.target, b.dyn, b.thr, b.att, b.rel, (float)b.sc, b.harm, (float)b.character,
                             b.mot, (float)b.track, (float)b.kind, (float)b.hmode, b.sus, (float)b.byp, (float)b.tmode,
                             b.tatk, b.tdec, b.haas, (float)b.dtime, b.dfb, (float)b.dpp, b.rsize, b.rdamp, b.rpre})
            v.push_back (x);

    for (const auto x : {e.out, e.mix, (float)e.autoGain, (float)e.delta, (float)e.resoOn, e.resoDepth, e.resoSharp,
                         e.resoSelect, e.resoLo, e.resoHi, e.resoAtt, e.resoRel, (float)e.resoListen, (float)e.layerOn,
                         e.layerDb, e.layerLow, e.layerHigh, e.layerWidth, e.layerPunch, (float)e.layerSolo, (float)e.pfOn,
                         e.pfAmount, e.pfH[0], e.pfH[1], e.pfH[2], e.pfH[3], e.pfH[4], e.pfLow, e.pfHigh, (float)e.motRate,
                         e.motSmooth, 0.0f, e.resoLift})
        v.push_back (x);

    for (const auto x : e.steps)
        v.push_back (x);

    return v;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

class HostileParameterValue : public ::testing::TestWithParam<float>
{
protected:
    void SetUp() override
    {
        switchEverythingOn (*p);
        p->handleUpdateNowIfNeeded();
        p->setRateAndBufferSizeDetails (rate, blockSize);
        p->prepareToPlay (rate, blockSize);

        // Past the suppressor's latency, so every block that follows carries sound.
        for (int i = 0; i < 16; ++i)
            process();
    }

    // One block of noise, as a host sends it after a parameter change.
    void process()
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.25f * (random.nextFloat() * 2.0f - 1.0f));

        p->processBlock (buffer, midi);
    }

    // As JUCE's VST3 client hands on a value from a host's automation or setParamNormalized,
    // then the message thread's asynchronous update.
    void send (juce::AudioProcessorParameter& parameter, float normalised)
    {
        parameter.setValueNotifyingHost (normalised);
        p->handleUpdateNowIfNeeded();
    }

    std::unique_ptr<SylvaretProcessor> p = std::make_unique<SylvaretProcessor>();
    juce::AudioBuffer<float> buffer{2, blockSize};
    juce::MidiBuffer midi;
    juce::Random random{99};
};
} // namespace

// Whatever a host sends to any parameter, the engine is handed values inside the parameter's
// range, the output stays finite, and the sound is back once the value is sane again. A value
// that is no number changes nothing the engine sees.
TEST_P (HostileParameterValue, EveryParameterStaysInRangeAndTheSoundRecovers)
{
    const auto hostile = GetParam();
    const auto& parameters = p->getParameters();
    ASSERT_EQ (parameters.size(), numParameters);

    for (int index = 0; index < numParameters; ++index)
    {
        auto& parameter = *parameters[index];
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameter);
        ASSERT_NE (ranged, nullptr);
        const auto& range = ranged->getNormalisableRange();
        SCOPED_TRACE (ranged->getParameterID().toStdString());

        const auto original = parameter.getValue();
        const auto before = snapshotValues (p->engineParams);

        send (parameter, hostile);
        process();

        ASSERT_TRUE (allFinite (buffer)) << "while the value is hostile";

        const auto seen = snapshotValues (p->engineParams);
        EXPECT_TRUE (std::isfinite (seen[(size_t)index]));
        EXPECT_GE (seen[(size_t)index], range.start);
        EXPECT_LE (seen[(size_t)index], range.end);

        if (std::isnan (hostile))
        {
            // A choice parameter rounds a NaN to one of its items itself; every other one keeps
            // the NaN as its raw value, which must change nothing the engine sees.
            const auto raw = p->parameters.getRawParameterValue (ranged->getParameterID())->load();

            for (size_t i = 0; i < seen.size(); ++i)
                if (i != (size_t)index || std::isnan (raw))
                    ASSERT_EQ (seen[i], before[i]) << "a value that is no number reached the engine at " << i;

            EXPECT_GT (buffer.getRMSLevel (0, 0, blockSize), 1.0e-4f) << "the sound stopped";
        }

        send (parameter, original);
        process();
        process();

        ASSERT_TRUE (allFinite (buffer)) << "after the value is sane again";
    }

    // Every parameter is back where it was: the sound is too.
    for (int i = 0; i < 8; ++i)
        process();

    EXPECT_TRUE (allFinite (buffer));
    EXPECT_GT (buffer.getRMSLevel (0, 0, blockSize), 1.0e-3f);
}

INSTANTIATE_TEST_SUITE_P (HostileValues, HostileParameterValue, ::testing::Values (notANumber, infinity, -infinity, -0.5f, 1.5f),
                          [] (const ::testing::TestParamInfo<float>& info)
                          {
                              const auto v = info.param;
                              return std::isnan (v) ? std::string ("NaN") : v == infinity ? std::string ("PlusInfinity")
                                                                        : v == -infinity  ? std::string ("MinusInfinity")
                                                                        : v < 0.0f        ? std::string ("BelowZero")
                                                                                          : std::string ("AboveOne");
                          });

// A value that is no number keeps the last one the engine had, even before the first block:
// the last one is then the default. Written into the raw values directly, as JUCE's choice
// parameters would otherwise round a NaN to an item before the processor sees it.
TEST (HostileValues, RawValuesThatAreNoNumberBeforeTheFirstBlockReadAsTheDefaults)
{
    auto p = std::make_unique<SylvaretProcessor>();

    for (auto* parameter : p->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            p->parameters.getRawParameterValue (ranged->getParameterID())->store (notANumber);

    p->handleUpdateNowIfNeeded();
    p->setRateAndBufferSizeDetails (rate, blockSize);
    p->prepareToPlay (rate, blockSize);
    EXPECT_EQ (p->currentQuality, 1);
    EXPECT_EQ (p->getLatencySamples(), 0);

    juce::AudioBuffer<float> buffer (2, blockSize);
    fillSine (buffer, 440.0, rate, 0.5f);
    const juce::AudioBuffer<float> input (buffer);
    juce::MidiBuffer midi;
    p->processBlock (buffer, midi);

    const auto fresh = std::make_unique<SylvaretProcessor>();
    const auto& parameters = fresh->getParameters();
    const auto seen = snapshotValues (p->engineParams);

    for (int index = 0; index < numParameters; ++index)
    {
        if (index == numBands * bandParamCount + gQuality)
            continue;

        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        EXPECT_FLOAT_EQ (seen[(size_t)index], ranged->convertFrom0to1 (ranged->getDefaultValue())) << ranged->getParameterID();
    }

    // At the defaults the plug-in hands the input back untouched.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i));
}

// "quality" is read outside the snapshot: it always names one of the three factors, and a raw
// value that is no number keeps the oversampling the engine has.
TEST (HostileValues, OversamplingFollowsOnlySaneQualityValues)
{
    auto p = std::make_unique<SylvaretProcessor>();
    p->setRateAndBufferSizeDetails (rate, blockSize);
    p->prepareToPlay (rate, blockSize);
    auto* quality = p->parameters.getParameter ("quality");
    auto* raw = p->parameters.getRawParameterValue ("quality");

    const auto expectQuality = [&] (int expected, const char* what)
    {
        p->handleUpdateNowIfNeeded();
        EXPECT_EQ (p->currentQuality, expected) << what;
        EXPECT_EQ (p->engine.bands[0].oversampler->getOversamplingFactor(), (size_t)(2 << expected)) << what;
    };

    quality->setValueNotifyingHost (1.5f);
    expectQuality (2, "1.5");
    quality->setValueNotifyingHost (-infinity);
    expectQuality (0, "-inf");
    quality->setValueNotifyingHost (infinity);
    expectQuality (2, "+inf");
    quality->setValueNotifyingHost (notANumber);
    expectQuality (0, "NaN, which the choice rounds to its first item");

    quality->setValueNotifyingHost (0.5f);
    expectQuality (1, "0.5");
    raw->store (notANumber);
    p->parameterChanged ("quality", notANumber);
    expectQuality (1, "raw NaN");
    raw->store (1.0e30f);
    p->parameterChanged ("quality", 1.0e30f);
    expectQuality (2, "raw 1e30");

    raw->store (notANumber);
    p->prepareToPlay (rate, blockSize);
    EXPECT_EQ (p->currentQuality, 2);
}

// A band's own pattern starts from the shared one: a shared step that is no number must not
// become a step of the band's own, nor text that reads back as something else.
TEST (HostileValues, AnOwnPatternNeverTakesOverAStepThatIsNoNumber)
{
    auto p = std::make_unique<SylvaretProcessor>();
    p->parameters.getParameter ("mot3")->setValueNotifyingHost (notANumber);
    p->parameters.getParameter ("mot4")->setValueNotifyingHost (infinity);

    EXPECT_TRUE (std::isfinite (p->getStep (0, 3)));

    p->setStep (0, 0, 0.5f);

    for (int k = 0; k < numSteps; ++k)
    {
        EXPECT_TRUE (std::isfinite (p->getStep (0, k))) << k;
        EXPECT_GE (p->getStep (0, k), 0.0f) << k;
        EXPECT_LE (p->getStep (0, k), 1.0f) << k;
    }

    std::array<float, numSteps> readBack{};
    ASSERT_TRUE (parseStepsText (p->parameters.state[stepsPropertyId (0)].toString(), readBack));

    for (int k = 0; k < numSteps; ++k)
        EXPECT_FLOAT_EQ (readBack[(size_t)k], p->getStep (0, k)) << k;
}
