#include "EditorTestHelpers.h"
#include "RepaintRecorder.h"
#include "editor/MainViewPainting.h"

#include <gtest/gtest.h>

#include <functional>

using namespace editor_testing;

namespace
{
// Layers drawn from images land on whole pixels at 1x and 2x, so the display, background and
// panels may differ from direct painting by rounding alone: at most this much in any colour
// channel (0..255).
constexpr int largestLayerDifference = 2;

// A frame painted in strips: JUCE's rasteriser gives the last pixel column of a clip only
// 255/256 of a shape running on past it, so where a strip's edge crosses the curves its pixels
// blend 1/256 of what was there before.
constexpr int largestStripEdgeDifference = 4;

// A control drawn into its own image is rasterised at another origin: JUCE flattens its arcs and
// rounded corners from other float coordinates there, which moves antialiased edge pixels a
// little. Those pixels may differ by this much, and only a few of them more than by rounding.
constexpr int largestControlEdgeDifference = 24;
constexpr double mostPixelsBeyondRounding = 0.002;

struct ImageDifference
{
    int largest = 0;
    int pixelsDiffering = 0;
    int pixelsBeyondRounding = 0; // differing by more than largestLayerDifference
    juce::Rectangle<int> bounds;  // where the pixels differ
    juce::Image map;              // the differences, magnified, for people to look at
    juce::Point<int> worst;
};

ImageDifference compareImages (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    ImageDifference result;

    if (a.getBounds() != b.getBounds())
    {
        result.largest = 255;
        return result;
    }

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    result.map = juce::Image (juce::Image::RGB, a.getWidth(), a.getHeight(), true);

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto ca = da.getPixelColour (x, y);
            const auto cb = db.getPixelColour (x, y);
            const auto d = std::max ({std::abs ((int)ca.getRed() - (int)cb.getRed()),
                                      std::abs ((int)ca.getGreen() - (int)cb.getGreen()),
                                      std::abs ((int)ca.getBlue() - (int)cb.getBlue()),
                                      std::abs ((int)ca.getAlpha() - (int)cb.getAlpha())});

            if (d > largestLayerDifference)
                ++result.pixelsBeyondRounding;

            if (d > 0)
            {
                result.map.setPixelAt (x, y, juce::Colour ((juce::uint8)std::min (255, 32 * d), 0, 0));
                ++result.pixelsDiffering;
                result.bounds = result.bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                        : result.bounds.getUnion ({x, y, 1, 1});
            }

            if (d > result.largest)
                result.worst = {x, y};

            result.largest = std::max (result.largest, d);
        }
    }

    return result;
}

// The snapshot test's session: EQ bands with a card open, bands of other kinds, the resonance
// overlay, audio in the rings and readouts with something to show.
struct BusyEditor : public ::testing::Test
{
    BusyEditor()
    {
        setBand (processor, 0, {kindEq, 3, 40.0f, 0.0f, 0.7071f, 2});
        setBand (processor, 1, {kindEq, 0, 250.0f, 4.5f, 1.2f, 1});
        setBand (processor, 2, {kindEq, 0, 3200.0f, -5.0f, 2.5f, 1});
        setBand (processor, 3, {kindEq, 2, 9000.0f, 3.0f, 0.7f, 1});
        setBand (processor, 4, {kindSaturation, 0, 1800.0f, 14.0f, 0.9f, 1});
        setBand (processor, 5, {kindWidth, 2, 6000.0f, 5.0f, 0.7f, 1});
        setBand (processor, 6, {kindHarmonics, 0, 900.0f, -10.0f, 1.0f, 1});
        setBand (processor, 7, {kindTransient, 0, 150.0f, 4.0f, 1.0f, 1});
        setBand (processor, 8, {kindDelay, 0, 2500.0f, -6.0f, 1.0f, 1});
        setPlain (processor, "resoOn", 1.0f);
        setPlain (processor, "pfOn", 1.0f);
        setPlain (processor, "autoGain", 1.0f);

        for (int k = 0; k < numResonanceBands; ++k)
        {
            const auto x = (float)k / (float)numResonanceBands;
            processor.engine.resonanceCut[k] = 3.0f * std::exp (-std::pow ((x - 0.62f) * 18.0f, 2.0f));
            processor.engine.resonanceSuppressor.liftDisplay[k] = 1.5f * std::exp (-std::pow ((x - 0.3f) * 14.0f, 2.0f));
        }

        for (int b = 0; b < numBands; ++b)
        {
            processor.engine.bandMotion[b] = 1.0f;
            processor.engine.bandGainDb[b] = processor.getParameterValue (bandParameterId (b, "gain"));
        }

        processor.hasMatchReference = true;
        processor.parameters.state.setProperty ("matchRefName", "Reference mix.wav", nullptr);
        processor.capturedSeconds = 7.4;
        processor.engine.pitchHz = 110.0f;
        processor.engine.pitchConfidence = 0.8f;
        processor.engine.layerLevel = 0.25f;
        processor.engine.autoGainDb = 1.2f;

        pushNoise (processor.preFifo, 0.3f, 16384, 1);
        pushNoise (processor.postFifo, 0.2f, 16384, 2);
        pushNoise (processor.layerFifo, 0.05f, 16384, 3);
    }

