/*
 * Checks the path that matches one track's tone to another. Audio pushed into a ring becomes
 * 256-point logarithmic spectra, loud frames are averaged into a capture, a reference comes from
 * the sidechain or a shared file, and the aligned difference is fitted with filter bands that go
 * into free band slots. The grid, text and fit tests call plain functions; the fixture tests drive
 * a real processor and step updateReferenceAndCapture by hand. The fixtures delete the settings
 * folder before and after each test, so two of them running at once on the same folder would
 * remove each other's files.
 */
#include "processor/MatchReference.h"

#include "engine/FilterDesign.h"
#include "processor/ParameterLayout.h"
#include "processor/ReferenceSpectrum.h"
#include "processor/SettingsFile.h"
#include "processor/SylvaretProcessor.h"
#include "tests/helpers/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace testing_helpers;

namespace
{
constexpr double rate = 48000.0;
constexpr int frameSize = 1 << analyserFftOrder;

LogSpectrum constantSpectrum (float db)
{
    LogSpectrum s;
    s.fill (db);
    return s;
}

// Distance is measured as a frequency ratio, so the frequency must be above 0. For 1000 Hz the
// neighbours are point 144 (988.9 Hz) and point 145 (1016.1 Hz), and 144 wins. The strict
// comparison keeps the lower point on a tie.
int nearestPoint (float frequency)
{
    auto best = 0;
    for (int i = 1; i < numReferencePoints; ++i)
        if (std::abs (std::log (referencePointFrequency (i) / frequency)) < std::abs (std::log (referencePointFrequency (best) / frequency)))
            best = i;
    return best;
}

// The phase is worked out from start + i, so a caller could continue an earlier block by passing
// its end. With the default of 0 each call begins at phase 0, and repeated pushes join with a
// phase jump unless the block holds whole cycles.
std::vector<float> sine (double frequency, float amplitude, int length, int start = 0)
{
    std::vector<float> s ((size_t)length);
    for (int i = 0; i < length; ++i)
        s[(size_t)i] = amplitude * (float)std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (start + i) / rate);
    return s;
}

void pushSine (AnalyserFifo& fifo, double frequency, float amplitude, int length)
{
    const auto s = sine (frequency, amplitude, length);
    fifo.push (s.data(), length);
}

void pushSilence (AnalyserFifo& fifo, int length)
{
    const std::vector<float> s ((size_t)length, 0.0f);
    fifo.push (s.data(), length);
}
} // namespace

//==============================================================================
// The grid and its text form

TEST (ReferenceGrid, PointsRunLogarithmicallyFrom20HzTo20kHz)
{
    // Three decades over 255 steps put each point about 2.7 % above the one before (1000 to the
    // power 1/255), or 0.039 octave. Point 127 lies just under the geometric middle of 632.5 Hz.
    EXPECT_FLOAT_EQ (referencePointFrequency (0), 20.0f);
    EXPECT_NEAR (referencePointFrequency (127), 623.95f, 0.01f);
    EXPECT_NEAR (referencePointFrequency (255), 20000.0f, 0.01f);

    // The fit's and the level alignment's ranges in point indices.
    EXPECT_LT (referencePointFrequency (14), 30.0f);
    // Each range limit is pinned by the two points either side of it, which fixes the ranges at 15
    // to 246 (232 points) and 60 to 229 (170 points). Helpers and tests further down write these
    // indices and counts out as numbers, so a change to the grid has to be carried into them too.
    EXPECT_GE (referencePointFrequency (15), 30.0f);
    EXPECT_LE (referencePointFrequency (246), 16000.0f);
    EXPECT_GT (referencePointFrequency (247), 16000.0f);
    EXPECT_LT (referencePointFrequency (59), 100.0f);
    EXPECT_GE (referencePointFrequency (60), 100.0f);
    EXPECT_LE (referencePointFrequency (229), 10000.0f);
    EXPECT_GT (referencePointFrequency (230), 10000.0f);
}

TEST (ReferenceText, TwoDecimalsJoinedBySingleSpaces)
{
    auto values = constantSpectrum (0.0f);
    values[0] = -12.345f;
    values[1] = 3.0f;
    values[255] = -140.0f;

    const auto text = formatSpectrum (values);

    EXPECT_TRUE (text.startsWith ("-12.35 3.00 0.00 "));
    EXPECT_TRUE (text.endsWith (" 0.00 -140.00"));
    // Nothing to trim means no space before the first number or after the last.
    EXPECT_EQ (text.trim(), text);
    EXPECT_FALSE (text.contains ("  "));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    LogSpectrum back{};
    // Two decimals can move a value by half of 0.01, as -12.345 to -12.35 does here, so the
    // tolerance is 0.005 plus a little for float rounding.
    ASSERT_TRUE (parseSpectrum (text, back));
    for (int i = 0; i < numReferencePoints; ++i)
        EXPECT_NEAR (back[(size_t)i], values[(size_t)i], 0.005f + 1.0e-4f) << i;
}

