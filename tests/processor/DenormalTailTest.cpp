// Long tails into silence: reverb, delay feedback, resonant filters, the harmonics chain and
// the suppressor all decay toward nothing. On the way their states must reach exact zero or
// stay normal floats; a subnormal state would make every following sample slow.

#include "processor/ParameterIds.h"
#include "processor/SylvaretProcessor.h"
#include "tests/helpers/TestHelpers.h"
#include "tests/processor/HostRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace testing_helpers;

namespace
{
// Collects where subnormal floats sit, by the name of the state that holds them.
struct SubnormalScan
{
    // Holds at most one entry per scanned range, because add stops at the first subnormal it
    // meets.
    juce::StringArray found;
    // Counts every float handed to add, including those behind an early return, so the test can
    // prove that the scan covered real data.
    std::size_t scanned = 0;

    // Reports only the first hit, so a long ring full of subnormals yields one readable name
    // instead of thousands. Zero, normal, infinite and NaN values all pass here; finiteness has to
    // be checked elsewhere.
    void add (const juce::String& name, const float* values, std::size_t count)
    {
        scanned += count;

        for (std::size_t i = 0; i < count; ++i)
            if (std::fpclassify (values[i]) == FP_SUBNORMAL)
            {
                found.add (name + "[" + juce::String ((int)i) + "]");
                return;
            }
    }

    // Views a whole state struct as a flat run of floats, so a 16-byte record is scanned as four
    // values. T must hold floats and nothing else: an int member with the value 5, for example,
    // has the bit pattern of a subnormal float and would be reported as one.
    template <typename T>
    void addRecord (const juce::String& name, const T& record)
    {
        // Checks the size only. It cannot tell a float from another four-byte member, so that part
        // of the rule rests with the caller.
        static_assert (sizeof (T) % sizeof (float) == 0);
        add (name, reinterpret_cast<const float*> (&record), sizeof (T) / sizeof (float));
    }

