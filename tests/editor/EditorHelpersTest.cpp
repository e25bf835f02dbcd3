/*
 * Checks the ui functions behind the editor's text, filter curve, parameter writes and
 * letter-spaced drawing. The text tables pair an input with the exact wording expected and stream
 * that input into the failure message, so a broken row can be found. The filter tests build
 * designs with the engine's designFilter and compare what the editor would draw with the toolkit's
 * magnitude. One test writes through a real SylvaretProcessor and counts what a listener hears.
 * The drawing tests render white text onto a clear canvas and judge the pixels, exactly or by the
 * columns that carry ink.
 */
#include "editor/EditorHelpers.h"

#include "EditorTestHelpers.h"
#include "engine/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace editor_testing;

namespace
{
template <typename Input>
struct TextCase
{
    Input input;
    // A plain literal; the tests wrap it in juce::String so that text is compared and not
    // pointers.
    const char* expected;
};

TEST (EditorHelpers, FormatHzWritesHzBelowOneKilohertzAndKilohertzAbove)
{
    // The unrounded value picks the unit and the number of decimals: 9999 Hz still takes the two
    // decimals of the range below 10 kHz and rounds up to "10.00 kHz", while 10000 Hz reads "10.0
    // kHz".
    const TextCase<float> cases[] = {
        {20.0f, "20.0 Hz"}, {60.0f, "60.0 Hz"}, {99.94f, "99.9 Hz"}, {100.0f, "100 Hz"}, {440.0f, "440 Hz"}, {523.2511f, "523.251 Hz"}, {999.5f, "999.5 Hz"}, {1000.0f, "1.00 kHz"}, {9999.0f, "10.00 kHz"}, {10000.0f, "10.0 kHz"}, {12500.0f, "12.5 kHz"}, {20000.0f, "20.0 kHz"}};

    for (const auto& c : cases)
        EXPECT_EQ (ui::formatHz (c.input), juce::String (c.expected)) << c.input;
}

TEST (EditorHelpers, FormatDbSignAndRoundingAreIndependent)
{
    // The plus depends on what survives rounding: 0.06 shows "+0.1" but 0.04 shows a bare "0.0". A
    // small negative value keeps its minus, so -0.04 reads "-0.0".
    const TextCase<float> cases[] = {
        {2.96f, "+3.0 dB"}, {0.06f, "+0.1 dB"}, {0.04f, "0.0 dB"}, {-0.04f, "-0.0 dB"}, {-6.0f, "-6.0 dB"}, {0.0f, "0.0 dB"}, {24.0f, "+24.0 dB"}};

    for (const auto& c : cases)
        EXPECT_EQ (ui::formatDb (c.input), juce::String (c.expected)) << c.input;
}

TEST (EditorHelpers, NoteNameFindsTheNearestNoteAndItsCents)
{
    struct Case
    {
        float hz;
        bool cents;
        const char* expected;
    };

    // Cents are 1200 * log2 (hz / note): 445 Hz lies 19.6 above A4 and reads "+20", 435 Hz lies
    // 19.8 below and reads "-20". Zero, negative and NaN frequencies have no note and give "-".
    const Case cases[] = {
        {0.0f, false, "-"}, {-50.0f, true, "-"}, {440.0f, false, "A4"}, {440.0f, true, "A4 +0"}, {261.63f, false, "C4"}, {445.0f, true, "A4 +20"}, {435.0f, true, "A4 -20"}, {138.59f, false, "C#3"}, {27.5f, false, "A0"}, {4186.0f, false, "C8"}, {std::numeric_limits<float>::quiet_NaN(), false, "-"}};

    for (const auto& c : cases)
        EXPECT_EQ (ui::noteName (c.hz, c.cents), juce::String (c.expected)) << c.hz;
}

TEST (EditorHelpers, BandValueTextFollowsTheKind)
{
    struct Case
    {
        int kind;
        float gain;
        const char* expected;
    };

    // Kinds 1 and 3 scale the gain so that 24 is 100 % and stop at 125 %: -40 would be 167 % but
    // reads "cut 125 %". A cut that rounds to nothing loses the word, as -0.05 does. Kind 4 reads
    // the gain as decibels, so 6 dB is a factor of 1.995, shown as "200 %".
    const Case cases[] = {
        {1, 24.0f, "100 %"}, {1, 30.0f, "125 %"}, {1, -12.0f, "cut 50 %"}, {1, -0.05f, "0 %"}, {3, 12.0f, "50 %"}, {3, -40.0f, "cut 125 %"}, {4, -30.0f, "mono"}, {4, -29.9f, "mono"}, {4, 0.0f, "100 %"}, {4, 6.0f, "200 %"}, {5, 12.0f, "+6.0 dB"}, {5, -30.0f, "off"}, {6, -12.0f, "-12.0 dB"}, {0, 3.0f, "+3.0 dB"}, {2, -4.0f, "-4.0 dB"}};

    for (const auto& c : cases)
        EXPECT_EQ (ui::formatBandValue (c.kind, c.gain), juce::String (c.expected)) << c.kind << " " << c.gain;
}

TEST (EditorHelpers, KindValueLabelNamesEachKindsMainKnob)
{
    const char* expected[] = {"GAIN", "AMOUNT", "ATTACK", "DRIVE", "WIDTH", "ECHO", "REVERB"};

    for (int kind = 0; kind < 7; ++kind)
        EXPECT_STREQ (ui::kindValueLabel (kind), expected[kind]);

    // A kind outside 0..6, on either side, falls back to the label of kind 0.
    EXPECT_STREQ (ui::kindValueLabel (-1), "GAIN");
    EXPECT_STREQ (ui::kindValueLabel (9), "GAIN");
}

TEST (EditorHelpers, UiGainToDbFloorsSilence)
{
    EXPECT_NEAR (ui::uiGainToDb (1.0f), 0.0f, 1e-6f);
    EXPECT_NEAR (ui::uiGainToDb (0.5f), -6.0206f, 1e-3f);
    // The logarithm has no value at zero or below, so both end at the -180 dB floor; a negative
    // gain is not taken by its magnitude, which would give 0 dB here.
    EXPECT_NEAR (ui::uiGainToDb (0.0f), -180.0f, 1e-3f);
    EXPECT_NEAR (ui::uiGainToDb (-1.0f), -180.0f, 1e-3f);
}

// The drawn curve must be the engine's own response: the prototype at the pre-warped
// frequency against the toolkit's magnitude at the real frequency.
TEST (EditorHelpers, ChainMagnitudeMatchesTheToolkitForEveryFilterShape)
{
    struct Case
    {
        int type;
        float freq, gain, q;
        int slope;
    };

    const Case cases[] = {
        {0, 1000.0f, 12.0f, 1.0f, 0}, {0, 80.0f, -9.0f, 4.0f, 0}, {1, 200.0f, 6.0f, 0.7f, 0}, {2, 6000.0f, -4.0f, 0.7f, 0}, {7, 1000.0f, 6.0f, 0.7f, 0}, {5, 3000.0f, 0.0f, 2.0f, 0}, {6, 500.0f, 0.0f, 1.0f, 0}, {3, 100.0f, 0.0f, 0.7071f, 0}, {3, 100.0f, 0.0f, 0.7071f, 2}, {3, 100.0f, 0.0f, 2.0f, 5}, {4, 8000.0f, 0.0f, 0.7071f, 1}, {4, 8000.0f, 0.0f, 0.5f, 4}};

    constexpr double fs = 48000.0;

    for (const auto& c : cases)
    {
        const auto design = designFilter (c.type, c.freq, c.gain, c.q, c.slope, fs);

        // Steps of 7 % give 103 points evenly spaced in pitch. The sweep ends below the 24 kHz
        // Nyquist frequency, where the tangent below would run to infinity.
        for (float f = 20.0f; f < 20000.0f; f *= 1.07f)
        {
            const auto warped = (float)std::tan (juce::MathConstants<double>::pi * f / fs);
            const auto expected = filterMagnitudeDb (design, f, fs);
            // The tolerance grows with the level, since float errors weigh more deep in a stop
            // band: at -60 dB it allows 0.07 dB.
            EXPECT_NEAR (ui::filterChainMagnitudeDb (design, warped), expected, 0.01f + 1e-3f * std::abs (expected))
                << "type " << c.type << " slope " << c.slope << " at " << f << " Hz";
        }
    }
}

TEST (EditorHelpers, DesignEqualityLooksOnlyAtTheUsedParts)
{
    const auto base = designFilter (4, 5000.0f, 0.0f, 0.7071f, 2, 48000.0); // one section and a one-pole
    auto same = base;
    EXPECT_TRUE (ui::filterDesignEqual (base, same));

    same.sections[3].k = 99.0f; // beyond the count
    EXPECT_TRUE (ui::filterDesignEqual (base, same));

    // Each case starts again from base, so exactly one used field differs when the designs are
    // compared.
    auto changed = base;
    changed.sections[0].m2 += 1e-3f;
    EXPECT_FALSE (ui::filterDesignEqual (base, changed));

    changed = base;
    changed.onePoleHighPass = !changed.onePoleHighPass;
    EXPECT_FALSE (ui::filterDesignEqual (base, changed));

    changed = base;
    changed.outputGain = 0.5f;
    EXPECT_FALSE (ui::filterDesignEqual (base, changed));

    changed = base;
    changed.sectionCount = 2;
    EXPECT_FALSE (ui::filterDesignEqual (base, changed));

    // NaN equals nothing, itself included, so a design holding one must differ even from itself; a
    // bytewise comparison would call the two equal.
    auto withNaN = base;
    withNaN.sections[0].g = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (ui::filterDesignEqual (withNaN, withNaN));
}

struct GestureCounter final : public juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++changes; }
    // The conditional yields the counter itself and not a copy, so the increment lands in begins
    // or ends.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    int begins = 0, ends = 0, changes = 0;
};