// The count decides whether a text is accepted, not the tokens: a word or a nan in the right
// number of tokens is read as 0, so a NaN can't enter a spectrum this way. The comma case holds
// 256 numbers but no space to split at, so it is refused.
TEST (ReferenceText, ReadsExactly256NumbersOrNothing)
{
    const auto join = [] (int count, const juce::String& separator, const juce::String& token = "1.50")
    {
        juce::StringArray parts;
        for (int i = 0; i < count; ++i)
            parts.add (token);
        return parts.joinIntoString (separator);
    };

    struct Case
    {
        const char* name;
        juce::String text;
        bool accepted;
        float first;
    };

    const Case cases[] = {
        {"256", join (256, " "), true, 1.5f},
        {"double spaces", join (256, "  "), true, 1.5f},
        {"spaces around", "  " + join (256, " ") + "   ", true, 1.5f},
        {"line end", join (256, " ") + "\r\n", true, 1.5f},
        {"not a number reads 0", "abc " + join (255, " "), true, 0.0f},
        {"nan reads 0", "nan " + join (255, " "), true, 0.0f},
        {"255", join (255, " "), false, 7.0f},
        {"257", join (257, " "), false, 7.0f},
        {"commas", join (256, ","), false, 7.0f},
        {"empty", {}, false, 7.0f},
        {"blank", "   ", false, 7.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // 7.0 marks the output as untouched. A refused text must leave it in both the first and
        // the last point, so a parser that wrote values before it had checked the count would fail
        // here.
        auto values = constantSpectrum (7.0f);
        EXPECT_EQ (parseSpectrum (c.text, values), c.accepted);
        EXPECT_FLOAT_EQ (values[0], c.first);
        EXPECT_FLOAT_EQ (values[255], c.accepted ? 1.5f : 7.0f);
    }
}

TEST (ReferenceGrid, LogBinsReadASineAtItsLevel)
{
    // A bin-centred sine of amplitude A reads A squared in its bin: -6 dB for 0.5. The analyser
    // window spreads it over neighbouring bins, so averaged points read it lower.
    SpectrumAnalyser analyser (analyserFftOrder);

    // The first entry works out to the exact centre of bin 96. 1000 Hz need not fall on a bin, so
    // the loop rounds both to the nearest bin and uses that bin's centre.
    for (const auto frequency : {96.0 * rate / frameSize / 16.0 * 16.0, 1000.0})
    {
        const auto bin = std::round (frequency * frameSize / rate);
        const auto centred = bin * rate / frameSize;
        const auto s = sine (centred, 0.5f, frameSize);

        LogSpectrum points;
        spectrumToLogBins (analyser.powerSpectrum (s.data()), rate, frameSize, points);

        const auto peak = nearestPoint ((float)centred);
        // 0.5 squared is 0.25, or -6.02 dB. The upper limit leaves half a dB above that, and the
        // lower one leaves 10 dB for what averaging over neighbouring bins takes off.
        EXPECT_GT (points[(size_t)peak], -16.0f) << centred;
        EXPECT_LT (points[(size_t)peak], -5.5f) << centred;
        // Two octaves above the sine only window leakage is left, which must stay far below the
        // peak.
        EXPECT_LT (points[(size_t)nearestPoint ((float)centred * 4.0f)], -100.0f) << centred;
    }
}

TEST (ReferenceGrid, PowerAverageOfDbPoints)
{
    PowerAccumulator accumulator;
    accumulatePower (accumulator, constantSpectrum (0.0f));
    accumulatePower (accumulator, constantSpectrum (-10.0f));

    LogSpectrum average;
    averageToDb (accumulator, average);
    EXPECT_EQ (accumulator.count, 2.0);
    // The mean is taken in power: 0 dB is 1 and -10 dB is 0.1, so the average is 0.55, or about
    // -2.6 dB. Averaging the dB values would give -5.
    EXPECT_NEAR (average[100], 10.0f * std::log10 (0.55f), 1.0e-4f);

    // An empty accumulator reads the floor, not a division by zero.
    averageToDb (PowerAccumulator{}, average);
    EXPECT_NEAR (average[0], -140.0f, 1.0e-3f);
}

//==============================================================================
// The captures

namespace
{
// Gives each test a fresh processor at 48 kHz and a settings folder that starts out missing.
// Nothing calls processBlock; tests push into the processor's rings and then call the update step
// themselves, so they know exactly how many frames were analysed.
class CaptureFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder goes before the processor is built, so a file left by an earlier run can't
        // reach the constructor.
        settingsFile().getParentDirectory().deleteRecursively();
        p = std::make_unique<SylvaretProcessor>();
        p->prepareToPlay (rate, 512);
    }

    void TearDown() override
    {
        // The processor goes first, so nothing it might write while closing can outlive the
        // cleanup.
        p.reset();
        settingsFile().getParentDirectory().deleteRecursively();
    }

    // The most captured time that a single update step may add.
    static constexpr double frameSeconds = frameSize / rate;
    std::unique_ptr<SylvaretProcessor> p;
};
} // namespace

