#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui
{
// Fills a path with a vertical linear gradient as JUCE colours it, one solid colour for each
// band of rows: JUCE gives every row of such a gradient one colour from its lookup table, and
// consecutive rows of a faint gradient share it for dozens of rows, so solid fills blend far
// fewer instructions per pixel than the gradient's own filler.
class RowBandFill final
{
public:
    // As g.setGradientFill (gradient); g.fillPath (path); for a gradient whose points share an x.
    static void fillPath (juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& gradient);
};
} // namespace ui