TEST (EditorHelpers, ParameterWriteIsOneCompleteGestureAndUnknownIdsAreIgnored)
{
    SylvaretProcessor processor;
    auto* freq = processor.parameters.getParameter ("b3freq");
    ASSERT_NE (freq, nullptr);

    GestureCounter counter;
    freq->addListener (&counter);

    // The gesture matters beyond the host: UserEdits marks a change as the user's, and so fit for
    // undo, only inside an open gesture or an Edit.
    ui::setParameterWithGesture (processor, "b3freq", 2500.0f);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_EQ (counter.changes, 1);
    // Half a hertz of slack covers the trip through the parameter's normalised 0..1 value and
    // back.
    EXPECT_NEAR (ui::bandValue (processor, 3, "freq"), 2500.0f, 0.5f);

    ui::setParameterWithGesture (processor, "b3nothing", 1.0f);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (ui::bandValue (processor, 3, "nothing"), 0.0f);

    // The counter is destroyed before the processor, whose parameter would otherwise keep a
    // dangling listener.
    freq->removeListener (&counter);
}

// Spans x from 10 to 190 with its centre at 100, the positions the placement checks below expect.
const juce::Rectangle<float> textArea (10.0f, 5.0f, 180.0f, 30.0f);

juce::Image newCanvas()
{
    return juce::Image (juce::Image::ARGB, 200, 40, true);
}

