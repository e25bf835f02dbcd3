#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>

namespace editor_testing
{
// The largest difference of any channel (alpha included, 0..255) between two pictures of one
// size, pixel by pixel.
inline int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    auto largest = 0;

    for (int y = 0; y < da.height; ++y)
    {
        for (int x = 0; x < da.width; ++x)
        {
            const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
            largest = std::max ({largest, std::abs ((int)p.getRed() - (int)q.getRed()), std::abs ((int)p.getGreen() - (int)q.getGreen()),
                                 std::abs ((int)p.getBlue() - (int)q.getBlue()), std::abs ((int)p.getAlpha() - (int)q.getAlpha())});
        }
    }

    return largest;
}
} // namespace editor_testing
