/*
 * Keeps painted content as images, so that an unchanged repaint costs an image draw instead of the
 * painting itself. LayerCache holds one layer supplied by a callback and, where it can, notes
 * which tiles of it hold pixels, so that empty parts are skipped. ControlImageCache holds a whole
 * control together with the background behind it. Both compare a key and the pixel density with
 * those of the kept image, so content that changes under the same key needs an invalidate call.
 */
#include "editor/LayerCache.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace ui
{
void LayerCache::draw (juce::Graphics& g, juce::Rectangle<int> area, juce::int64 key, bool opaque,
                       const std::function<void (juce::Graphics&)>& paintLayer)
{
    if (area.isEmpty())
        return;

    // Without caching the callback paints straight into g, clipped to the area as the image would
    // have clipped it.
    if (!enabled)
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (area);
        paintLayer (g);
        return;
    }

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // The area's position counts as well as its size, because the callback paints in g's
    // coordinates.
    if (stale || !image.isValid() || key != cachedKey || area != cachedArea || scale != cachedScale || opaque != cachedOpaque)
    {
        // Cleared before painting, so an invalidate() made while the layer paints still takes
        // effect at the next draw.
        stale = false;
        cachedKey = key;
        cachedArea = area;
        cachedScale = scale;
        cachedOpaque = opaque;

        // Rounded up so the last partial pixel has room: 101 units at a density of 1.5 are 151.5
        // pixels and get 152.
        const auto width = std::max (1, (int)std::ceil ((float)area.getWidth() * scale));
        const auto height = std::max (1, (int)std::ceil ((float)area.getHeight() * scale));
        const auto format = opaque ? juce::Image::RGB : juce::Image::ARGB;

        // A layer painted again at the same size reuses its pixels' memory: a large image made
        // anew costs more in fresh pages than in painting.
        if (image.isValid() && image.getWidth() == width && image.getHeight() == height && image.getFormat() == format)
            image.clear (image.getBounds());
        else
            image = juce::Image (format, width, height, true, juce::SoftwareImageType());

        {
            juce::Graphics layer (image);
            // Moves the area's corner to pixel 0, then scales: with the area at x = 100 and a
            // density of 2, x = 110 lands on pixel 20.
            layer.addTransform (juce::AffineTransform::translation ((float)-area.getX(), (float)-area.getY()).scaled (scale));
            paintLayer (layer);
        }

        findVisibleTiles (area, scale);
    }

    auto clipBounds = g.getClipBounds().getIntersection (area);
    std::optional<juce::RectangleList<int>> tiles;

    if (tilesKnown)
    {
        // A copy, since the stored tiles are relative to the area's corner and must stay so for
        // later draws.
        tiles = visibleTiles;
        tiles->offsetAll (area.getX(), area.getY());

        if (!tiles->clipTo (clipBounds))
            return;

        clipBounds = tiles->getBounds();
    }

    // Only the part under the clip: JUCE rasterises an image's whole rectangle against the clip,
    // which for a narrow clip costs more than the pixels drawn.
    const auto visible = clipBounds.translated (-area.getX(), -area.getY()).toFloat();
    // Rounded outwards, so partly covered pixels are included: 5 to 10 units at a density of 1.5
    // are 7.5 to 15 and become pixels 7 to 15.
    const auto section = juce::Rectangle<float> (visible.getX() * scale, visible.getY() * scale,
                                                 visible.getWidth() * scale, visible.getHeight() * scale)
                             .getSmallestIntegerContainer()
                             .getIntersection (image.getBounds());

    if (section.isEmpty())
        return;

    juce::Graphics::ScopedSaveState save (g);

    // A single rectangle needs no extra clip, as the section was already cut to its bounds.
    if (tiles.has_value() && tiles->getNumRectangles() > 1 && !g.reduceClipRegion (*tiles))
        return;

    // Images are drawn with the context's current opacity, which a colour set earlier by the
    // caller may have lowered.
    g.setOpacity (1.0f);
    // The reverse of the painting transform: at a density of 2, with the area at x = 100 and the
    // section at pixel 20, the section's left edge goes to 20 / 2 + 100 = 110.
    g.drawImageTransformed (image.getClippedImage (section),
                            juce::AffineTransform::translation ((float)section.getX(), (float)section.getY())
                                .scaled (1.0f / scale)
                                .translated ((float)area.getX(), (float)area.getY()));
}