TEST_F (CaptureFixture, CountsOnlyNewLoudAudioAndAtMostOneFramePerStep)
{
    p->updateReferenceAndCapture();
    EXPECT_EQ (p->capture.count, 0.0); // nothing arrived

    pushSine (p->preFifo, 1000.0, 0.5f, frameSize);
    p->updateReferenceAndCapture();
    EXPECT_EQ (p->capture.count, 1.0);
    EXPECT_DOUBLE_EQ (p->getCapturedSeconds(), frameSeconds);

    p->updateReferenceAndCapture();
    EXPECT_EQ (p->capture.count, 1.0); // the same frame is not counted twice

    // Any new audio is enough for another frame, so the count rises by one, but the time rises
    // only by the 512 new samples, about 10.7 ms. Counting a whole frame here would count the
    // overlapping audio twice.
    pushSine (p->preFifo, 1000.0, 0.5f, 512);
    p->updateReferenceAndCapture();
    EXPECT_EQ (p->capture.count, 2.0);
    EXPECT_DOUBLE_EQ (p->getCapturedSeconds(), frameSeconds + 512 / rate);

    // Ten seconds went by while nobody read the ring (an editor that was closed): only the
    // frame analysed now counts as captured time.
    for (int i = 0; i < 10; ++i)
        pushSine (p->preFifo, 1000.0, 0.5f, (int)rate);
    // 480000 samples came in, yet this one step adds one frame to the count and one frame's length
    // to the time.
    p->updateReferenceAndCapture();
    EXPECT_EQ (p->capture.count, 3.0);
    EXPECT_DOUBLE_EQ (p->getCapturedSeconds(), 2.0 * frameSeconds + 512 / rate);

    // Silence is left out of the average and of the time.
    const auto seconds = p->getCapturedSeconds();
    pushSilence (p->preFifo, frameSize);
    p->updateReferenceAndCapture();
    EXPECT_EQ (p->capture.count, 3.0);
    EXPECT_DOUBLE_EQ (p->getCapturedSeconds(), seconds);
    // The silent frame was still analysed and stored as the latest spectrum, at or below the
    // silence limit; it was only kept out of the accumulator.
    EXPECT_LE (*std::max_element (p->captureSpectra[0].begin(), p->captureSpectra[0].end()), captureSilenceDb);

    // The sidechain never counts as this track's time.
    EXPECT_EQ (p->sidechainCapture.count, 0.0);
}

// Below the minimum the peak has to be exactly 0, a value this sine can't reach since it measures
// about -6 dB at best, so it shows that no average has been published yet. From the minimum on,
// the peak must sit at 1 kHz; 30 Hz is about one grid step there.
TEST_F (CaptureFixture, TheAverageAppearsAfterEightFrames)
{
    for (int frame = 1; frame <= minimumCaptureFrames; ++frame)
    {
        pushSine (p->preFifo, 1000.0, 0.5f, 4096);
        p->updateReferenceAndCapture();

        const auto peak = std::max_element (p->capturedSpectrum.begin(), p->capturedSpectrum.end());

        if (frame < minimumCaptureFrames)
            EXPECT_EQ (*peak, 0.0f) << frame;
        else
            EXPECT_NEAR (referencePointFrequency ((int)(peak - p->capturedSpectrum.begin())), 1000.0f, 30.0f);
    }
}

