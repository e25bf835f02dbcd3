#include "editor/SpectrumView.h"

#include "EditorTestHelpers.h"
#include "editor/EditorHelpers.h"
#include "editor/Look.h"

#include <gtest/gtest.h>

using namespace editor_testing;

namespace
{
struct SpectrumFixture : public ::testing::Test
{
    SpectrumFixture()
    {
        view.setBounds (0, 0, 1156, 486);
    }

    int indexNearest (float hz) const
    {
        int best = 0;

        for (int i = 0; i < view.numPoints; ++i)
            if (std::abs (std::log (view.displayFrequencies[(size_t)i] / hz)) < std::abs (std::log (view.displayFrequencies[(size_t)best] / hz)))
                best = i;

        return best;
    }

    static int peakIndex (const std::vector<float>& values)
    {
        return (int)std::distance (values.begin(), std::max_element (values.begin(), values.end()));
    }

    PreparedProcessor host;
    SylvaretProcessor& processor = host.processor;
    ui::Look look;
    ui::SpectrumView view{processor, look};
};

TEST_F (SpectrumFixture, DisplayPointsSpanTwentyHertzToTwentyKilohertz)
{
    EXPECT_EQ (view.numPoints, 578);
    EXPECT_EQ (view.plotArea, juce::Rectangle<float> (0.0f, 0.0f, 1156.0f, 468.0f));
    EXPECT_NEAR (view.displayFrequencies.front(), 20.0f, 1e-3f);
    EXPECT_NEAR (view.displayFrequencies.back(), 20000.0f, 0.1f);
    EXPECT_NEAR (view.frequencyToX (20.0f), 0.0f, 1e-3f);
    EXPECT_NEAR (view.frequencyToX (20000.0f), 1156.0f, 1e-2f);
    EXPECT_NEAR (view.xToFrequency (view.frequencyToX (1234.0f)), 1234.0f, 0.05f);
    EXPECT_NEAR (view.frequencyToX (0.0f), view.frequencyToX (1.0f), 1e-4f);
    EXPECT_NEAR (view.analyserDbToY (6.0f), 0.0f, 1e-4f);
    EXPECT_NEAR (view.analyserDbToY (-96.0f), 468.0f, 1e-3f);

    view.setBounds (0, 0, 100, 10);
    EXPECT_EQ (view.numPoints, 64);
    EXPECT_EQ (view.plotArea.getHeight(), 0.0f);
}

TEST_F (SpectrumFixture, DisplayRangeIsClampedToItsFourSteps)
{
    struct Case
    {
        int setting;
        float range;
    };

    for (const auto& c : {Case{-2, 6.0f}, Case{0, 6.0f}, Case{1, 12.0f}, Case{2, 18.0f}, Case{3, 30.0f}, Case{9, 30.0f}})
    {
        processor.parameters.state.setProperty ("anaRange", c.setting, nullptr);
        EXPECT_EQ (view.displayRange(), c.range);
        EXPECT_NEAR (view.yToGain (view.gainToY (c.range)), c.range, 1e-4f);
        EXPECT_NEAR (view.gainToY (0.0f), 234.0f, 1e-4f);
    }
}

TEST_F (SpectrumFixture, ANeverWrittenRingDrawsNothing)
{
    view.tick (1.0 / 60.0);
    EXPECT_FALSE (view.inputCurve.valid);
    EXPECT_FALSE (view.outputCurve.valid);
    EXPECT_FALSE (view.sidechainCurve.valid);
    EXPECT_FALSE (view.layerCurve.valid);
}

TEST_F (SpectrumFixture, ASinePeaksAtItsOwnPosition)
{
    for (const auto hz : {100.0, 1000.0, 7000.0})
    {
        SylvaretProcessor fresh;
        fresh.prepareToPlay (48000.0, 512);
        ui::SpectrumView sineView (fresh, look);
        sineView.setBounds (0, 0, 1156, 486);

        pushSine (fresh.preFifo, hz, 48000.0, 0.5f, 16384);

        for (int frame = 0; frame < 10; ++frame)
            sineView.tick (0.05);

        ASSERT_TRUE (sineView.inputCurve.valid);
        const auto peak = peakIndex (sineView.inputCurve.display);
        EXPECT_NEAR (std::log2 (sineView.displayFrequencies[(size_t)peak] / hz), 0.0, 0.05) << hz;
        EXPECT_GT (sineView.inputCurve.display[(size_t)peak], -40.0f) << hz;
        EXPECT_LT (sineView.inputCurve.display[(size_t)peak], 6.0f) << hz;
        EXPECT_FALSE (sineView.outputCurve.valid);
        fresh.releaseResources();
    }
}

// Silence reads -140 dB before the tilt; up to 4.5 dB per octave that stays on the -120 dB
// floor everywhere, while 6 dB per octave lifts the top octaves just above it (still far
// below the plot's -96 dB bottom).
TEST_F (SpectrumFixture, SilenceRestsAtOrNearTheFloor)
{
    std::vector<float> zeros (8192, 0.0f);
    processor.postFifo.push (zeros.data(), (int)zeros.size());

    for (const auto tilt : {0.0, 4.5, 6.0})
    {
        processor.parameters.state.setProperty ("anaTilt", tilt, nullptr);
        view.tick (0.1);
        ASSERT_TRUE (view.outputCurve.valid);

        for (int i = 0; i < view.numPoints; ++i)
        {
            const auto f = view.displayFrequencies[(size_t)i];
            const auto expected = std::max (-120.0, -140.0 + tilt * std::log2 (f / 1000.0));
            ASSERT_NEAR (view.outputCurve.raw[(size_t)i], expected, 1e-3) << tilt << " at " << f;
            ASSERT_LT (view.outputCurve.raw[(size_t)i], -96.0f);
        }
    }
}

TEST_F (SpectrumFixture, TiltLiftsHighsAndLowersLows)
{
    processor.parameters.state.setProperty ("anaTilt", 0.0, nullptr);
    pushNoise (processor.preFifo, 0.5f, 8192, 3);
    view.tick (0.1);
    const auto flat = view.inputCurve.raw;

    processor.parameters.state.setProperty ("anaTilt", 4.5, nullptr);
    view.tick (0.1);
    const auto tilted = view.inputCurve.raw;

    const auto atTop = (size_t)(view.numPoints - 1);
    EXPECT_NEAR (tilted[atTop] - flat[atTop], 4.5 * std::log2 (20.0), 0.05);
    EXPECT_NEAR (tilted[0] - flat[0], 4.5 * std::log2 (0.02), 0.05);
}

TEST_F (SpectrumFixture, CurvesRiseQuicklyAndFallAtTheChosenSpeed)
{
    pushSine (processor.preFifo, 1000.0, 48000.0, 0.5f, 8192);
    const auto i = (size_t)indexNearest (1000.0f);

    view.tick (0.012); // one time constant: 1 - 1/e of the way up
    const auto target = 0.25f * view.inputCurve.raw[i - 1] + 0.5f * view.inputCurve.raw[i] + 0.25f * view.inputCurve.raw[i + 1];
    EXPECT_NEAR (view.inputCurve.display[i], -120.0f + (target + 120.0f) * (1.0f - std::exp (-1.0f)), 0.05f);

    for (int frame = 0; frame < 20; ++frame)
        view.tick (0.05);

    EXPECT_NEAR (view.inputCurve.display[i], target, 0.01f);

    std::vector<float> zeros (8192, 0.0f);
    processor.preFifo.push (zeros.data(), (int)zeros.size());

    for (const auto& [speed, rate] : {std::pair<int, float>{0, 16.0f}, {1, 34.0f}, {2, 80.0f}})
    {
        processor.parameters.state.setProperty ("anaSpeed", speed, nullptr);
        const auto before = view.inputCurve.display[i];
        view.tick (0.1);
        EXPECT_NEAR (before - view.inputCurve.display[i], 0.1f * rate, 1e-3f) << "speed " << speed;
    }
}

TEST_F (SpectrumFixture, SourcesFollowTheirSwitchesAndConditions)
{
    pushNoise (processor.preFifo, 0.3f, 8192, 1);
    pushNoise (processor.sidechainFifo, 0.3f, 8192, 2);
    pushNoise (processor.layerFifo, 0.3f, 8192, 3);

    view.tick (0.02);
    EXPECT_TRUE (view.inputCurve.valid);
    EXPECT_FALSE (view.sidechainCurve.valid); // no sidechain signal present
    EXPECT_FALSE (view.layerCurve.valid);     // the layer is silent

    processor.sidechainActive = true;
    processor.engine.layerLevel = 0.01f;
    view.tick (0.02);
    EXPECT_TRUE (view.sidechainCurve.valid);
    EXPECT_TRUE (view.layerCurve.valid);

    processor.parameters.state.setProperty ("anaPre", false, nullptr);
    processor.parameters.state.setProperty ("anaSc", false, nullptr);
    view.tick (0.02);
    EXPECT_FALSE (view.inputCurve.valid);
    EXPECT_FALSE (view.sidechainCurve.valid);
    EXPECT_TRUE (view.layerCurve.valid);

    processor.sidechainActive = false;
    processor.engine.layerLevel = 0.0f;
}

TEST_F (SpectrumFixture, FreezeHoldsTheFirstValidOutputUntilReleased)
{
    view.freeze = true;
    view.tick (0.02);
    EXPECT_FALSE (view.frozenCurve.valid); // nothing to hold before output audio

    pushSine (processor.postFifo, 500.0, 48000.0, 0.5f, 8192);
    view.tick (0.05);
    ASSERT_TRUE (view.frozenCurve.valid);
    const auto held = view.frozenCurve.display;

    pushSine (processor.postFifo, 5000.0, 48000.0, 0.5f, 8192);
    view.tick (0.05);
    EXPECT_EQ (view.frozenCurve.display, held);

    view.freeze = false;
    view.tick (0.05);
    EXPECT_FALSE (view.frozenCurve.valid);
}

// What the view draws must be what the engine's filter does.
TEST_F (SpectrumFixture, BandCurvesEqualTheToolkitResponseAtEveryDisplayPoint)
{
    const BandSetup cases[] = {
        {kindEq, 0, 1000.0f, 9.0f, 2.0f, 1}, {kindEq, 1, 150.0f, -6.0f, 0.7f, 1}, {kindEq, 3, 80.0f, 0.0f, 0.7071f, 0}, {kindEq, 3, 80.0f, 0.0f, 1.5f, 2}, {kindEq, 4, 9000.0f, 0.0f, 0.7071f, 5}, {kindEq, 5, 2500.0f, 0.0f, 3.0f, 1}, {kindEq, 7, 1000.0f, 6.0f, 0.7f, 1}, {kindWidth, 2, 4000.0f, 6.0f, 0.2f, 1}, {kindDelay, 4, 700.0f, -10.0f, 1.0f, 1}};

    const auto fs = processor.sampleRate.load();

    for (const auto& c : cases)
    {
        setBand (processor, 0, c);

        const auto isCut = c.kind == kindEq && c.type >= 3 && c.type <= 6;
        const auto type = c.kind == kindEq ? c.type : (c.type == 1 || c.type == 2 ? c.type : 0);
        const auto design = designFilter (type, c.freq, isCut ? 0.0f : c.gain,
                                          c.kind == kindEq ? c.q : std::max (c.q, 0.3f),
                                          c.kind == kindEq ? c.slope : 3, fs);
        const auto& curve = view.bandCurve (0, false);
        ASSERT_EQ ((int)curve.size(), view.numPoints);

        for (int i = 0; i < view.numPoints; ++i)
        {
            const auto expected = filterMagnitudeDb (design, view.displayFrequencies[(size_t)i], fs);
            ASSERT_NEAR (curve[(size_t)i], expected, 0.01f + 2e-3f * std::abs (expected))
                << "kind " << c.kind << " type " << c.type << " at " << view.displayFrequencies[(size_t)i];
        }
    }
}

TEST_F (SpectrumFixture, CachedCurvesFollowDesignChangesAndTheSampleRate)
{
    setBand (processor, 3, {kindEq, 0, 1000.0f, 6.0f, 1.0f, 1});
    const auto peak = (size_t)indexNearest (1000.0f);

    const auto first = view.bandCurve (3, false);
    EXPECT_TRUE (view.curveCache[3].valid);
    EXPECT_EQ (view.bandCurve (3, false), first);

    setPlain (processor, "b3gain", -6.0f);
    EXPECT_LT (view.bandCurve (3, false)[peak], -5.0f);

    processor.prepareToPlay (96000.0, 512);
    const auto& at96 = view.bandCurve (3, false);
    EXPECT_EQ (view.warpedSampleRate, 96000.0);
    EXPECT_NEAR (at96[peak], filterMagnitudeDb (designFilter (0, 1000.0f, -6.0f, 1.0f, 1, 96000.0), view.displayFrequencies[peak], 96000.0), 0.01f);
}

TEST_F (SpectrumFixture, LiveCurvesFollowTheEnginesValues)
{
    setBand (processor, 5, {kindSaturation, 0, 2000.0f, 12.0f, 1.0f, 1});
    processor.engine.bandMotion[5] = 0.5f;

    const auto peak = (size_t)indexNearest (2000.0f);
    EXPECT_NEAR (view.bandCurve (5, true)[peak], filterMagnitudeDb (designFilter (0, 2000.0f, 6.0f, 1.0f, 3, 48000.0), 2000.0f, 48000.0), 0.3f);
    EXPECT_NEAR (view.bandCurve (5, false)[peak], 12.0f, 0.3f);

    processor.engine.bandMotion[5] = 1.0f;
}

TEST_F (SpectrumFixture, HarmonicCutBandsCutAtTheHarmonicsBelowTheLimit)
{
    setBand (processor, 2, {kindHarmonics, 0, 5000.0f, -12.0f, 1.0f, 1});
    ASSERT_TRUE (view.isHarmonicCut (2));

    const auto& curve = view.bandCurve (2, false);
    EXPECT_LT (curve[(size_t)indexNearest (10000.0f)], -1.0f);
    EXPECT_LT (curve[(size_t)indexNearest (15000.0f)], -0.5f);
    EXPECT_NEAR (curve[(size_t)indexNearest (5000.0f)], 0.0f, 0.3f);
    EXPECT_NEAR (curve[(size_t)indexNearest (1000.0f)], 0.0f, 0.05f);
}

TEST_F (SpectrumFixture, CutTypeNodesSitOnTheirCurve)
{
    setBand (processor, 1, {kindEq, 5, 1000.0f, 9.0f, 2.0f, 1}); // a notch: its "gain" is not its height
    const auto node = view.nodePosition (1);

    EXPECT_NEAR (node.x, view.frequencyToX (1000.0f), 1e-3f);
    EXPECT_NEAR (node.y, view.gainToY (-view.displayRange()), 1e-3f); // the deep notch, clamped to the range

    setBand (processor, 1, {kindEq, 0, 1000.0f, 6.0f, 2.0f, 1});
    EXPECT_NEAR (view.nodePosition (1).y, view.gainToY (6.0f), 1e-3f);
}

TEST_F (SpectrumFixture, BandsAreShownOnTheirOwnPageAndOnTheMotionPage)
{
    setBand (processor, 7, {kindReverb, 0, 3000.0f, -9.0f, 0.8f, 1});

    const struct
    {
        int mode;
        bool shown;
    } cases[] = {{0, false}, {6, true}, {7, false}, {8, true}};

    for (const auto& c : cases)
    {
        view.setMode (c.mode);
        EXPECT_EQ (view.isBandShown (7), c.shown) << c.mode;
    }

    EXPECT_FALSE (view.isBandShown (-1));
    setPlain (processor, "b7on", 0.0f);
    EXPECT_FALSE (view.isBandShown (7));
}

TEST_F (SpectrumFixture, AFrameClosesTheCardOfABandSwitchedOffElsewhere)
{
    setBand (processor, 4, {kindEq, 0, 500.0f, 3.0f, 1.0f, 1});
    view.selectBand (4);
    EXPECT_TRUE (view.nodePanel.isVisible());

    processor.soloBand = 4;
    setPlain (processor, "b4on", 0.0f);
    view.tick (0.02);

    EXPECT_EQ (view.cardBand, -1);
    EXPECT_FALSE (view.nodePanel.isVisible());
    EXPECT_EQ (processor.soloBand.load(), -1); // closing the card ends the solo
}
} // namespace
