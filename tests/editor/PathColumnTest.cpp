#include "editor/PathColumn.h"

#include "ImageDifference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A jagged trace across the whole width, like an analyser curve of noise; closed, it runs down
// to the bottom at both ends.
juce::Path trace (float width, float height, bool closed, int seed)
{
    juce::Random random (seed);
    const auto points = (int)(width / 2.0f);
    juce::Array<juce::Point<float>> vertices;

    if (closed)
        vertices.add ({0.0f, height - 4.0f});

    for (int i = 0; i < points; ++i)
        vertices.add ({width * (float)i / (float)(points - 1),
                       10.0f + (height - 30.0f) * (0.5f + 0.35f * std::sin ((float)i * 0.05f) + 0.15f * (random.nextFloat() - 0.5f))});

    if (closed)
        vertices.add ({width, height - 4.0f});

    juce::Path path;
    path.startNewSubPath (vertices.getFirst());

    for (int i = 1; i < vertices.size(); ++i)
        path.lineTo (vertices[i]);

    if (closed)
        path.closeSubPath();

    return path;
}

juce::Image paintColumn (const juce::Path& path, juce::Rectangle<int> column, float scale)
{
    const auto size = juce::Rectangle<int> (0, 0, 400, 160);
    juce::Image image (juce::Image::ARGB, (int)((float)size.getWidth() * scale), (int)((float)size.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (0xff101418));
    g.reduceClipRegion (column);
    g.setColour (juce::Colour (0x9fe0e8f0));
    g.fillPath (path);
    return image;
}

int elementCount (const juce::Path& path)
{
    juce::Path::Iterator it (path);
    auto count = 0;

    while (it.next())
        ++count;

    return count;
}

} // namespace

// A path cut down to a column fills every pixel of that column exactly as the whole path does:
// fills under a trace, thin and thick strokes with rounded joins and caps, dashes, at 1x and 2x,
// for columns at the ends, inside and narrower than a stroke.
TEST (ColumnCutter, CutPathFillsTheColumnExactlyAsTheWholePath)
{
    struct Shape
    {
        const char* name;
        juce::Path path;
        bool oneCurve = true;
    };

    std::vector<Shape> shapes;
    shapes.push_back ({"fill under a trace", trace (400.0f, 160.0f, true, 1)});

    for (const auto thickness : {1.0f, 1.3f, 6.0f})
    {
        juce::Path outline;
        juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (outline, trace (400.0f, 160.0f, false, 2));
        shapes.push_back ({"stroke", outline});
    }

    {
        juce::Path dashed;
        const float dashes[] = {3.0f, 4.0f};
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, trace (400.0f, 160.0f, false, 3), dashes, 2);
        shapes.push_back ({"dashes", dashed, false});
    }

    const juce::Rectangle<int> columns[] = {{0, 0, 40, 160}, {97, 20, 64, 100}, {200, 0, 3, 160}, {380, 0, 20, 160}, {0, 0, 400, 160}};

    for (const auto& shape : shapes)
    {
        const ui::ColumnCutter cutter (shape.path);

        for (const auto& column : columns)
        {
            const auto cut = cutter.keepWithin ((float)column.getX(), (float)column.getRight());

            for (const auto scale : {1.0f, 2.0f})
                EXPECT_EQ (editor_testing::largestChannelDifference (paintColumn (shape.path, column, scale), paintColumn (cut, column, scale)), 0)
                    << shape.name << " in " << column.toString() << " at " << scale << "x";

            // What it is for: a narrow column keeps a small part of a long curve.
            if (column.getWidth() <= 64 && shape.oneCurve)
            {
                EXPECT_LT (4 * elementCount (cut), elementCount (shape.path)) << shape.name << " in " << column.toString();
            }
        }
    }
}

// A strip asks for its part of whatever the path is now: a path built anew after a strip was
// cut from it is cut anew, and without a strip the path comes whole.
TEST (StripPath, CutsTheCurrentPathForEachStrip)
{
    const juce::Rectangle<int> strip (97, 20, 64, 100);
    ui::StripPath kept;
    kept.rebuild() = trace (400.0f, 160.0f, true, 1);
    const auto first = kept.within (strip);

    kept.rebuild() = trace (400.0f, 160.0f, true, 2);
    const auto second = kept.within (strip);
    const auto now = trace (400.0f, 160.0f, true, 2);

    for (const auto scale : {1.0f, 2.0f})
    {
        EXPECT_EQ (editor_testing::largestChannelDifference (paintColumn (now, strip, scale), paintColumn (second, strip, scale)), 0) << scale << "x";
        EXPECT_GT (editor_testing::largestChannelDifference (paintColumn (first, strip, scale), paintColumn (second, strip, scale)), 0) << scale << "x";
    }

    EXPECT_EQ (kept.within (std::nullopt).getBounds(), now.getBounds());
    EXPECT_EQ (elementCount (kept.within (std::nullopt)), elementCount (now));
}