TEST_F (CaptureFixture, SidechainBecomesTheReferenceOnlyAfterEightFrames)
{
    for (int frame = 1; frame < minimumCaptureFrames; ++frame)
    {
        pushSine (p->sidechainFifo, 2000.0, 0.5f, 4096);
        p->updateReferenceAndCapture();
    }

    // One frame short, the call must fail without side effects: no flag set and no property
    // written to the state, so a failed attempt can't be saved with the session.
    EXPECT_FALSE (p->takeReferenceFromSidechain());
    EXPECT_FALSE (p->hasMatchReference);
    EXPECT_FALSE (p->parameters.state.hasProperty ("matchRef"));

    pushSine (p->sidechainFifo, 2000.0, 0.5f, 4096);
    p->updateReferenceAndCapture();
    // The sidechain frames have their own accumulator, so they add neither frames nor time to this
    // track's capture.
    EXPECT_EQ (p->capture.count, 0.0);
    EXPECT_EQ (p->getCapturedSeconds(), 0.0);

    ASSERT_TRUE (p->takeReferenceFromSidechain());
    EXPECT_TRUE (p->hasMatchReference);
    EXPECT_EQ (p->parameters.state["matchRefName"].toString(), "Sidechain");
    // The state holds the reference as text, and it has to agree with the values in memory because
    // the text is what a saved state carries.
    EXPECT_EQ (p->parameters.state["matchRef"].toString(), formatSpectrum (p->matchReference));

    const auto peak = std::max_element (p->matchReference.begin(), p->matchReference.end());
    EXPECT_NEAR (referencePointFrequency ((int)(peak - p->matchReference.begin())), 2000.0f, 60.0f);
}

TEST_F (CaptureFixture, ACaptureTravelsBetweenInstancesOnlyOnceEightFramesAreIn)
{
    for (int frame = 1; frame < minimumCaptureFrames; ++frame)
    {
        pushSine (p->preFifo, 500.0, 0.5f, 4096);
        p->updateReferenceAndCapture();
    }

    p->saveCapturedReference();
    // Seven frames are too few, so the save is skipped and no file appears for another instance to
    // pick up.
    EXPECT_FALSE (capturedReferenceFile().exists());

    pushSine (p->preFifo, 500.0, 0.5f, 4096);
    p->updateReferenceAndCapture();
    p->saveCapturedReference();
    ASSERT_TRUE (capturedReferenceFile().existsAsFile());

    // One line, no terminator, plain ASCII.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (capturedReferenceFile().loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_EQ (text, formatSpectrum (p->capturedSpectrum));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // 0xef is the first byte of a UTF-8 byte order mark, which would otherwise become part of the
    // first number.
    EXPECT_NE ((unsigned char)bytes[0], 0xef);

    // A second processor stands in for another plug-in instance; the file on disk is the only link
    // between the two. Its values may differ from the capture by the rounding to two decimals,
    // hence the tolerance of just over 0.005.
    SylvaretProcessor other;
    ASSERT_TRUE (other.loadCapturedReference());
    EXPECT_TRUE (other.hasMatchReference);
    EXPECT_EQ (other.parameters.state["matchRefName"].toString(), "Captured track");
    EXPECT_EQ (other.parameters.state["matchRef"].toString(), text);
    for (int i = 0; i < numReferencePoints; ++i)
        EXPECT_NEAR (other.matchReference[(size_t)i], p->capturedSpectrum[(size_t)i], 0.0051f) << i;
}

TEST_F (CaptureFixture, ASharedFileWithoutExactly256NumbersIsIgnored)
{
    const auto numbers = [] (int count)
    {
        juce::StringArray parts;
        for (int i = 0; i < count; ++i)
            parts.add ("-3.00");
        return parts.joinIntoString (" ");
    };

    // The first entry has no text, so the loop below writes no file for it. The second writes a
    // file holding one space, which exists but has no numbers. The last fails for having three
    // tokens, not for being words.
    const std::pair<const char*, juce::String> cases[] = {
        {"missing", {}},
        {"empty", " "},
        {"too few", numbers (255)},
        {"too many", numbers (257)},
        {"words", "a captured track"},
    };

    // A reference is put in place first, so each refused file can be shown to leave both the
    // values and the name as they were.
    p->matchReference = constantSpectrum (-1.0f);
    p->hasMatchReference = true;
    p->parameters.state.setProperty ("matchRefName", "Before", nullptr);

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        capturedReferenceFile().deleteFile();

        if (text.isNotEmpty())
        {
            capturedReferenceFile().getParentDirectory().createDirectory();
            ASSERT_TRUE (capturedReferenceFile().replaceWithText (text));
        }

        EXPECT_FALSE (p->loadCapturedReference());
        EXPECT_EQ (p->matchReference, constantSpectrum (-1.0f));
        EXPECT_EQ (p->parameters.state["matchRefName"].toString(), "Before");
    }
}

