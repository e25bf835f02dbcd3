/*
 * Checks that ui::KeptShapes calls its build function only when the key, values or scale differ
 * from the last update, and that a stroke it keeps fills the same pixels as one stroked directly.
 * The first test counts builds over a series of updates; the second paints both ways onto equal
 * backgrounds and compares the bytes.
 */
#include "editor/KeptShapes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The same seed gives the same line. It runs from x 0 to 300 with y between 30 and 90, inside the
// 320 by 120 picture.
juce::Path jaggedLine (int seed)
{
    juce::Random random (seed);
    juce::Path path;
    path.startNewSubPath (0.0f, 60.0f);

    for (int i = 1; i <= 100; ++i)
        path.lineTo (3.0f * (float)i, 30.0f + 60.0f * random.nextFloat());

    return path;
}

// The opaque fill gives translucent strokes something to blend with. The size grows with the
// scale, so 2x gives 640 by 240 pixels.
juce::Image blank (float scale)
{
    juce::Image image (juce::Image::ARGB, (int)(320 * scale), (int)(120 * scale), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff101418));
    return image;
}

// Compares only the pixel bytes of each row, because a row may end in padding. Both images must
// have the same size and format, since a's dimensions are used for both.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < da.height; ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t)(da.width * da.pixelStride)) != 0)
            return false;

    return true;
}
} // namespace

// The shapes are built again exactly when what they show changes: the key, the values or the
// pixel density; otherwise the kept ones serve.
TEST (KeptShapes, BuildsAgainOnlyWhenKeyValuesOrDensityChange)
{
    ui::KeptShapes shapes;
    int builds = 0;
    const auto build = [&builds] (ui::KeptShapes& s)
    {
        ++builds;
        s.add (juce::Colours::white, jaggedLine (1));
    };

    struct Step
    {
        const char* name;
        juce::uint64 key;
        std::vector<float> values;
        float scale;
        int buildsAfter;
    };

    // Each step is compared with the one before, as all share one KeptShapes. {0.5} after {0.5,
    // 1.5} must build although the values it has are unchanged.
    const Step steps[] = {
        {"first", 1, {0.5f, 1.0f}, 1.0f, 1},
        {"the same", 1, {0.5f, 1.0f}, 1.0f, 1},
        {"another key", 2, {0.5f, 1.0f}, 1.0f, 2},
        {"another value", 2, {0.5f, 1.5f}, 1.0f, 3},
        {"fewer values", 2, {0.5f}, 1.0f, 4},
        {"another density", 2, {0.5f}, 2.0f, 5},
        {"the same again", 2, {0.5f}, 2.0f, 5},
    };

    for (const auto& step : steps)
    {
        shapes.update (step.key, step.values, step.scale, build);
        EXPECT_EQ (builds, step.buildsAfter) << step.name;
        EXPECT_EQ (shapes.size(), 1u) << step.name << ": a build starts from no shapes";
    }
}

// A kept stroke is stroked at the density it is drawn at, so filling it gives the very pixels
// Graphics::strokePath gives, at 1x and at 2x.
TEST (KeptShapes, KeptStrokeFillsThePixelsOfAFreshStroke)
{
    const juce::PathStrokeType stroke (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto colour = juce::Colour (0xc7e6e9ef);

    for (const auto scale : {1.0f, 2.0f})
    {
        // Curves: the stroker flattens them finer at a higher density.
        juce::Path line;
        line.startNewSubPath (4.0f, 100.0f);
        line.cubicTo (60.0f, -40.0f, 120.0f, 160.0f, 190.0f, 30.0f);
        line.quadraticTo (260.0f, -20.0f, 316.0f, 90.0f);
        ui::KeptShapes shapes;
        // The first update builds even with no values, since nothing is kept yet.
        shapes.update (7, {}, scale, [&] (ui::KeptShapes& s)
                       { s.addStroke (colour, line, stroke); });

        auto kept = blank (scale);
        {
            juce::Graphics g (kept);
            // The line was added in unscaled coordinates, so the context needs the same scale that
            // update was given.
            g.addTransform (juce::AffineTransform::scale (scale));
            shapes.fillAll (g);
        }

        auto fresh = blank (scale);
        {
            juce::Graphics g (fresh);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.setColour (colour);
            g.strokePath (line, stroke);
        }

        EXPECT_TRUE (samePixels (kept, fresh)) << scale << "x";
    }
}
