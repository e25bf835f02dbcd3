#include "editor/DisplayLayers.h"
#include "editor/LayerCache.h"

#include "ImageDifference.h"

#include <gtest/gtest.h>

namespace
{
constexpr int viewWidth = 240, viewHeight = 120;

// Kept images land on whole pixels at 1x and 2x, so a layer drawn from its image may differ
// from the same layer painted directly by rounding alone.
constexpr int largestRounding = 2;

void paintBackground (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0d1118), 0.0f, 0.0f, juce::Colour (0xff30343a), 0.0f, (float)viewHeight, false));
    g.fillAll();
    g.setColour (juce::Colour (0xff2a3443));

    for (int x = 10; x < viewWidth; x += 37)
        g.fillRect (x, 0, 1, viewHeight);
}

// Sparse marks: single pixels on and around the cache's tile edges, a thin curve and a dot. A
// tile missed when the cache looks for what its layer covers loses a mark outright.
void paintSparse (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xe0f0c040));

    for (const auto x : {0, 15, 16, 31, 47, 48, 120, 239})
        for (const auto y : {0, 7, 8, 63, 119})
            g.fillRect (x, y, 1, 1);

    juce::Path curve;
    curve.startNewSubPath (20.0f, 90.0f);
    curve.cubicTo (80.0f, 20.0f, 140.0f, 110.0f, 220.0f, 40.0f);
    g.setColour (juce::Colour (0xb04fd6c2));
    g.strokePath (curve, juce::PathStrokeType (1.5f));
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.fillEllipse (100.5f, 50.5f, 9.0f, 9.0f);
}

// A painter of the sparse marks that counts how often it was asked to paint.
auto countingPainter (int& paints)
{
    return [&paints] (juce::Graphics& g)
    {
        ++paints;
        paintSparse (g);
    };
}

juce::Image picture (float scale, juce::Rectangle<int> clip, const std::function<void (juce::Graphics&)>& paintLayer)
{
    juce::Image image (juce::Image::ARGB, (int)((float)viewWidth * scale), (int)((float)viewHeight * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paintBackground (g);
    g.reduceClipRegion (clip);
    paintLayer (g);
    return image;
}
} // namespace

// A layer is painted into its image once and drawn from it after, until what it shows (its
// key), its area, its pixel density or its opacity changes, or it is invalidated.
TEST (LayerCache, PaintsAgainOnlyWhenWhatItShowsChanges)
{
    ui::LayerCache cache;
    int paints = 0;
    const auto paint = countingPainter (paints);

    struct Step
    {
        const char* name;
        juce::int64 key;
        juce::Rectangle<int> area;
        float scale;
        bool opaque;
        bool invalidateFirst;
        int paintsAfter;
    };

    const juce::Rectangle<int> whole (0, 0, viewWidth, viewHeight);
    const Step steps[] = {
        {"first", 1, whole, 1.0f, false, false, 1},
        {"the same", 1, whole, 1.0f, false, false, 1},
        {"another key", 2, whole, 1.0f, false, false, 2},
        {"another area", 2, whole.withTrimmedTop (10), 1.0f, false, false, 3},
        {"another density", 2, whole.withTrimmedTop (10), 2.0f, false, false, 4},
        {"opaque", 2, whole.withTrimmedTop (10), 2.0f, true, false, 5},
        {"the same again", 2, whole.withTrimmedTop (10), 2.0f, true, false, 5},
        {"invalidated", 2, whole.withTrimmedTop (10), 2.0f, true, true, 6},
    };

    for (const auto& step : steps)
    {
        if (step.invalidateFirst)
            cache.invalidate();

        const auto paintLayer = [&] (juce::Graphics& layer)
        {
            if (step.opaque)
                paintBackground (layer);

            paint (layer);
        };

        picture (step.scale, whole, [&] (juce::Graphics& g)
                 { cache.draw (g, step.area, step.key, step.opaque, paintLayer); });
        EXPECT_EQ (paints, step.paintsAfter) << step.name;
        EXPECT_TRUE (cache.isValid()) << step.name;
    }
}

// Drawn from its image, a layer looks as it does painted straight into the picture: whole and
// through a narrow clip, at 1x and 2x, opaque and with transparent parts (which are drawn only
// through the tiles holding anything).
TEST (LayerCache, DrawsWhatPaintingDirectlyWould)
{
    const juce::Rectangle<int> whole (0, 0, viewWidth, viewHeight);
    const juce::Rectangle<int> clips[] = {whole, {14, 6, 37, 60}, {100, 0, 3, viewHeight}};

    for (const auto scale : {1.0f, 2.0f})
    {
        for (const auto opaque : {false, true})
        {
            for (const auto& clip : clips)
            {
                const auto paintLayer = [opaque] (juce::Graphics& g)
                {
                    if (opaque)
                        paintBackground (g);

                    paintSparse (g);
                };

                ui::LayerCache cache;
                const auto cached = picture (scale, clip, [&] (juce::Graphics& g)
                                             { cache.draw (g, whole, 1, opaque, paintLayer); });
                const auto direct = picture (scale, clip, paintLayer);

                EXPECT_LE (editor_testing::largestChannelDifference (cached, direct), largestRounding)
                    << scale << "x, " << (opaque ? "opaque" : "transparent") << ", clip " << clip.toString();
            }
        }
    }
}

// The layers above the traces come from their image only while a strip of a frame is painted.
// Any other paint draws them afresh and makes the next strip paint the image again, so nothing
// the frame's signature misses can linger in it.
TEST (DisplayLayers, TopLayersComeFromTheirImageOnlyInStrips)
{
    ui::DisplayLayers layers;
    int paints = 0;
    const auto paintTop = countingPainter (paints);

    const auto draw = [&] (bool strip)
    {
        picture (1.0f, {0, 0, viewWidth, viewHeight}, [&] (juce::Graphics& g)
                 { layers.drawTopLayers (g, {0, 0, viewWidth, viewHeight}, 5, strip, paintTop); });
    };

    draw (true);
    EXPECT_EQ (paints, 1) << "the first strip paints the image";
    draw (true);
    EXPECT_EQ (paints, 1) << "a second strip draws it";
    draw (false);
    EXPECT_EQ (paints, 2) << "a whole paint paints directly";
    draw (true);
    EXPECT_EQ (paints, 3) << "the strip after it paints the image again";
}