    // The channel number is joined straight to the name, so sample 7 of channel 1 in
    // "dryDelayRing" is reported as "dryDelayRing1[7]".
    void addBuffer (const juce::String& name, const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            add (name + juce::String (ch), buffer.getReadPointer (ch), (std::size_t)buffer.getNumSamples());
    }
};

// The list of states is kept by hand. A new filter, envelope or ring in the engine is not checked
// until it is added here. Single floats are passed by address with a count of 1 and so show up
// with the index [0].
void scanEngine (const BandEngine& engine, SubnormalScan& scan)
{
    // Walks all bands, whether or not longTails has switched them on.
    for (int b = 0; b < numBands; ++b)
    {
        const auto& s = engine.bands[(size_t)b];
        // Gives names such as "band3.filterState[2]", which lead from a failure message straight
        // to the band and the member.
        const auto band = "band" + juce::String (b) + ".";

        scan.addRecord (band + "filterState", s.filterState);
        scan.addRecord (band + "onePoleState", s.onePoleState);
        scan.addRecord (band + "detectorState", s.detectorState);
        scan.add (band + "envelopes", &s.envelope, 1);
        scan.add (band + "fastEnvelope", &s.fastEnvelope, 1);
        scan.add (band + "slowEnvelope", &s.slowEnvelope, 1);
        scan.add (band + "transient", &s.transient, 1);
        scan.addRecord (band + "splitState", s.splitState);
        scan.addRecord (band + "postHighPassState", s.postHighPassState);
        scan.addRecord (band + "postLowPassState", s.postLowPassState);
        scan.addRecord (band + "hilbertState", s.hilbertState);
        scan.add (band + "punchWeightedGain", &s.punchWeightedGain, 1);
        scan.add (band + "punchWeight", &s.punchWeight, 1);
        scan.addRecord (band + "bellState", s.bellState.state);
        scan.addRecord (band + "haasFilterState", s.haasFilterState);
        scan.addRecord (band + "delayFilterState", s.delayFilterState);
        scan.addRecord (band + "delayFeedbackState", s.delayFeedbackState);
        scan.addRecord (band + "reverbFilterState", s.reverbFilterState);
    }

    for (size_t i = 0; i < engine.delayLines.size(); ++i)
        scan.add ("delayLine" + juce::String ((int)i), engine.delayLines[i].data(), engine.delayLines[i].size());

    for (size_t i = 0; i < engine.preDelayLines.size(); ++i)
        scan.add ("preDelayLine" + juce::String ((int)i), engine.preDelayLines[i].data(), engine.preDelayLines[i].size());

    scan.add ("haasLines", engine.haasLines.data(), engine.haasLines.size());
    scan.addBuffer ("dryDelayRing", engine.dryDelayRing);
    scan.addBuffer ("wetDelayRing", engine.wetDelayRing);
    scan.addBuffer ("harmonicsBus", engine.harmonicsBus);

    const auto& pf = engine.pitchFollowState;
    scan.addRecord ("pitchFollow.bandPassState", pf.bandPassState);
    scan.addRecord ("pitchFollow.highPassState", pf.highPassState);
    scan.addRecord ("pitchFollow.hilbertState", pf.hilbertState);
    scan.add ("pitchFollow.voicing", &pf.voicing, 1);

    const auto& layer = engine.layerFilterState;
    scan.addRecord ("layer.highPass", layer.highPass);
    scan.addRecord ("layer.lowPass", layer.lowPass);
    scan.add ("layer.punchFast", &layer.punchFast, 1);
    scan.add ("layer.punchSlow", &layer.punchSlow, 1);
    scan.add ("layer.punchAmount", &layer.punchAmount, 1);
    scan.addRecord ("listenFilterState", engine.listenFilterState);
    scan.add ("autoGain.inputPower", &engine.autoGainState.inputPower, 1);
    scan.add ("autoGain.outputPower", &engine.autoGainState.outputPower, 1);

    const auto& reso = engine.resonanceSuppressor;
    // Both channels are scanned in the mono case too.
    for (int c = 0; c < 2; ++c)
    {
        scan.add ("reso.inputRing" + juce::String (c), reso.inputRing[(size_t)c].data(), reso.inputRing[(size_t)c].size());
        scan.add ("reso.outputRing" + juce::String (c), reso.outputRing[(size_t)c].data(), reso.outputRing[(size_t)c].size());
    }

    scan.add ("reso.smoothedCut", reso.smoothedCut.data(), reso.smoothedCut.size());
    scan.add ("reso.smoothedLift", reso.smoothedLift.data(), reso.smoothedLift.size());

    scan.add ("pitchDetector.ring", engine.pitchDetector.ring.data(), engine.pitchDetector.ring.size());
    scan.addRecord ("pitchDetector.antiAliasState", engine.pitchDetector.antiAliasState);
}

// Every tail the plug-in can make, each as long as its controls allow.
void longTails (SylvaretProcessor& p)
{
    const auto set = [&p] (int band, const char* suffix, float value)
    { setParameter (p, bandParameterId (band, suffix), value); };

    // Sets only the switch, the kind and the frequency. Whatever else a band needs must follow as
    // separate set calls, or it keeps its current value.
    const auto on = [&] (int band, int kind, float hz)
    {
        set (band, "on", 1.0f);
        set (band, "kind", (float)kind);
        set (band, "freq", hz);
    };

    on (0, kindEq, 45.0f); // a narrow, ringing bell
    set (0, "gain", 12.0f);
    set (0, "q", 18.0f);
    on (1, kindEq, 8000.0f); // a resonant 48 dB/oct high cut
    set (1, "type", 4.0f);
    set (1, "slope", 5.0f);
    set (1, "q", 18.0f);
    on (2, kindHarmonics, 200.0f);
    set (2, "gain", 24.0f);
    on (3, kindSaturation, 1000.0f);
    set (3, "gain", 18.0f);
    // Two delay bands share the same dfb but differ in dtime, and only the second sets dpp, so
    // both arrangements decay within one run.
    on (4, kindDelay, 600.0f);
    set (4, "dfb", 0.95f);
    set (4, "dtime", 0.0f);
    set (4, "gain", 6.0f);
    on (5, kindDelay, 3000.0f);
    set (5, "dfb", 0.95f);
    set (5, "dpp", 1.0f);
    set (5, "dtime", 4.0f);
    on (6, kindReverb, 1000.0f);
    set (6, "rsize", 1.0f);
    set (6, "rdamp", 0.0f);
    set (6, "gain", 6.0f);
    on (7, kindWidth, 2000.0f);
    set (7, "haas", 15.0f);
    set (7, "gain", 6.0f);
    on (8, kindTransient, 500.0f);
    set (8, "tmode", 1.0f);
    set (8, "gain", 9.0f);
    set (8, "sus", -9.0f);

    // These switches belong to no band. They are turned on so that the suppressor, pitch-follow
    // and auto-gain states read by scanEngine are put to work as well.
    for (const auto* id : {"resoOn", "pfOn", "autoGain"})
        setParameter (p, id, 1.0f);

    setParameter (p, "resoLift", 0.5f);
    setParameter (p, "layerLow", 100.0f);
    setParameter (p, "layerHigh", 8000.0f);
    setParameter (p, "layerPunch", 0.7f);
    setParameter (p, "layerWidth", 1.5f);
    setParameter (p, "pfAmount", 1.0f);
}

struct TailCase
{
    double sampleRate;
    int channels;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// TailCase.
void PrintTo (const TailCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, " << c.channels << " channels";
}
} // namespace

class DenormalTailTest : public ::testing::TestWithParam<TailCase>
{
};

TEST_P (DenormalTailTest, StatesReachZeroOrStayNormalInSilence)
{
    const auto& c = GetParam();
    HostRig rig (c.channels, 0);
    longTails (*rig.processor);
    // Runs any pending asynchronous update at once, so that prepare starts with the settings from
    // longTails already handled rather than waiting for a message loop.
    rig.processor->handleUpdateNowIfNeeded();
    rig.prepare (c.sampleRate, 512);

    // The fixed seed makes the noise, and with it a failure, repeatable.
    juce::Random random (5);
    TestSignal tone;
    tone.frequency = 110.0;
    tone.amplitude = 0.5f;
    // Rounded up, so the stretches are never shorter than stated: 48000 / 512 = 93.75 becomes 94,
    // which gives 188 loud blocks and 940 silent ones.
    const auto blocksPerSecond = (int)std::ceil (c.sampleRate / 512.0);

    // Two seconds of a loud tone with noise, to fill every line and state.
    for (int b = 0; b < 2 * blocksPerSecond; ++b)
    {
        for (int ch = 0; ch < c.channels; ++ch)
        {
            // Each channel fills from its own copy, so all channels start the block at the same
            // point of the tone.
            auto signal = tone;
            signal.fill (rig.mainChannel (ch), 512, c.sampleRate, random);

            // Adds noise between -0.1 and 0.1. Each channel draws its own values, so left and
            // right differ in the stereo cases.
            for (int i = 0; i < 512; ++i)
                rig.mainChannel (ch)[i] += 0.2f * (random.nextFloat() - 0.5f);

            // The advanced tone is stored once per block, after the last channel; storing it
            // earlier would make the next channel start a block late.
            if (ch == c.channels - 1)
                tone = signal;
        }

        rig.process (512);
    }

    // Ten seconds of digital silence: the tails decay on their own.
    for (int b = 0; b < 10 * blocksPerSecond; ++b)
    {
        // Processing is in place, so these channels still hold the previous output. Without
        // clearing them in every block, the tail would be fed back in as input.
        for (int ch = 0; ch < c.channels; ++ch)
            juce::FloatVectorOperations::clear (rig.mainChannel (ch), 512);

        rig.process (512);
    }

    // Needed beside the scan, since NaN and infinity do not count as subnormal and would slip
    // through it.
    EXPECT_EQ (rig.nonFiniteBlocks, 0);
    EXPECT_EQ (rig.allocations, 0u);

    SubnormalScan scan;
    scanEngine (rig.processor->engine, scan);

    // Guards against an empty pass: if the rings had no size, the scan would find nothing and the
    // next check would succeed without meaning.
    EXPECT_GT (scan.scanned, 100000u);
    EXPECT_TRUE (scan.found.isEmpty()) << scan.found.joinIntoString (", ");

    // The output itself must not be left hanging in the subnormal range either.
    for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_NE (std::fpclassify (rig.mainChannel (ch)[i]), FP_SUBNORMAL);
}

// Test names may hold only letters, digits and underscores, so the text from PrintTo cannot serve.
// Names must also be unique: 48000 Hz with two channels gives "48000Stereo", and a second case
// with the same rate and layout would clash.
std::string tailCaseName (const ::testing::TestParamInfo<TailCase>& info)
{
    return std::to_string ((int)info.param.sampleRate) + (info.param.channels == 1 ? "Mono" : "Stereo");
}

INSTANTIATE_TEST_SUITE_P (Tails, DenormalTailTest,
                          ::testing::Values (TailCase{48000.0, 2}, TailCase{44100.0, 1}, TailCase{96000.0, 2}),
                          tailCaseName);