    // Off paints every layer and control straight into the picture, as if nothing were cached.
    void setCaching (bool on)
    {
        view.cacheControlImages (on);

        view.backdrop.enabled = on;
        view.spectrum.layers.setCaching (on);
    }

    // A page (the main one unless said) at width, painted whole into a fresh picture as a
    // window's first paint.
    juce::Image showMainPage (RepaintRecorder& recorder, int width, int page = 0)
    {
        editor->setSize (width, width * SylvaretEditor::designHeight / SylvaretEditor::designWidth);
        view.setTab (page);
        juce::Image shown (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        recorder.invalidateAll();
        recorder.paintRequested (shown);
        return shown;
    }

    juce::Image render()
    {
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    }

    PreparedProcessor host;
    SylvaretProcessor& processor = host.processor;
    std::unique_ptr<SylvaretEditor> editor = std::make_unique<SylvaretEditor> (processor);
    ui::SylvaretUI& view = editor->mainView;
};

// Every page, painted through the caches and painted directly, at the design size and at twice
// it (where the caches must be drawn at the finer pixel density, not enlarged). The caches are
// warm from the previous page and size, so each must notice the page, range or size change.
TEST_F (BusyEditor, CachedPagesLookLikeDirectlyPaintedOnes)
{
    for (const auto width : {1180, 2360})
    {
        editor->setSize (width, width * SylvaretEditor::designHeight / SylvaretEditor::designWidth);

        for (int page = 0; page < 9; ++page)
        {
            view.setTab (page);
            view.spectrum.selectBand (page == 0 ? 2 : -1);
            processor.parameters.state.setProperty ("anaRange", page % 4, nullptr);

            for (int frame = 0; frame < 4; ++frame)
                view.tick (1.0 / 60.0);

            setCaching (true);
            const auto cached = render();
            setCaching (false);
            const auto direct = render();
            setCaching (true);

            const auto name = "cache-" + juce::String (width) + "-page-" + juce::String (page);
            const auto difference = compareImages (cached, direct, cached.getBounds());
            const auto scale = (float)width / (float)SylvaretEditor::designWidth;
            const auto display = compareImages (cached, direct, (view.spectrum.getBounds().toFloat() * scale).getSmallestIntegerContainer());
            const auto limit = (int)(mostPixelsBeyondRounding * cached.getWidth() * cached.getHeight());

            if (difference.largest > largestLayerDifference)
            {
                writeImage (cached, name + "-cached");
                writeImage (direct, name + "-direct");
                writeImage (difference.map, name + "-difference");
            }

            EXPECT_LE (display.largest, largestLayerDifference) << name << ": display, most at " << display.worst.toString();
            EXPECT_LE (difference.largest, largestControlEdgeDifference) << name << ": most at " << difference.worst.toString();
            EXPECT_LE (difference.pixelsBeyondRounding, limit)
                << name << ": " << difference.pixelsDiffering << " pixels differ within " << difference.bounds.toString();
        }
    }
}

// While only the analyser and resonance curves move, a frame repaints only where they passed;
// painting just those parts frame after frame must leave the same picture as painting it whole.
// Other changes (a band's gain, the engine's live gain) repaint the whole display. The transient
// page adds the sustain handles to what the strips draw from an image.
TEST_F (BusyEditor, FramesPaintedInPartsAddUpToWholeFrames)
{
    editor->setVisible (true);
    auto& recorder = RepaintRecorder::attachTo (*editor);

    for (const auto& [width, page] : {std::pair (1180, 0), std::pair (2360, 0), std::pair (1180, 2)})
    {
        auto shown = showMainPage (recorder, width, page);
        auto partial = false;

        for (int frame = 0; frame < 40; ++frame)
        {
            pushNoise (processor.preFifo, 0.3f, 800, 100 + frame);
            pushNoise (processor.postFifo, 0.1f + 0.01f * (float)(frame % 9), 800, 200 + frame);

            for (int k = 0; k < numResonanceBands; ++k)
            {
                const auto x = (float)k / (float)numResonanceBands;
                const auto centre = 0.5f + 0.1f * std::sin (0.3f * (float)frame);
                processor.engine.resonanceCut[k] = 4.0f * std::exp (-std::pow ((x - centre) * 18.0f, 2.0f));
            }

            if (frame == 20)
                setPlain (processor, bandParameterId (1, "gain"), 7.0f);

            if (frame == 30)
                processor.engine.bandGainDb[2] = -9.0f;

            view.tick (1.0 / 60.0);
            partial = partial || !recorder.region().containsRectangle (view.spectrum.getBounds());
            recorder.paintRequested (shown);
        }

        EXPECT_TRUE (partial) << width << " page " << page;

        const auto whole = render();
        const auto difference = compareImages (shown, whole, whole.getBounds());

        if (difference.largest > largestLayerDifference)
        {
            writeImage (shown, "parts-" + juce::String (width) + "-page-" + juce::String (page) + "-shown");
            writeImage (difference.map, "parts-" + juce::String (width) + "-page-" + juce::String (page) + "-difference");
        }

        EXPECT_LE (difference.largest, largestStripEdgeDifference) << width << " page " << page << ": most at " << difference.worst.toString();
        EXPECT_LE (difference.pixelsBeyondRounding * 1000, whole.getWidth() * whole.getHeight()) << width << " page " << page;
    }
}

// An editor that stays open while its state changes must come to show what an editor opened on
// the new state shows, painted only where it asked to be repainted, as a window paints it. Each
// change is made with the open editor steady on a page; both then run the same frames, which
// include at least two readout refreshes.
TEST_F (BusyEditor, AnOpenEditorShowsWhatAFreshOneShowsAfterEveryChange)
{
    editor->setVisible (true);
    auto& recorder = RepaintRecorder::attachTo (*editor);
    auto& state = processor.parameters.state;

    // The state of another session, for a host to load over this one.
    juce::MemoryBlock otherSession;
    {
        PreparedProcessor other;
        setBand (other.processor, 0, {kindEq, 0, 500.0f, -7.0f, 2.0f, 1});
        setBand (other.processor, 3, {kindSaturation, 0, 2500.0f, 9.0f, 1.1f, 1});
        setPlain (other.processor, "out", -4.0f);
        other.processor.parameters.state.setProperty ("anaRange", 0, nullptr);
        other.processor.parameters.state.setProperty ("anaPost", false, nullptr);
        other.processor.parameters.state.setProperty ("anaSpeed", 2, nullptr);
        other.processor.parameters.state.setProperty ("fps", 1, nullptr);
        other.processor.parameters.state.setProperty ("tooltips", false, nullptr);
        other.processor.parameters.state.setProperty ("uiTab", 3, nullptr);
        other.processor.getStateInformation (otherSession);
    }

    struct Change
    {
        const char* name;
        int tab;
        int card;      // band card open in both editors, -1 for none
        bool settings; // the settings overlay open in both
        std::function<void()> prepare, apply;
        int frames = 8;
    };

    const auto toggle = [&state] (const char* property, bool fallback)
    { state.setProperty (property, !(bool)state.getProperty (property, fallback), nullptr); };
    auto& engine = processor.engine;
    const auto none = [] {};

    const Change changes[] = {
        {"A/B back to a slot with other display settings", 0, -1, false,
         [&]
         {
             view.onSlotBClicked();
             view.rangeBox.setSelectedItemIndex (3, juce::sendNotificationSync);
             view.inButton.setToggleState (false, juce::sendNotificationSync);
             view.onSourceToggled (view.inButton, "anaPre");
         },
         [&]
         { view.onSlotAClicked(); }},
        {"host state load", 0, 2, true, none, [&]
         { processor.setStateInformation (otherSession.getData(), (int)otherSession.getSize()); }},
        {"factory program", 0, -1, false, none, [&]
         { processor.setCurrentProgram (7); }},
        {"factory settings", 0, -1, true, [&]
         {
             state.setProperty ("anaSpeed", 0, nullptr);
             state.setProperty ("anaTilt", 0.0, nullptr);
             state.setProperty ("tooltips", false, nullptr);
             state.setProperty ("anaLayer", false, nullptr); },
         [&]
         {
             view.onFactorySettingsClicked();
             view.showToast ({}, 0.0);
         },
         60},
        {"input source", 0, -1, false, none, [&]
         { toggle ("anaPre", true); }},
        {"output source", 0, -1, false, none, [&]
         { toggle ("anaPost", true); }},
        {"sidechain source", 0, -1, false, none, [&]
         { toggle ("anaSc", true); }},
        {"layer source", 1, -1, false, none, [&]
         { toggle ("anaLayer", true); }},
        {"range", 0, -1, false, none, [&]
         { state.setProperty ("anaRange", 2, nullptr); }},
        {"speed", 0, -1, true, none, [&]
         { state.setProperty ("anaSpeed", 0, nullptr); }},
        {"tilt", 0, -1, true, none, [&]
         { state.setProperty ("anaTilt", 3.0, nullptr); },
         60},
        {"refresh rate", 0, -1, true, none, [&]
         { state.setProperty ("fps", 2, nullptr); }},
        {"tooltips", 0, -1, true, none, [&]
         { toggle ("tooltips", true); }},
        {"tab", 0, -1, false, none, [&]
         { state.setProperty ("uiTab", 6, nullptr); }},
        {"user preset name", 0, -1, false, none, [&]
         { state.setProperty ("userPresetName", "Kick Room", nullptr); }},
        {"reference name", 0, -1, false, none, [&]
         { state.setProperty ("matchRefName", "Other mix.wav", nullptr); }},
        {"output level", 0, -1, false, none, [&]
         { setPlain (processor, "out", 3.5f); }},
        {"auto gain", 0, -1, false, none, [&]
         { setPlain (processor, "autoGain", 0.0f); }},
        {"oversampling", 3, -1, true, none, [&]
         { setPlain (processor, "quality", 2.0f); }},
        {"pitch follow harmonic", 1, -1, false, none, [&]
         { setPlain (processor, "pfH3", 0.15f); }},
        {"band gain", 0, 2, false, none, [&]
         { setPlain (processor, bandParameterId (2, "gain"), -2.0f); }},
        {"saturation character", 3, 4, false, none, [&]
         { setPlain (processor, bandParameterId (4, "char"), 4.0f); }},
        {"transient mode", 2, 7, false, none, [&]
         { setPlain (processor, bandParameterId (7, "tmode"), 1.0f); }},
        {"band level", 0, 2, false, none, [&]
         { engine.bandLevel[2] = engine.bandLevel[2].load() * 0.1f; }},
        {"band live gain", 0, 2, false, none, [&]
         { engine.bandGainDb[2] = -3.5f; }},
        {"transient detected", 2, 7, false, none, [&]
         { engine.bandTransient[7] = 0.8f; }},
        {"harmonics level", 3, 4, false, none, [&]
         { engine.bandHarmonicsLevel[4] = 0.02f; }},
        {"band motion", 4, -1, false, none, [&]
         { engine.bandMotion[5] = 0.4f; }},
        {"pitch", 1, -1, false, none, [&]
         {
             engine.pitchHz = 220.0f;
             engine.pitchConfidence = 0.4f;
         }},
        {"layer level", 1, -1, false, none, [&]
         { engine.layerLevel = 0.05f; }},
        {"resonance cut", 7, -1, false, none, [&]
         {
             engine.resonanceAverageCut = 2.7f;
             engine.resonanceCut[40] = 6.0f;
         }},
        {"auto gain value", 0, -1, false, none, [&]
         { engine.autoGainDb = -2.3f; }},
        {"running step", 8, 1, false, none, [&]
         { engine.motionStep = (engine.motionStep.load() + 5) % 16; }},
        {"meters", 0, -1, false, none, [&]
         {
             processor.inputPeak = 0.7f;
             processor.outputPeak = 0.3f;
         }},
        {"solo band", 0, 2, false, none, [&]
         { processor.soloBand = 2; }},
        {"learnt seconds", 0, -1, false, none, [&]
         { processor.capturedSeconds = 31.0; }},
        {"copy to the other slot", 0, -1, false, none, [&]
         { view.onCopyClicked(); view.showToast ({}, 0.0); }},
    };

    int largestSeen = 0;

    for (const auto& change : changes)
    {
        // What the view keeps of its own (the open card, an open overlay) is set alike in both.
        const auto showViewState = [&change] (ui::SylvaretUI& v)
        {
            const auto card = v.spectrum.isBandShown (change.card) ? change.card : -1;

            if (v.spectrum.cardBand != card)
                v.spectrum.selectBand (card);

            v.settingsOverlay.setVisible (change.settings);
        };

        view.setTab (change.tab);
        showViewState (view);
        change.prepare();

        for (int frame = 0; frame < 40; ++frame)
            view.tick (1.0 / 60.0);

        juce::Image shown (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        recorder.invalidateAll();
        recorder.paintRequested (shown);

        change.apply();

        for (int frame = 0; frame < change.frames; ++frame)
        {
            view.tick (1.0 / 60.0);
            recorder.paintRequested (shown);
        }

        SylvaretEditor fresh (processor);
        showViewState (fresh.mainView);

        for (int frame = 0; frame < 40 + change.frames; ++frame)
            fresh.mainView.tick (1.0 / 60.0);

        const auto expected = fresh.createComponentSnapshot (fresh.getLocalBounds(), true, 1.0f);
        auto difference = compareImages (shown, expected, shown.getBounds());

        if (difference.largest > largestStripEdgeDifference)
        {
            const auto name = "stale-" + juce::String (change.name).replaceCharacters (" /", "--");
            writeImage (shown, name + "-open");
            writeImage (expected, name + "-fresh");
            writeImage (difference.map, name + "-difference");
        }

        largestSeen = std::max (largestSeen, difference.largest);
        EXPECT_LE (difference.largest, largestStripEdgeDifference)
            << change.name << ": most at " << difference.worst.toString() << ", " << difference.pixelsDiffering
            << " pixels differ within " << difference.bounds.toString();
        EXPECT_EQ (view.currentTab, fresh.mainView.currentTab) << change.name;

        view.settingsOverlay.setVisible (false);
    }

    std::cout << "largest difference between an open and a fresh editor: " << largestSeen << std::endl;
}

// A window may ask for more than a frame's strips (part of it was uncovered, say): then the
// whole clip must be painted, at any scale, not only the strips inside it.
TEST_F (BusyEditor, AreasExposedBesideStripsArePainted)
{
    editor->setVisible (true);
    auto& recorder = RepaintRecorder::attachTo (*editor);

    for (const auto width : {1180, 2360})
    {
        auto shown = showMainPage (recorder, width);

        // The display's top corner, above where the traces and curves run.
        const auto scale = (float)width / (float)SylvaretEditor::designWidth;
        const auto corner = view.spectrum.getBounds().withSize (40, 6).translated (2, 1);
        const auto exposed = (corner.toFloat() * scale).getSmallestIntegerContainer();

        for (int frame = 0; frame < 6; ++frame)
        {
            pushNoise (processor.preFifo, 0.3f, 800, 700 + frame);
            pushNoise (processor.postFifo, 0.2f, 800, 800 + frame);
            view.tick (1.0 / 60.0);

            juce::Graphics (shown).fillCheckerBoard (exposed.toFloat(), 3.0f, 3.0f, juce::Colours::magenta, juce::Colours::lime);
            editor->repaint (exposed);
            recorder.paintRequested (shown);
        }

        const auto whole = render();
        EXPECT_LE (compareImages (shown, whole, exposed).largest, largestLayerDifference) << width;
    }
}

// Frames that ask for strips and are never painted (a hidden editor, a host that skips frames)
// leave no growing backlog, and the next paint still shows the whole current picture.
TEST_F (BusyEditor, UnpaintedFramesKeepNoBacklogOfStrips)
{
    editor->setVisible (true);
    auto& recorder = RepaintRecorder::attachTo (*editor);
    view.setTab (0);
    juce::Image shown (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    recorder.invalidateAll();
    recorder.paintRequested (shown);

    for (int frame = 0; frame < 300; ++frame)
    {
        pushNoise (processor.preFifo, 0.3f, 800, 500 + frame);
        pushNoise (processor.postFifo, 0.2f, 800, 600 + frame);
        view.tick (1.0 / 60.0);
        ASSERT_LE (view.spectrum.strips.pendingStrips(), ui::TraceStrips::maxPendingStrips) << "frame " << frame;
    }

    recorder.paintRequested (shown);
    const auto whole = render();
    EXPECT_LE (compareImages (shown, whole, whole.getBounds()).largest, largestStripEdgeDifference);
}

// A steady frame repaints the display, the meters and the readouts, and none of the panels'
// knobs and buttons.
TEST_F (BusyEditor, SteadyFramesRepaintOnlyWhatMoves)
{
    editor->setVisible (true); // hidden components drop their repaints
    auto& recorder = RepaintRecorder::attachTo (*editor);

    for (const auto tab : {0, 1, 3, 7})
    {
        // The first readout refresh after a tab change brings the star's colour, A/B and undo
        // up to date: let it pass.
        view.setTab (tab);

        for (int frame = 0; frame < 6; ++frame)
            view.tick (1.0 / 60.0);

        recorder.clear();

        for (int frame = 0; frame < 6; ++frame)
        {
            pushNoise (processor.preFifo, 0.3f, 800, 300 + frame);
            pushNoise (processor.postFifo, 0.2f, 800, 400 + frame);
            processor.inputPeak = 0.1f * (float)(frame + 1);
            view.tick (1.0 / 60.0);
        }

        EXPECT_TRUE (recorder.region().intersectsRectangle (view.spectrum.getBounds())) << "tab " << tab;

        // The harmonic bars and the quality selector draw from their parameters and follow
        // them at the readouts' rate.
        auto allowed = readoutArea (view);
        allowed.add (view.spectrum.getBounds());
        allowed.add (view.inMeter.getBounds());
        allowed.add (view.outMeter.getBounds());
        allowed.add (view.followHarmonicsBars.getBounds());
        allowed.add (view.qualitySelector.getBounds());

        for (const auto& r : recorder.region())
            EXPECT_TRUE (allowed.containsRectangle (r)) << "tab " << tab << " repainted " << r.toString();

        // The bottom panel's knobs and buttons stay as they are (a readout's box may graze a
        // corner of one).
        for (auto* child : view.getChildren())
        {
            if (child->isVisible() && child != &view.followHarmonicsBars && child != &view.qualitySelector && view.bottomPanelBounds.contains (child->getBounds()))
            {
                auto touched = recorder.region();
                touched.clipTo (child->getBounds());
                int area = 0;

                for (const auto& r : touched)
                    area += r.getWidth() * r.getHeight();

                EXPECT_LT (area * 10, child->getWidth() * child->getHeight())
                    << "tab " << tab << " repainted " << child->getBounds().toString();
            }
        }
    }
}

// The readouts' repaint rectangles cover every pixel that a change of their values changes.
TEST_F (BusyEditor, ReadoutAreaCoversEveryChangingReadout)
{
    for (int tab = 0; tab < 9; ++tab)
    {
        view.setTab (tab);
        const auto before = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);

        processor.referenceLoading = !processor.referenceLoading.load();
        processor.capturedSeconds = processor.getCapturedSeconds() + 60.0;
        processor.engine.pitchHz = processor.engine.pitchHz.load() * 1.5f;
        processor.engine.layerLevel = processor.engine.layerLevel.load() * 0.5f;
        processor.engine.resonanceAverageCut = processor.engine.resonanceAverageCut.load() + 4.4f;
        processor.engine.autoGainDb = processor.engine.autoGainDb.load() - 7.7f;

        for (int b = 0; b < numBands; ++b)
        {
            processor.engine.bandTransient[b] = 0.9f - processor.engine.bandTransient[b].load();
            processor.engine.bandMotion[b] = 1.0f - 0.5f * processor.engine.bandMotion[b].load();
            processor.engine.bandHarmonicsLevel[b] = 0.3f - processor.engine.bandHarmonicsLevel[b].load();
        }

        // Only the main view's own pixels: children and the display are left as they were.
        const auto after = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
        const auto allowed = readoutArea (view);
        const juce::Image::BitmapData da (before, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (after, juce::Image::BitmapData::readOnly);
        const auto display = view.spectrum.getBounds();
        int outside = 0, inside = 0;

        for (int y = 0; y < before.getHeight(); ++y)
            for (int x = 0; x < before.getWidth(); ++x)
                if (!display.contains (x, y) && da.getPixelColour (x, y) != db.getPixelColour (x, y))
                    ++(allowed.containsPoint (x, y) ? inside : outside);

        EXPECT_EQ (outside, 0) << "tab " << tab;

        if (tab != 8)
        {
            EXPECT_GT (inside, 0) << "tab " << tab;
        }
    }
}
} // namespace
