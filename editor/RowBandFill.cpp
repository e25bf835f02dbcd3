/*
 * Draws a vertical gradient as a stack of solid rectangles clipped to the path. Rows inside the
 * clip are looked up in the gradient's colour table, neighbouring rows with an equal entry are
 * merged, and colourOf turns that entry back into a plain colour for the fill. Gradients and
 * scales that the row mapping does not fit take JUCE's own gradient fill instead.
 */
#include "editor/RowBandFill.h"

#include <algorithm>
#include <cmath>

namespace ui
{
namespace
{
    // The plain colour whose premultiplied pixel comes closest to a premultiplied one: a solid
    // fill takes a plain colour.
    juce::Colour colourOf (juce::PixelARGB pixel)
    {
        const auto alpha = pixel.getAlpha();

        if (alpha == 0)
            return juce::Colours::transparentBlack;

        // Premultiplying rounds, so the division only gives a first guess: alpha 15 and value 14
        // give 14 * 255 / 15 = 238, and 235 to 241 are tried. The strict comparison below keeps
        // the lowest of equally close values.
        const auto channel = [alpha] (juce::uint8 premultiplied)
        {
            auto best = 0, bestError = 1 << 30;
            const auto guess = juce::jlimit (0, 255, (int)premultiplied * 255 / alpha);

            for (auto c = std::max (0, guess - 3); c <= std::min (255, guess + 3); ++c)
            {
                juce::PixelARGB p ((juce::uint8)alpha, (juce::uint8)c, 0, 0);
                p.premultiply();
                const auto error = std::abs ((int)p.getRed() - (int)premultiplied);

                if (error < bestError)
                {
                    best = c;
                    bestError = error;
                }
            }

            return (juce::uint8)best;
        };

        return juce::Colour (channel (pixel.getRed()), channel (pixel.getGreen()), channel (pixel.getBlue()), alpha);
    }
} // namespace

void RowBandFill::fillPath (juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& gradient)
{
    const auto s = g.getInternalContext().getPhysicalPixelScaleFactor();

    // Equal y coordinates would make the division for step one by zero, and the row loop needs a
    // whole number of physical rows per unit.
    if (gradient.isRadial || gradient.point1.x != gradient.point2.x || s < 1.0f || s != std::floor (s) || gradient.point1.y == gradient.point2.y)
    {
        g.setGradientFill (gradient);
        g.fillPath (path);
        return;
    }

    // The table and the row-to-entry mapping JUCE's linear gradient filler uses.
    juce::HeapBlock<juce::PixelARGB> table;
    const auto entries = gradient.createLookupTable (juce::AffineTransform::scale (s), table) - 1;
    // JUCE samples a gradient at the pixels' centres, half a pixel in.
    const auto y1 = gradient.point1.y * s - 0.5f;
    const auto y2 = gradient.point2.y * s - 0.5f;
    // Table entries per row in units of 1/4096: 255 entries over 510 rows give 2048, so 100 rows
    // below y1 the index is 100 * 2048 >> 12 = 50.
    const auto step = juce::roundToInt ((double)((juce::int64)entries << 12) / (double)(y2 - y1));
    const auto start = juce::roundToInt (y1 * (float)step);
    const auto entryAt = [&] (int row)
    { return table[juce::jlimit (0, entries, (row * step - start) >> 12)]; };

    const auto scale = (int)s;
    juce::Graphics::ScopedSaveState save (g);

    // The clip shapes the plain rectangles into the path; the saved state above lifts it again on
    // return.
    if (!g.reduceClipRegion (path))
        return;

    const auto bounds = g.getClipBounds();
    const auto top = bounds.getY() * scale;
    const auto bottom = bounds.getBottom() * scale;

    for (auto row = top; row < bottom;)
    {
        const auto pixel = entryAt (row);
        auto end = row + 1;

        while (end < bottom && entryAt (end).getNativeARGB() == pixel.getNativeARGB())
            ++end;

        if (pixel.getAlpha() > 0)
        {
            g.setColour (colourOf (pixel));
            // Back to logical units: at scale 2, rows 7 to 9 become y 3.5 and height 1.5.
            g.fillRect (juce::Rectangle<float> ((float)bounds.getX(), (float)row / s, (float)bounds.getWidth(), (float)(end - row) / s));
        }

        row = end;
    }
}
} // namespace ui
