/*
 * Checks what the main view paints around its controls: the status texts, the band cards, the
 * header mark and the fading message line. Texts and geometry come from free functions in ui that
 * take the processor, a rectangle or a time, so tests set fields of the processor or its engine
 * directly and compare the result. What can only be seen on screen is checked by rendering a part
 * of the view and reading pixels. Such images start at the corner of the rendered area, so view
 * coordinates have to be shifted by that origin.
 */
#include "editor/MainViewPainting.h"

#include "EditorTestHelpers.h"
#include "editor/Look.h"

#include <gtest/gtest.h>

using namespace editor_testing;

namespace
{
const auto bright = juce::Colour (ui::palette::brightText);
const auto dim = juce::Colour (ui::palette::dimText);

struct PaintingFixture : public ::testing::Test
{
    PreparedProcessor host;
    SylvaretProcessor& processor = host.processor;
    std::unique_ptr<SylvaretEditor> editor = std::make_unique<SylvaretEditor> (processor);
    ui::SylvaretUI& view = editor->mainView;

    // The view's own pixels in design units, children and overlays included.
    juce::Image render (juce::Rectangle<int> area)
    {
        return view.createComponentSnapshot (area, true, 1.0f);
    }
};

// The largest difference of the three channels and not their sum, so a limit of 1 allows each
// channel to be off by one rounding step.
int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({std::abs ((int)a.getRed() - (int)b.getRed()), std::abs ((int)a.getGreen() - (int)b.getGreen()),
                      std::abs ((int)a.getBlue() - (int)b.getBlue())});
}

TEST_F (PaintingFixture, MatchStatusFollowsLoadingAndTheHeldReference)
{
    struct Case
    {
        bool loading, hasReference;
        const char* name; // nullptr: no "matchRefName" in the state
        const char* text;
        bool isBright;
    };

    // Text and colour follow different flags: loading decides the text first, while the colour
    // depends only on whether a reference is held. A name without a reference is ignored.
    const Case cases[] = {
        {false, false, nullptr, "reference: none - drop an audio file on the display", false},
        {false, false, "Old.wav", "reference: none - drop an audio file on the display", false},
        {false, true, "Mix.wav", "reference: Mix.wav", true},
        {false, true, nullptr, "reference: ", true},
        {true, false, nullptr, "analysing file...", false},
        {true, true, "Mix.wav", "analysing file...", true}, // the old reference still holds
    };

    auto& state = processor.parameters.state;

    for (const auto& c : cases)
    {
        processor.referenceLoading = c.loading;
        processor.hasMatchReference = c.hasReference;

        // The property has to be removed where a case has no name, or the name from the case
        // before would still be there.
        if (c.name != nullptr)
            state.setProperty ("matchRefName", c.name, nullptr);
        else
            state.removeProperty ("matchRefName", nullptr);

        const auto readout = ui::matchStatusReadout (processor);
        EXPECT_EQ (readout.text, juce::String (c.text));
        EXPECT_EQ (readout.colour, c.isBright ? bright : dim) << c.text;
    }
}

TEST_F (PaintingFixture, LearntSecondsAreTruncated)
{
    // Truncating keeps the readout in step with the MATCH button, which refuses below 3.0 seconds:
    // at 2.9 s the line still says 2, where rounding would already show 3.
    const std::pair<double, const char*> cases[] = {
        {0.0, "learnt 0 s of this track"},
        {2.9, "learnt 2 s of this track"},
        {3.0, "learnt 3 s of this track"},
        {125.99, "learnt 125 s of this track"}};

    for (const auto& [seconds, text] : cases)
    {
        processor.capturedSeconds = seconds;
        EXPECT_EQ (ui::learntReadout (processor), juce::String (text));
    }
}

TEST_F (PaintingFixture, LayerLevelReadsInDecibelsOrSilent)
{
    // The level is a linear gain shown as 20 log10, so 0.5 gives -6.02 and reads -6.0 dB. -100 dB
    // is still shown as a number, while 1.0e-6, which is -120 dB, already counts as silent.
    const std::pair<float, const char*> cases[] = {
        {0.0f, "silent"}, {1.0e-6f, "silent"}, {0.5f, "-6.0 dB"}, {1.0f, "0.0 dB"}, {2.0f, "6.0 dB"}, {1.0e-5f, "-100.0 dB"}};

    for (const auto& [level, text] : cases)
    {
        processor.engine.layerLevel = level;
        EXPECT_EQ (ui::layerLevelReadout (processor), juce::String (text)) << level;
    }
}