//==============================================================================
// The fit

namespace
{
// The summed response of fitted bands, as the engine will play them.
LogSpectrum responseOf (const std::vector<MatchBand>& bands)
{
    // Bands in series multiply their magnitudes, which is a sum in dB, so the total starts at 0
    // dB.
    auto total = constantSpectrum (0.0f);
    for (const auto& band : bands)
    {
        const auto design = designFilter (band.type, band.frequency, band.gain, band.q, 3, rate);
        for (int m = 0; m < numReferencePoints; ++m)
            total[(size_t)m] += filterMagnitudeDb (design, referencePointFrequency (m), rate);
    }
    return total;
}

// Covers points 15 to 246, the range the fit works in. Points outside it are ignored, so the faded
// ends of a curve don't flatter the result.
float rmsOver30To16k (const LogSpectrum& values)
{
    auto sum = 0.0;
    auto n = 0;
    for (int i = 15; i <= 246; ++i, ++n)
        sum += (double)values[(size_t)i] * values[(size_t)i];
    return (float)std::sqrt (sum / n);
}

// The standard deviation: the shape of a difference without its level.
float spreadOver30To16k (const LogSpectrum& values)
{
    auto mean = 0.0;
    for (int i = 15; i <= 246; ++i)
        mean += values[(size_t)i];
    mean /= 232.0;

    // The mean comes from the 232 points in the range but is taken off all 256, which does no harm
    // because the RMS reads only the points in the range.
    LogSpectrum centred;
    for (size_t i = 0; i < values.size(); ++i)
        centred[i] = values[i] - (float)mean;
    return rmsOver30To16k (centred);
}

// A flat -20 dB spectrum with one bell on top, so its difference from constantSpectrum (-20) is
// the bell's own response.
LogSpectrum withBell (float frequency, float gain, float q)
{
    const auto design = designFilter (filterBell, frequency, gain, q, 3, rate);
    LogSpectrum s;
    for (int i = 0; i < numReferencePoints; ++i)
        s[(size_t)i] = -20.0f + filterMagnitudeDb (design, referencePointFrequency (i), rate);
    return s;
}
} // namespace

TEST (MatchCurve, AlignsOnTheMidrangeSmoothsAndLimits)
{
    const auto flat = constantSpectrum (-20.0f);

    // A deficit of 6 dB everywhere is only a level difference.
    for (const auto v : matchDifferenceCurve (flat, constantSpectrum (-14.0f), 0.33f))
        EXPECT_NEAR (v, 0.0f, 1.0e-4f);

    // A 30 dB step up above 1 kHz: limited to 12 dB, faded out at both ends.
    LogSpectrum step;
    for (int i = 0; i < numReferencePoints; ++i)
        step[(size_t)i] = referencePointFrequency (i) > 1000.0f ? 10.0f : -20.0f;

    const auto curve = matchDifferenceCurve (flat, step, 0.33f);
    // The raw difference is 0 dB up to 1 kHz and 30 dB above. The alignment range holds 85 points
    // on each side of the step, so its mean is 15 dB and the curve becomes -15 and +15, which the
    // limit cuts to -12 and +12.
    EXPECT_FLOAT_EQ (curve[(size_t)nearestPoint (5000.0f)], 12.0f);
    EXPECT_FLOAT_EQ (curve[(size_t)nearestPoint (60.0f)], -12.0f);
    EXPECT_FLOAT_EQ (curve[0], 0.0f);
    EXPECT_FLOAT_EQ (curve[255], 0.0f);
    EXPECT_GT (curve[(size_t)nearestPoint (18000.0f)], 0.0f);
    EXPECT_LT (curve[(size_t)nearestPoint (18000.0f)], curve[(size_t)nearestPoint (15000.0f)]);
    // The low side is negative, so fading toward 0 makes 25 Hz read higher than 35 Hz, the reverse
    // of the top end.
    EXPECT_GT (curve[(size_t)nearestPoint (25.0f)], curve[(size_t)nearestPoint (35.0f)]);

    // Smoothed over four points either side: the step's edge is a ramp, not a jump.
    const auto edge = nearestPoint (1000.0f);
    // The edge is point 144, and its window of points 140 to 148 takes in both sides of the step.
    // The windows around 140 and 149 lie wholly on one side, so the edge must read between those
    // two.
    EXPECT_GT (curve[(size_t)edge], curve[(size_t)edge - 4]);
    EXPECT_LT (curve[(size_t)edge], curve[(size_t)edge + 5]);
}

