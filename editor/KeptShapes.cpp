/*
 * Rebuilds a list of filled paths only when its inputs change, and paints them in the order they
 * were added. update() stores the new inputs before it calls the builder, because addStroke()
 * reads the pixel density from builtScale.
 */
#include "editor/KeptShapes.h"

namespace ui
{
void KeptShapes::update (juce::uint64 key, const std::vector<float>& values, float pixelScale, const Builder& build)
{
    // A NaN among the values never equals itself, so it forces a rebuild each time.
    if (built && key == builtKey && pixelScale == builtScale && values == builtValues)
        return;

    shapes.clear();
    builtKey = key;
    builtValues = values;
    builtScale = pixelScale;
    built = true;
    build (*this);
}

void KeptShapes::add (juce::Colour colour, juce::Path path)
{
    Shape shape;
    shape.path.rebuild() = std::move (path);
    shape.colour = colour;
    shapes.push_back (std::move (shape));
}

void KeptShapes::addStroke (juce::Colour colour, const juce::Path& path, const juce::PathStrokeType& type)
{
    juce::Path outline;
    type.createStrokedPath (outline, path, {}, builtScale);
    add (colour, std::move (outline));
}

void KeptShapes::fillAll (juce::Graphics& g) const
{
    for (const auto& shape : shapes)
    {
        g.setColour (shape.colour);
        g.fillPath (shape.path.whole());
    }
}
} // namespace ui