TEST_F (PaintingFixture, PitchLineShowsTheNoteAboveItsConfidence)
{
    struct Case
    {
        bool following;
        float confidence, hz;
        const char* text;
        bool isBright;
    };

    // Confidence has two limits: the note appears somewhere between 0.3 and 0.4 and turns bright
    // between 0.4 and 0.46. The colour looks at confidence alone, so the last case is bright
    // although a pitch of 0 Hz gives no note to show.
    const Case cases[] = {
        {false, 0.9f, 110.0f, "adds H2 - H6 of the played note", false},
        {true, 0.9f, 110.0f, "A2  110.0 Hz", true},
        {true, 0.4f, 110.0f, "A2  110.0 Hz", false}, // shown, not yet highlighted
        {true, 0.46f, 261.63f, "C4  261.6 Hz", true},
        {true, 0.3f, 110.0f, "listening for a note", false},
        {true, 0.9f, 0.0f, "listening for a note", true},
    };

    for (const auto& c : cases)
    {
        setPlain (processor, "pfOn", c.following ? 1.0f : 0.0f);
        processor.engine.pitchConfidence = c.confidence;
        processor.engine.pitchHz = c.hz;

        const auto readout = ui::pitchReadout (processor);
        EXPECT_EQ (readout.text, juce::String (c.text));
        EXPECT_EQ (readout.colour, c.isBright ? bright : dim) << c.text << " at " << c.confidence;
    }
}

TEST_F (PaintingFixture, ResonanceAndAutoGainReadouts)
{
    processor.engine.resonanceAverageCut = 2.34f;
    setPlain (processor, "resoOn", 1.0f);
    EXPECT_EQ (ui::resonanceReadout (processor), "avg cut 2.3 dB");
    setPlain (processor, "resoOn", 0.0f);
    EXPECT_EQ (ui::resonanceReadout (processor), "off - no latency");

    setPlain (processor, "autoGain", 0.0f);
    // The gain is not zero, so the empty text can only come from the switch being off.
    processor.engine.autoGainDb = 1.2f;
    EXPECT_EQ (ui::autoGainReadout (processor), "");

    setPlain (processor, "autoGain", 1.0f);

    const std::pair<float, const char*> cases[] = {
        {1.2f, "auto +1.2 dB"}, {0.0f, "auto 0.0 dB"}, {-3.0f, "auto -3.0 dB"}, {0.06f, "auto +0.1 dB"}};

    for (const auto& [db, text] : cases)
    {
        processor.engine.autoGainDb = db;
        EXPECT_EQ (ui::autoGainReadout (processor), juce::String (text));
    }

    // 0.05 is the edge for the plus sign: it appears only above this value, so 0.06 reads +0.1
    // while a gain next to zero stays without a sign.
    processor.engine.autoGainDb = 0.05f;
    EXPECT_FALSE (ui::autoGainReadout (processor).contains ("+"));
}

TEST_F (PaintingFixture, BandCardsTakeTheFirstEightBandsOfTheTabsKind)
{
    // Ten transient bands, interleaved with other kinds and one transient band that is off.
    for (int b = 0; b < 22; ++b)
        setBand (processor, b, {b % 2 == 0 ? kindTransient : kindWidth, 0, 100.0f + 50.0f * (float)b, 0.0f});

    setPlain (processor, bandParameterId (4, "on"), 0.0f);

    // The even bands from 0 to 20 are eleven; without band 4 ten are left, and the first eight of
    // them end at 16, so 18 and 20 get no card.
    EXPECT_EQ (ui::bandCardBands (processor, kindTransient), juce::Array<int> ({0, 2, 6, 8, 10, 12, 14, 16}));
    EXPECT_EQ (ui::bandCardBands (processor, kindWidth).size(), 8);
    EXPECT_EQ (ui::bandCardBands (processor, kindWidth)[0], 1);
    EXPECT_TRUE (ui::bandCardBands (processor, kindDelay).isEmpty());
}

