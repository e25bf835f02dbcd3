#pragma once

#include "editor/PathColumn.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace ui
{
// Filled shapes (strokes already stroked) kept from paint to paint while what they show holds
// still, so frames that change nothing of them skip building and stroking their paths again.
// Strokes are stroked as Graphics::strokePath does it, at the context's pixel density, so the
// kept outlines fill exactly the pixels a fresh stroke would.
class KeptShapes final
{
public:
    struct Shape
    {
        StripPath path;
        juce::Colour colour;
    };

    using Builder = std::function<void (KeptShapes&)>;

    // Builds the shapes again (with build) when the key, the values or the pixel density
    // differ from those they were built for.
    void update (juce::uint64 key, const std::vector<float>& values, float pixelScale, const Builder& build);

    // For the builder.
    void add (juce::Colour colour, juce::Path path);
    void addStroke (juce::Colour colour, const juce::Path& path, const juce::PathStrokeType& type);

    size_t size() const { return shapes.size(); }
    Shape& operator[] (size_t index) { return shapes[index]; }

    // Every shape, whole, in its colour.
    void fillAll (juce::Graphics& g) const;

private:
    std::vector<Shape> shapes;
    juce::uint64 builtKey = 0;
    std::vector<float> builtValues;
    float builtScale = 0.0f;
    bool built = false;
};
} // namespace ui