TEST (MatchFit, ABellDifferenceGivesABellThere)
{
    struct Case
    {
        float frequency, gain, q;
    };

    const Case cases[] = {{1000.0f, 6.0f, 1.0f}, {250.0f, -5.0f, 1.4f}, {4000.0f, 4.0f, 2.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frequency);
        const auto curve = matchDifferenceCurve (constantSpectrum (-20.0f), withBell (c.frequency, c.gain, c.q), 0.33f);
        const auto bands = fitMatchBands (curve, 6, 1.0f);

        ASSERT_FALSE (bands.empty());
        EXPECT_EQ (bands[0].type, (int)filterBell);
        // A tenth of an octave is about two and a half grid points.
        EXPECT_NEAR (std::log2 (bands[0].frequency / c.frequency), 0.0f, 0.1f);

        // The level alignment takes the bell's share of the midrange off its gain.
        auto share = 0.0f;
        for (int i = 60; i <= 229; ++i)
            share += withBell (c.frequency, c.gain, c.q)[(size_t)i] + 20.0f;
        share /= 170.0f;
        // share is the bell's mean gain over the 170 alignment points; adding 20 undoes the base
        // level of withBell. A fitted gain equal to c.gain would therefore be wrong by the amount
        // the alignment removed.
        EXPECT_NEAR (bands[0].gain, c.gain - share, 0.5f);

        // The fitted bands take out most of the difference's shape; what is left is mostly the
        // level shift, below the fit's 0.6 dB threshold.
        LogSpectrum residual;
        const auto response = responseOf (bands);
        for (size_t i = 0; i < residual.size(); ++i)
            residual[i] = curve[i] - response[i];
        EXPECT_LT (rmsOver30To16k (residual), 0.6f);
        EXPECT_LT (spreadOver30To16k (residual), 0.3f * spreadOver30To16k (curve));
    }
}

TEST (MatchFit, ShelvesWhereTheDifferenceRunsToAnEnd)
{
    // A deficit that runs from the bottom of the grid up to about 50 Hz and a lift that runs
    // from about 12 kHz to the top.
    const auto low = designFilter (filterLowShelf, 50.0f, -8.0f, 0.7f, 3, rate);
    const auto high = designFilter (filterHighShelf, 12000.0f, 5.0f, 0.7f, 3, rate);
    // The curve goes straight into the fit without matchDifferenceCurve, whose fade would pull
    // both ends to 0 and hide the fact that the difference runs to the edge of the grid.
    LogSpectrum curve;
    for (int i = 0; i < numReferencePoints; ++i)
        curve[(size_t)i] = filterMagnitudeDb (low, referencePointFrequency (i), rate) + filterMagnitudeDb (high, referencePointFrequency (i), rate);

    const auto bands = fitMatchBands (curve, 6, 1.0f);
    ASSERT_FALSE (bands.empty());

    EXPECT_EQ (bands[0].type, (int)filterLowShelf);
    EXPECT_FLOAT_EQ (bands[0].q, 0.7f);
    EXPECT_FLOAT_EQ (bands[0].gain, curve[15]);
    EXPECT_FLOAT_EQ (bands[0].frequency, referencePointFrequency (15)); // the first point from 30 Hz

    // Searched by frequency, since other bands may come between the two shelves in the list. Its
    // gain only has to pass half of the 5 dB that went in.
    const auto highShelf = std::find_if (bands.begin(), bands.end(), [] (const MatchBand& b)
                                         { return b.frequency > 10000.0f; });
    ASSERT_NE (highShelf, bands.end());
    EXPECT_EQ (highShelf->type, (int)filterHighShelf);
    EXPECT_FLOAT_EQ (highShelf->q, 0.7f);
    EXPECT_GT (highShelf->gain, 2.5f);
}

