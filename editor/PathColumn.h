#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace ui
{
// A path prepared to be cut down, many times over, to the part that matters to a fill clipped
// to the columns left..right (in the path's own coordinates): long curves painted through
// narrow clips then skip JUCE flattening and rasterising all of their length for each clip.
//
// JUCE's edge tables pile every edge left of the clip onto the clip's left boundary and only the
// net crossings of each row count there, so a run of segments lying wholly left of the column
// can become one straight segment between the run's ends: along every row its crossings add up
// to the same. Runs wholly right of the column touch no pixel in it and are joined the same
// way. Segments that reach into the column are kept as they are, so every pixel of the column
// is covered exactly as by the whole path. margin keeps the joined runs clear of the column's
// edge pixels at any pixel density of 1 or more.
class ColumnCutter final
{
public:
    ColumnCutter() = default;
    explicit ColumnCutter (const juce::Path& path);

    // Prepares for another path, keeping the storage already taken.
    void reset (const juce::Path& path);

    juce::Path keepWithin (float left, float right, float margin = 2.0f) const;

private:
    struct Element
    {
        juce::Path::Iterator::PathElementType type;
        float x1, y1, x2, y2, x3, y3;
        float minX, maxX; // over the element's points and the point it starts from
    };

    // Elements are judged in blocks first, so a cut costs about the elements it keeps.
    struct Block
    {
        float minX, maxX;
        bool plain; // no sub-path starts or closes inside
    };

    static constexpr size_t blockSize = 32;

    std::vector<Element> elements;
    std::vector<Block> blocks;
    bool nonZeroWinding = true;
};

// A path drawn whole in some paints and strip by strip in others: the cut is prepared once per
// path, and only when a strip first asks for it.
class StripPath final
{
public:
    // The path to build anew; its cut is prepared again when next needed.
    juce::Path& rebuild()
    {
        cutReady = false;
        return path;
    }

    const juce::Path& whole() const { return path; }

    // The part of the path that matters inside the strip's columns, or all of it without a strip.
    juce::Path within (const std::optional<juce::Rectangle<int>>& strip);

private:
    juce::Path path;
    ColumnCutter cutter;
    bool cutReady = false;
};
} // namespace ui