TEST_F (PaintingFixture, BandCardsFillColumnByColumn)
{
    const auto area = ui::bandCardArea (view.bottomPanelBounds, kindTransient);
    EXPECT_EQ (area, juce::Rectangle<float> (26.0f, 618.0f, 914.0f, 82.0f));

    // The saturation page keeps its own controls on the left.
    EXPECT_EQ (ui::bandCardArea (view.bottomPanelBounds, kindSaturation), juce::Rectangle<float> (336.0f, 618.0f, 604.0f, 82.0f));

    // Four columns share the 914 px: 914 / 4 = 228.5 px each, 12 of them gap, which leaves cards
    // of 216.5. Rows are 38 px apart. Card 7 is in column 3, row 1, so it starts at 26 + 3 x 228.5
    // = 711.5 and 618 + 38 = 656.
    EXPECT_EQ (ui::bandCardBounds (area, 0), juce::Rectangle<float> (26.0f, 618.0f, 216.5f, 32.0f));
    EXPECT_EQ (ui::bandCardBounds (area, 1), juce::Rectangle<float> (26.0f, 656.0f, 216.5f, 32.0f));
    EXPECT_EQ (ui::bandCardBounds (area, 2), juce::Rectangle<float> (254.5f, 618.0f, 216.5f, 32.0f));
    EXPECT_EQ (ui::bandCardBounds (area, 7), juce::Rectangle<float> (711.5f, 656.0f, 216.5f, 32.0f));

    // An empty panel would give cards of no width, never negative ones.
    EXPECT_EQ (ui::bandCardArea ({12, 584, 10, 10}, kindWidth).getHeight(), 0.0f);
    EXPECT_EQ (ui::bandCardArea ({12, 584, 10, 10}, kindWidth).getWidth(), 0.0f);
}

TEST_F (PaintingFixture, CardLevelsReadEachKindsLiveValue)
{
    // Band 0 stays a width band throughout. The kind passed to the function picks which live value
    // is read, so one band can serve every case.
    setBand (processor, 0, {kindWidth, 0, 1000.0f, 9.0f});
    processor.engine.bandTransient[0] = 0.37f;
    processor.engine.bandMotion[0] = 0.5f;
    processor.engine.bandHarmonicsLevel[0] = 0.001f; // -60 dB

    EXPECT_FLOAT_EQ (ui::bandCardLevel (processor, kindTransient, 0), 0.37f);
    // The result fits a bar that runs over 54 dB from -66 to -12 dB: -60 dB is 6 dB up. The gain
    // of 4 further down, about +12 dB, is beyond the end and is held at 1.
    EXPECT_NEAR (ui::bandCardLevel (processor, kindSaturation, 0), 6.0f / 54.0f, 1e-5f);

    for (const auto kind : {kindWidth, kindDelay, kindReverb})
        EXPECT_NEAR (ui::bandCardLevel (processor, kind, 0), 0.5f, 1e-6f); // (9 + 30) / 39 x motion 0.5

    processor.engine.bandHarmonicsLevel[0] = 4.0f;
    EXPECT_FLOAT_EQ (ui::bandCardLevel (processor, kindSaturation, 0), 1.0f);
    processor.engine.bandHarmonicsLevel[0] = 0.0f;
    EXPECT_FLOAT_EQ (ui::bandCardLevel (processor, kindSaturation, 0), 0.0f);

    // -30 dB is the bottom of the width scale, (-30 + 30) / 39 = 0, so the card is empty however
    // much motion there is.
    setPlain (processor, bandParameterId (0, "gain"), -30.0f);
    EXPECT_FLOAT_EQ (ui::bandCardLevel (processor, kindWidth, 0), 0.0f);
}

TEST_F (PaintingFixture, CardsArePaintedWhereTheyBelong)
{
    // The bands are not neighbours, so this also shows that cards are placed by their order in the
    // list and not by band number.
    setBand (processor, 3, {kindDelay, 0, 500.0f, 0.0f});
    setBand (processor, 9, {kindDelay, 0, 2000.0f, 0.0f});
    setBand (processor, 11, {kindDelay, 0, 4000.0f, 0.0f});
    view.setTab (kindDelay);

    const auto image = render (view.bottomPanelBounds);
    const auto origin = view.bottomPanelBounds.getPosition();
    const auto card = juce::Colour (ui::palette::control);

    // A plain spot of each card (right of its text, above its bar) shows the card's fill.
    const auto pixelAt = [&] (juce::Rectangle<float> r)
    { return image.getPixelAt ((int)r.getRight() - 6 - origin.x, (int)r.getY() + 4 - origin.y); };

    const auto area = ui::bandCardArea (view.bottomPanelBounds, kindDelay);

    for (int j = 0; j < 3; ++j)
        EXPECT_EQ (pixelAt (ui::bandCardBounds (area, j)), card) << "card " << j;

    // The fourth place must not show the card fill. A distance above 3 keeps small rounding
    // differences from passing as a missing card.
    EXPECT_GT (channelDistance (pixelAt (ui::bandCardBounds (area, 3)), card), 3) << "no fourth card";
}