void LayerCache::findVisibleTiles (juce::Rectangle<int> area, float scale)
{
    visibleTiles.clear();
    // Tiles in g's units land on whole pixels only at a whole-number density.
    tilesKnown = !cachedOpaque && scale >= 1.0f && scale == std::floor (scale) && image.getFormat() == juce::Image::ARGB;

    if (!tilesKnown)
        return;

    const auto density = (int)scale;
    const auto tilesAcross = (area.getWidth() + tileWidth - 1) / tileWidth;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    std::vector<bool> seen ((size_t)tilesAcross);

    for (int top = 0; top < area.getHeight(); top += tileHeight)
    {
        std::fill (seen.begin(), seen.end(), false);
        const auto lastRow = std::min (pixels.height, (top + tileHeight) * density);

        for (int y = top * density; y < lastRow; ++y)
        {
            // ARGB pixels are four bytes with premultiplied colour, so a fully transparent one
            // reads as zero in a single comparison.
            const auto* line = reinterpret_cast<const juce::uint32*> (pixels.getLinePointer (y));

            for (int t = 0; t < tilesAcross; ++t)
            {
                // One painted pixel settles a tile, so its remaining rows are not searched.
                if (seen[(size_t)t])
                    continue;

                const auto end = std::min (pixels.width, (t + 1) * tileWidth * density);

                for (int x = t * tileWidth * density; x < end; ++x)
                {
                    if (line[x] != 0)
                    {
                        seen[(size_t)t] = true;
                        break;
                    }
                }
            }
        }

        // Runs of neighbouring tiles go in as one rectangle.
        for (int t = 0; t < tilesAcross;)
        {
            if (!seen[(size_t)t])
            {
                ++t;
                continue;
            }

            auto end = t;

            while (end < tilesAcross && seen[(size_t)end])
                ++end;

            // Tiles 1 and 2 of the pattern empty, full, full, empty become one rectangle two tiles
            // wide. Runs never overlap, so no merging is needed, and the last tile is cut to the
            // area's edge.
            visibleTiles.addWithoutMerging (juce::Rectangle<int> (t * tileWidth, top, (end - t) * tileWidth, tileHeight)
                                                .getIntersection ({area.getWidth(), area.getHeight()}));
            t = end;
        }
    }
}

void LayerCache::invalidate()
{
    // The image itself is kept, so the next draw can reuse its memory.
    stale = true;
}
} // namespace ui

namespace ui
{
// The control is held by reference and must outlive the cache. The background callback paints in
// the control's own coordinates.
ControlImageCache::ControlImageCache (juce::Component& c, std::function<void (juce::Graphics&)> background,
                                      std::function<juce::int64()> key)
    : control (c)
    , paintBackground (std::move (background))
    , backgroundKey (std::move (key))
{
}

void ControlImageCache::paint (juce::Graphics& g)
{
    // A faded control is composited by JUCE's own path, which the image would bypass.
    if (control.getAlpha() < 1.0f)
    {
        control.paintEntireComponent (g, false);
        return;
    }

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto key = backgroundKey();
    const auto bounds = control.getLocalBounds();

    if (!image.isValid() || scale != cachedScale || key != cachedKey)
    {
        cachedScale = scale;
        cachedKey = key;

        const auto width = std::max (1, (int)std::ceil ((float)bounds.getWidth() * scale));
        const auto height = std::max (1, (int)std::ceil ((float)bounds.getHeight() * scale));
        // There is no alpha channel, so whatever the control leaves unpainted shows the background
        // painted first.
        image = juce::Image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());

        juce::Graphics layer (image);
        layer.addTransform (juce::AffineTransform::scale (scale));

        {
            // Keeps clips, transforms and colours set by the background from reaching the
            // control's painting.
            juce::Graphics::ScopedSaveState save (layer);
            paintBackground (layer);
        }

        control.paintEntireComponent (layer, true);
    }

    juce::Graphics::ScopedSaveState save (g);
    g.setOpacity (1.0f);
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
}

bool ControlImageCache::invalidateAll()
{
    image = {};
    // True lets JUCE pass the repaint on to the parent, without which the new picture would not
    // reach the screen.
    return true;
}

bool ControlImageCache::invalidate (const juce::Rectangle<int>&)
{
    // A change to any part drops the whole image, and the next paint() builds it again.
    image = {};
    return true;
}

void ControlImageCache::releaseResources()
{
    image = {};
}
} // namespace ui