TEST (MatchFit, ANarrowPeakGivesANarrowBellAndSmallOrScaledAwayDifferencesNone)
{
    auto curve = constantSpectrum (0.0f);
    // A peak one point wide would call for a Q well above 8, so the exact 8 expected below acts as
    // the fit's upper limit.
    curve[(size_t)nearestPoint (3000.0f)] = 9.0f;

    const auto bands = fitMatchBands (curve, 4, 1.0f);
    ASSERT_FALSE (bands.empty());
    EXPECT_EQ (bands[0].type, (int)filterBell);
    EXPECT_FLOAT_EQ (bands[0].q, 8.0f);

    // Three ways to get no bands: an amount of 0 scales the curve away, a band limit of 0 allows
    // none, and 0.55 dB stays under the 0.6 dB threshold.
    EXPECT_TRUE (fitMatchBands (curve, 4, 0.0f).empty());
    EXPECT_TRUE (fitMatchBands (curve, 0, 1.0f).empty());
    EXPECT_TRUE (fitMatchBands (constantSpectrum (0.55f), 4, 1.0f).empty());
}

//==============================================================================
// Applying the match

namespace
{
class ApplyMatchFixture : public CaptureFixture
{
protected:
    void SetUp() override
    {
        CaptureFixture::SetUp();

        // Fills the accumulator with just enough frames at -20 dB, so the track counts as captured
        // and perfectly flat without any audio being analysed.
        for (int i = 0; i < minimumCaptureFrames; ++i)
            accumulatePower (p->capture, constantSpectrum (-20.0f));
        averageToDb (p->capture, p->capturedSpectrum);

        // copyState flushes pending parameter values into the state tree, which can itself add
        // undo actions. Clearing the history afterwards leaves it empty, so whatever a test finds
        // there comes from its own steps.
        p->parameters.copyState();
        p->undoManager.clearUndoHistory();
    }

    void setReference (const LogSpectrum& reference)
    {
        p->matchReference = reference;
        p->hasMatchReference = true;
    }

    // The order of the values has to follow the member order of MatchBand, as they are set by
    // position.
    MatchBand bandOf (int b)
    {
        return {(int)p->getParameterValue (bandParameterId (b, "type")), p->getParameterValue (bandParameterId (b, "freq")),
                p->getParameterValue (bandParameterId (b, "gain")), p->getParameterValue (bandParameterId (b, "q"))};
    }

    std::vector<MatchBand> bandsThatAreOn()
    {
        std::vector<MatchBand> bands;
        for (int b = 0; b < numBands; ++b)
            if (p->getParameterValue (bandParameterId (b, "on")) > 0.5f)
                bands.push_back (bandOf (b));
        return bands;
    }
};
} // namespace

TEST_F (ApplyMatchFixture, MovesAFlatTrackTowardATiltedReferenceInOneUndoStep)
{
    // The reference rises 2 dB per octave.
    LogSpectrum tilted;
    for (int i = 0; i < numReferencePoints; ++i)
        tilted[(size_t)i] = -20.0f + 2.0f * std::log2 (referencePointFrequency (i) / 1000.0f);
    setReference (tilted);

    // Band 1 is in use; band 0 is free but has a pattern of its own from earlier.
    setParameter (*p, "b1on", 1.0f);
    setParameter (*p, "b1freq", 777.0f);
    p->setStep (0, 4, 0.5f);
    // The setup above also changes parameters, so it is flushed and forgotten again; otherwise
    // undoing the match could take band 1's settings with it.
    p->parameters.copyState();
    p->undoManager.clearUndoHistory();

    const auto written = p->applyMatch (6, 1.0f);
    ASSERT_GT (written, 1);
    EXPECT_LE (written, 6);

    // Free slots only: band 1 is untouched, band 0 is reused and drops its own pattern.
    EXPECT_FLOAT_EQ (p->getParameterValue ("b1freq"), 777.0f);
    EXPECT_FALSE (p->ownPattern[0].load());
    EXPECT_FALSE (p->parameters.state.hasProperty ("steps0"));

    std::vector<MatchBand> fitted;
    // Expects the bands in the lowest free slots without gaps: three written bands would be 0, 2
    // and 3. A gap fails the assertion and ends the test, so the loop can't run past the last
    // band.
    for (int b = 0, n = 0; n < written; ++b)
    {
        if (b == 1)
            continue;
        ASSERT_FLOAT_EQ (p->getParameterValue (bandParameterId (b, "on")), 1.0f) << b;
        EXPECT_FLOAT_EQ (p->getParameterValue (bandParameterId (b, "kind")), (float)kindEq) << b;
        fitted.push_back (bandOf (b));
        ++n;
    }

    // The written bands, as the engine plays them, take out most of the difference.
    const auto curve = matchDifferenceCurve (p->capturedSpectrum, p->matchReference, 0.33f);
    const auto response = responseOf (fitted);
    LogSpectrum residual;
    for (size_t i = 0; i < residual.size(); ++i)
        residual[i] = curve[i] - response[i];
    EXPECT_LT (rmsOver30To16k (residual), 0.35f * rmsOver30To16k (curve));
    // From 100 Hz to 8 kHz is 6.3 octaves, so the tilt asks for about 12.6 dB; the fitted bands
    // must deliver more than 8 of them.
    EXPECT_GT (response[(size_t)nearestPoint (8000.0f)] - response[(size_t)nearestPoint (100.0f)], 8.0f);

    // One undo step takes every band back.
    EXPECT_EQ (p->undoManager.getUndoDescription(), "Match");
    ASSERT_TRUE (p->undoManager.undo());
    EXPECT_FALSE (p->undoManager.canUndo());

    // Band 1 stays on because it was switched on before the history was cleared, so it isn't part
    // of the undone step.
    for (int b = 0; b < numBands; ++b)
        EXPECT_FLOAT_EQ (p->getParameterValue (bandParameterId (b, "on")), b == 1 ? 1.0f : 0.0f) << b;
    EXPECT_FLOAT_EQ (p->getParameterValue ("b0freq"), bandDefaultFrequencies[0]);
}

