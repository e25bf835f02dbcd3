/*
 * Chooses, for each part of the display, between a kept image and direct painting, and sets the
 * clip so that the backdrop and the input fill do not paint the same pixels twice.
 */
#include "editor/DisplayLayers.h"

namespace ui
{
void DisplayLayers::drawBackdrop (juce::Graphics& g, juce::Rectangle<int> area, juce::int64 key, juce::Rectangle<int> inputInterior,
                                  const Painter& paintBackdrop)
{
    if (!caching || inputInterior.isEmpty())
    {
        backdrop.draw (g, area, key, true, paintBackdrop);
        return;
    }

    juce::Graphics::ScopedSaveState save (g);
    // The saved state restores the clip on return, so the hole does not affect later layers.
    g.excludeClipRegion (inputInterior);
    backdrop.draw (g, area, key, true, paintBackdrop);
}

void DisplayLayers::drawInputFill (juce::Graphics& g, juce::Rectangle<int> area, juce::int64 key, const juce::Path& outline,
                                   const Painter& paintFilledBackdrop, const Painter& paintFill)
{
    if (!caching)
    {
        // Without caching, drawBackdrop has already painted the whole area, so only the fill is
        // missing.
        paintFill (g);
        return;
    }

    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (outline);
    inputFillBackdrop.draw (g, area, key, true, paintFilledBackdrop);
}

void DisplayLayers::drawTopLayers (juce::Graphics& g, juce::Rectangle<int> area, juce::uint64 signature, bool paintingStrip,
                                   const Painter& paintTop)
{
    if (!paintingStrip)
    {
        topLayers.invalidate();
        paintTop (g);
        return;
    }

    topLayers.draw (g, area, (juce::int64)signature, false, paintTop);
}

void DisplayLayers::setCaching (bool on)
{
    caching = on;

    // The layers must switch together with the flag, which decides whether drawBackdrop leaves a
    // hole for drawInputFill.
    for (auto* layer : {&backdrop, &inputFillBackdrop, &topLayers})
        layer->enabled = on;
}
} // namespace ui