juce::Image spaced (const juce::String& text, juce::Justification justification, float spacing)
{
    auto image = newCanvas();
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (18.0f));
    ui::drawSpacedText (g, text, textArea, justification, spacing);
    return image;
}

// Exact, with no tolerance. The size comes from the first image, so both should come from
// newCanvas.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// First and last columns with any ink, both inclusive, so the length is one less than the columns
// covered; differences between two lengths are unaffected. A blank image gives an empty range.
juce::Range<int> inkSpan (const juce::Image& image)
{
    int left = image.getWidth(), right = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                left = std::min (left, x);
                right = std::max (right, x);
            }

    return {left, right};
}

TEST (EditorHelpers, SpacedTextOfNothingDrawsNothing)
{
    EXPECT_TRUE (sameImage (spaced ({}, juce::Justification::centred, 2.0f), newCanvas()));
}

// A single character has no gaps, so spacing must not move it from where the plain
// left, centred or right placement of its own box would put it.
TEST (EditorHelpers, SpacedTextOfOneCharacterIgnoresTheSpacing)
{
    for (const auto justification : {juce::Justification::centredLeft, juce::Justification::centred, juce::Justification::centredRight})
        EXPECT_TRUE (sameImage (spaced ("W", justification, 7.0f), spaced ("W", justification, 0.0f)))
            << (int)justification;

    const auto left = inkSpan (spaced ("W", juce::Justification::centredLeft, 0.0f));
    const auto right = inkSpan (spaced ("W", juce::Justification::centredRight, 0.0f));
    const auto centre = inkSpan (spaced ("W", juce::Justification::centred, 0.0f));
    // Two pixels allow for the glyph's own side margins and its softened edges.
    EXPECT_NEAR (left.getStart(), 10, 2);
    EXPECT_NEAR (right.getEnd(), 190, 2);
    EXPECT_NEAR ((centre.getStart() + centre.getEnd()) / 2, 100, 2);
}

TEST (EditorHelpers, SpacingWidensTheTextAboutItsCentre)
{
    const auto plain = inkSpan (spaced ("ABCD", juce::Justification::centred, 0.0f));
    const auto wide = inkSpan (spaced ("ABCD", juce::Justification::centred, 4.0f));

    // Three gaps of 4 px: 12 px wider, split evenly about the same centre (pixel rounding aside).
    EXPECT_NEAR (wide.getLength() - plain.getLength(), 12, 2);
    // The sums are twice the centres, so the centre may move by one pixel. A gap wrongly counted
    // after the last letter would shift the sum by 4 and fail.
    EXPECT_NEAR (wide.getStart() + wide.getEnd(), plain.getStart() + plain.getEnd(), 2);

    const auto leftPlain = inkSpan (spaced ("ABCD", juce::Justification::centredLeft, 0.0f));
    const auto leftWide = inkSpan (spaced ("ABCD", juce::Justification::centredLeft, 4.0f));
    // Left-aligned text grows only to the right, so the first letter must stay on exactly the same
    // column.
    EXPECT_EQ (leftWide.getStart(), leftPlain.getStart());
}
} // namespace