TEST_F (PaintingFixture, NoLogoMeansNoHeaderMark)
{
    const juce::Rectangle<int> markArea (16, 10, 330, 36);
    // Compares each pixel with the first one in its own row, so a background that changes only
    // from top to bottom counts as plain.
    const auto background = [&]
    {
        const auto image = render (markArea);
        int worst = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                worst = std::max (worst, channelDistance (image.getPixelAt (x, y), image.getPixelAt (0, y)));

        return worst;
    };

    ASSERT_TRUE (view.logo.isValid());
    EXPECT_GT (background(), 40); // logo, title and subtitle stand out

    view.logo = juce::Image();
    // The title and subtitle have to go together with the logo, since any text left in this area
    // would exceed 1.
    EXPECT_LE (background(), 1);
}

//==============================================================================
TEST_F (PaintingFixture, MessageLineFadesOverItsLastMoment)
{
    view.showToast ("Saved", 1.0);

    double elapsed = 0.0;
    const auto dt = 1.0 / 60.0;

    while (view.toastSecondsLeft > 0.0)
    {
        const auto alpha = ui::toastAlpha (view.toastSecondsLeft);
        // The time left is worked out here from the ticks alone, so the checks also show that each
        // tick takes exactly its dt off the message.
        const auto left = 1.0 - elapsed;

        if (left >= 0.35)
            EXPECT_FLOAT_EQ (alpha, 1.0f) << "at " << elapsed;
        else
            EXPECT_NEAR (alpha, left / 0.35, 1e-4) << "at " << elapsed;

        view.tick (dt);
        elapsed += dt;
    }

    // The loop may run one tick past the second, as sixty subtractions of 1/60 need not end at
    // exactly zero.
    EXPECT_NEAR (elapsed, 1.0, dt + 1e-9);
    EXPECT_EQ (ui::toastAlpha (0.175), 0.5f);
}

TEST_F (PaintingFixture, ANewMessageReplacesTheOldAndRestartsItsTime)
{
    view.showToast ("First", 2.5);

    for (int i = 0; i < 60; ++i)
        view.tick (1.0 / 60.0);

    // Sixty ticks take one second off the 2.5. The new message must then start at its full time
    // and not add to the 1.5 left over.
    EXPECT_NEAR (view.toastSecondsLeft, 1.5, 1e-9);

    view.showToast ("Second", 2.5);
    EXPECT_EQ (view.toastText, "Second");
    EXPECT_EQ (view.toastSecondsLeft, 2.5);
}

TEST_F (PaintingFixture, MessageLineBlendsOverEverythingByItsAlpha)
{
    view.settingsOverlay.setVisible (true); // the line stands over the overlays too

    const juce::String text ("Factory settings restored");
    const auto box = ui::toastBounds (text);
    EXPECT_NEAR (box.getCentreX(), 590.0f, 0.01f);
    EXPECT_EQ (box.getY(), 104.0f);
    EXPECT_EQ (box.getHeight(), 28.0f);

    // A spot inside the box, clear of its outline and its centred text.
    const juce::Point<int> spot ((int)box.getX() + 5, (int)box.getCentreY());
    const auto pixel = [&]
    { return render ({spot.x, spot.y, 1, 1}).getPixelAt (0, 0); };

    view.toastText = text;
    // Text and time are set directly and the view is not ticked, so the alpha stays put while the
    // pixel is read. With no time left this gives the colour under the message.
    view.toastSecondsLeft = 0.0;
    const auto under = pixel();

    view.toastSecondsLeft = 2.0;
    const auto full = pixel();
    EXPECT_LE (channelDistance (full, juce::Colour (ui::palette::tooltip)), 1);

    view.toastSecondsLeft = 0.175;
    // 0.175 is half of the 0.35 s fade, so the pixel must be halfway between the two colours; the
    // limit of 2 leaves room for 8-bit rounding.
    EXPECT_LE (channelDistance (pixel(), under.interpolatedWith (full, 0.5f)), 2);

    // An empty text draws nothing, not even the box, although there is time left.
    view.toastText = {};
    view.toastSecondsLeft = 2.0;
    EXPECT_EQ (pixel(), under);
}
} // namespace
