#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
// A layer of a component's picture that changes rarely (backgrounds, glows, grids, frames),
// painted once into an image and drawn from it on every frame after. The image is kept at the
// density of the pixels it lands on, so a scaled view stays as sharp as one painted directly;
// it is painted again when what it shows (its key), its area or that density changes.
class LayerCache final
{
public:
    LayerCache() = default;

    // Draws the layer covering area (in g's coordinates, which are also the ones paintLayer
    // draws in). An opaque layer must cover its whole area.
    void draw (juce::Graphics& g, juce::Rectangle<int> area, juce::int64 key, bool opaque,
               const std::function<void (juce::Graphics&)>& paintLayer);

    // The next draw paints the layer again, whatever its key.
    void invalidate();
    bool isValid() const { return image.isValid() && !stale; }

    // Test hook: paint the layer straight into the context each time, as if there were no cache.
    bool enabled = true;

private:
    void findVisibleTiles (juce::Rectangle<int> area, float scale);

    juce::Image image;
    // For a layer with transparent parts, painted at a whole-number density: the tiles of its
    // area (in g's units, from the area's origin) holding any pixel that is not fully
    // transparent. A clear pixel leaves what lies under it exactly as it was, so drawing only
    // these tiles gives the same picture without blending the empty rest.
    juce::RectangleList<int> visibleTiles;
    bool tilesKnown = false;
    static constexpr int tileWidth = 16, tileHeight = 8;

    juce::Rectangle<int> cachedArea;
    juce::int64 cachedKey = 0;
    float cachedScale = 0.0f;
    bool cachedOpaque = false;
    bool stale = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerCache)
};
} // namespace ui

namespace ui
{
// Keeps a control's picture as an image together with what lies behind it (paintBackground
// draws that, in the control's coordinates), so the image is opaque and drawing it gives the
// very pixels that painting the control over its background would. It is painted again when
// the control repaints, when the pixel density changes, or when backgroundKey changes.
class ControlImageCache final : public juce::CachedComponentImage
{
public:
    ControlImageCache (juce::Component& control, std::function<void (juce::Graphics&)> paintBackground,
                       std::function<juce::int64()> backgroundKey);

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& control;
    std::function<void (juce::Graphics&)> paintBackground;
    std::function<juce::int64()> backgroundKey;
    juce::Image image;
    juce::int64 cachedKey = 0;
    float cachedScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlImageCache)
};
} // namespace ui