TEST_F (ApplyMatchFixture, AReusedSlotStartsFromItsDefaults)
{
    setReference (withBell (1000.0f, 6.0f, 1.0f));
    // Leaves old settings in a slot that is switched off, as if an earlier band had been removed.
    // The match must not inherit them.
    setParameter (*p, "b0kind", (float)kindDelay);
    setParameter (*p, "b0thr", -40.0f);
    setParameter (*p, "b0slope", 5.0f);

    ASSERT_GE (p->applyMatch (1, 1.0f), 1);

    for (const auto& suffix : bandParamSuffixes)
    {
        // These five are written by the match itself; the rest must be back at their defaults.
        // Both sides of the comparison are normalised values from 0 to 1, so no parameter needs
        // its own range here.
        if (suffix == "on" || suffix == "type" || suffix == "freq" || suffix == "gain" || suffix == "q")
            continue;

        auto* param = p->parameters.getParameter (bandParameterId (0, suffix));
        EXPECT_FLOAT_EQ (param->getValue(), param->getDefaultValue()) << suffix;
    }

    const auto band = bandOf (0);
    EXPECT_EQ (band.type, (int)filterBell);
    EXPECT_NEAR (band.frequency, 1000.0f, 80.0f);
    EXPECT_GT (band.gain, 3.0f);
    // Below the full 6 dB, since the level alignment takes the bell's share of the midrange off.
    EXPECT_LT (band.gain, 6.0f);
}

TEST_F (ApplyMatchFixture, StopsWhenTheSlotsRunOut)
{
    LogSpectrum bumpy;
    // The sine runs through about eight cycles over the grid, so there are more peaks to fit than
    // slots to hold them.
    for (int i = 0; i < numReferencePoints; ++i)
        bumpy[(size_t)i] = -20.0f + 6.0f * std::sin ((float)i * 0.2f);
    setReference (bumpy);

    for (int b = 2; b < numBands; ++b)
        setParameter (*p, bandParameterId (b, "on"), 1.0f);

    // Only bands 0 and 1 are free, so a request for three writes two and reports two.
    EXPECT_EQ (p->applyMatch (3, 1.0f), 2);
    EXPECT_EQ (p->findFreeBand(), -1);
}

TEST_F (ApplyMatchFixture, DoesNothingWithoutAReferenceEnoughFramesOrAnything)
{
    EXPECT_EQ (p->applyMatch (6, 1.0f), 0); // no reference
    EXPECT_FALSE (p->undoManager.canUndo());

    setReference (withBell (1000.0f, 6.0f, 1.0f));
    EXPECT_EQ (p->applyMatch (6, 0.0f), 0); // amount 0

    setReference (constantSpectrum (-14.0f)); // a level difference only
    // The 6 dB between -14 and -20 is the same at every point, so the alignment leaves nothing to
    // fit.
    EXPECT_EQ (p->applyMatch (6, 1.0f), 0);

    setReference (withBell (1000.0f, 6.0f, 1.0f));
    // Only the accumulator is reset. capturedSpectrum still holds the flat average from SetUp, so
    // the refusal has to come from the frame count.
    p->capture = {};
    accumulatePower (p->capture, constantSpectrum (-20.0f));
    EXPECT_EQ (p->applyMatch (6, 1.0f), 0); // one frame only

    // The first slot is still free after all four attempts, so none of them switched it on.
    EXPECT_EQ (p->findFreeBand(), 0);
}
