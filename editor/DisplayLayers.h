#pragma once

#include "editor/LayerCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
// The display's picture split by how often its parts change, each part kept as an image: the
// backdrop (background, glow, grids), the same backdrop with the input spectrum's fill laid
// over all of it (the input curve shows its share through the curve's outline instead of
// blending the fill anew each frame), and everything above the traces (bands' curves, nodes,
// cards, frame), which changes only with the frame's signature.
class DisplayLayers final
{
public:
    using Painter = std::function<void (juce::Graphics&)>;

    DisplayLayers() = default;

    // The backdrop, except where the input fill's image will cover every pixel (inputInterior):
    // that image is opaque and replaces them whole, so copying the backdrop there first is waste.
    void drawBackdrop (juce::Graphics& g, juce::Rectangle<int> area, juce::int64 key, juce::Rectangle<int> inputInterior,
                       const Painter& paintBackdrop);

    // The input fill within outline: paintFilledBackdrop paints the backdrop with the fill over
    // all of it, paintFill the fill alone over what is already drawn.
    void drawInputFill (juce::Graphics& g, juce::Rectangle<int> area, juce::int64 key, const juce::Path& outline,
                        const Painter& paintFilledBackdrop, const Painter& paintFill);

    // Painting a strip of a frame in which only the traces moved, the layers above them come
    // from their image; any other paint draws them afresh and lets the image be painted again,
    // so nothing the signature misses (the mouse over a handle, say) can linger in it.
    void drawTopLayers (juce::Graphics& g, juce::Rectangle<int> area, juce::uint64 signature, bool paintingStrip,
                        const Painter& paintTop);

    // Off paints every layer straight into the context, as if nothing were cached.
    void setCaching (bool on);

private:
    LayerCache backdrop, inputFillBackdrop, topLayers;
    bool caching = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayLayers)
};
} // namespace ui
